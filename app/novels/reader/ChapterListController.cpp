/*
 * Shows a book's stored chapters first, then fetches the list anew, reads it back from the
 * database and shows that. Both passes go through deliver, which fills the model, ends loading and
 * asks for the scroll. The refresh is a coroutine, so the controller may be gone or a newer
 * refresh begun when it resumes; a guarded pointer and the run number are tested after each await,
 * before a member is used.
 */
#include "novels/reader/ChapterListController.h"

#include "novels/core/NovelError.h"
#include "novels/database/NovelDatabase.h"
#include "novels/toc/TocFetcher.h"
#include "platform/threads/WorkerPriority.h"
#include "platform/time/Clock.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTimer>

namespace yj::novels {

ChapterListServices ChapterListServices::standard()
{
    ChapterListServices s;
    // Runs on the novel database thread: the database itself, not the
    // fetcher (an object of the UI thread).
    s.loadStored = [](qint64 bookId) { return NovelDatabase::instance().loadChapters(bookId); };
    s.fetchAndStore = [](qint64 bookId) -> QCoro::Task<void> {
        TocFetchOptions options;
        QCoro::Task<QList<BookChapterBean>> fetch = TocFetcher::instance().fetchTableOfContents(bookId, -1, options);
        co_await std::move(fetch);
    };
    return s;
}

ChapterListController::ChapterListController(QObject *parent)
    : ChapterListController(-1, std::nullopt, ChapterListServices::standard(), parent)
{
}

ChapterListController::ChapterListController(qint64 bookId, OptText currentName, ChapterListServices services,
                                             QObject *parent)
    : QObject(parent)
    , m_bookId(bookId)
    , m_currentName(std::move(currentName))
    , m_services(std::move(services))
{
    connect(&m_model, &ChapterListModel::countChanged, this, &ChapterListController::countChanged);
}

void ChapterListController::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
}

void ChapterListController::deliver(const QList<BookChapterBean> &chapters)
{
    m_model.setChapters(chapters, m_currentName);
    // An empty list still clears the model, but loading stays on and no scroll is asked for: after
    // the first read the fetch may yet bring chapters.
    if (chapters.isEmpty())
        return;
    setLoading(false);
    // Fixed at delivery, not when the timer fires; with no match readingRow() is -1 and the view
    // is sent to row 0.
    const int row = std::max(0, m_model.readingRow());
    QTimer *timer = Clock::makeTimer(ScrollDelayMs, this, true);
    connect(timer, &QTimer::timeout, this, [this, timer, row] {
        timer->deleteLater();
        emit scrollRequested(row);
    });
    timer->start();
}

QCoro::Task<std::optional<QList<BookChapterBean>>> ChapterListController::readStored() const
{
    // On the novel database thread: thousands of chapters take longer than a
    // frame. The error is told here, on the caller's thread.
    using Answer = std::pair<std::optional<QList<BookChapterBean>>, QString>;
    // The job takes copies of the loader and the id, and nothing after the await uses a member, so
    // the read may outlast the controller.
    QFuture<Answer> reading = runOnWorker(NovelDatabase::workerPool(),
                                      [load = m_services.loadStored, bookId = m_bookId]() -> Answer {
                                          try {
                                              return {load(bookId), QString()};
                                          } catch (const std::exception &e) {
                                              return {std::nullopt, errorText(e)};
                                          }
                                      });
    Answer answer = co_await reading;
    if (!answer.first)
        qWarning().noquote() << "目录读取失败" << answer.second;
    co_return std::move(answer.first);
}

QCoro::Task<void> ChapterListController::refreshChapterList()
{
    QPointer<ChapterListController> self(this);
    // Marks this call as the newest. If a second refresh raises m_run from 1 to 2, the first finds
    // 2 != 1 when it resumes and returns, leaving the list and the loading flag to the second.
    const quint64 run = ++m_run;
    setLoading(true);
    // A newer refresh, or the list gone, while a read runs: nothing is placed.
    QCoro::Task<std::optional<QList<BookChapterBean>>> first = readStored();
    std::optional<QList<BookChapterBean>> stored = co_await std::move(first);
    if (!self || self->m_run != run)
        co_return;
    if (stored)
        deliver(*stored);
    bool fetched = false;
    try {
        co_await m_services.fetchAndStore(m_bookId);
        fetched = true;
    } catch (const std::exception &e) {
        qWarning().noquote() << "目录刷新失败" << errorText(e);
    }
    if (!self || self->m_run != run)
        co_return; // a newer refresh owns the list
    // After a failed fetch the chapters from the first read stay in the model.
    if (fetched) {
        QCoro::Task<std::optional<QList<BookChapterBean>>> again = readStored();
        stored = co_await std::move(again);
        if (!self || self->m_run != run)
            co_return;
        if (stored)
            deliver(*stored);
    }
    setLoading(false); // also without chapters or after a failure: no spinner for ever
}

QVariantMap ChapterListController::chapterAt(int row) const
{
    // A row below 0 or past the last gives an invalid index, hence an empty map.
    const QModelIndex i = m_model.index(row);
    if (!i.isValid())
        return {};
    return {{QStringLiteral("name"), m_model.data(i, ChapterListModel::NameRole)},
            {QStringLiteral("chapterId"), m_model.data(i, ChapterListModel::ChapterIdRole)},
            {QStringLiteral("stored"), m_model.data(i, ChapterListModel::StoredRole)}};
}

} // namespace yj::novels
