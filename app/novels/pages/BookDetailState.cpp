/*
 * Loads one book and its chapter list for the detail page and starts what its buttons do. Setting
 * a new id runs a load: the book is read from the database and shown at once, then the chapter
 * list is awaited and fills in the status text and the last chapter. Picking another source runs
 * the same load again. Since the page can close or a newer load can begin during any wait, a load
 * checks that the object lives and that its generation is current before it writes results.
 */
#include "novels/pages/BookDetailState.h"

#include "novels/core/NovelError.h"
#include "novels/database/NovelDatabase.h"
#include "novels/pages/NovelPageSupport.h"
#include "novels/toc/TocFetcher.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"

#include <QPointer>

namespace yj::novels {

namespace {
// The dialogs of the detail: the book, and insets of 40 and 24.
QVariantMap dialogArgs(qint64 bookId)
{
    QVariantMap args;
    args.insert(QStringLiteral("bookId"), bookId);
    args.insert(QStringLiteral("insetX"), BookDetailState::DialogInsetX);
    args.insert(QStringLiteral("insetY"), BookDetailState::DialogInsetY);
    return args;
}
} // namespace

BookDetailState::BookDetailState(QObject *parent) : QObject(parent) {}

BookDetailState::~BookDetailState() { TocFetcher::instance().cancel(m_tocTaskId); }

void BookDetailState::setBookIdReal(double id)
{
    const qint64 bookId = qint64(id);
    // The same id again does nothing, so a repeated assignment does not fetch the list anew.
    if (bookId == m_bookId)
        return;
    m_bookId = bookId;
    emit bookChanged();
    loadDetailChapters();
}

QStringList BookDetailState::kinds() const
{
    QStringList tags;
    if (!m_book || !m_book->kind)
        return tags;
    // Empty parts are dropped: "玄幻||连载|" gives the two tags "玄幻" and "连载".
    for (const QString &part : m_book->kind->split(QLatin1Char('|')))
        if (!part.isEmpty())
            tags << part;
    return tags;
}

QCoro::Task<void> BookDetailState::loadDetailChapters()
{
    if (m_bookId <= 0)
        co_return;
    QPointer<BookDetailState> self(this);
    // Marks this load as the newest. If load 1 is still waiting when load 2 raises the counter to
    // 2, load 1 resumes with 1, sees the difference and leaves the page alone.
    const int generation = ++m_generation;
    const qint64 bookId = m_bookId;
    TocFetcher &fetcher = TocFetcher::instance();
    fetcher.cancel(m_tocTaskId);
    try {
        m_book = NovelDatabase::instance().loadBookWithSource(bookId, -1);
    } catch (const std::exception &e) {
        // The book row is gone: the page stays at "加载中...".
        qWarning().noquote() << QStringLiteral("书籍加载失败: ") + errorText(e);
        co_return;
    }
    m_tocText = QStringLiteral("获取中...");
    emit bookChanged();
    emit tocChanged();

    QList<BookChapterBean> chapters;
    TocFetchOptions options;
    // The id is kept so that the next load or the destructor can cancel this fetch; the guard
    // covers a call after the page is gone.
    options.onTaskId = [self](const QString &taskId) {
        if (self)
            self->m_tocTaskId = taskId;
    };
    try {
        chapters = co_await fetcher.fetchTableOfContents(bookId, -1, options);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("目录获取失败: ") + errorText(e);
        // No return here: a failure goes on as an empty list, but only after the check below, as
        // the object may no longer exist.
        chapters.clear();
    }
    // `self` is tested first because reading m_generation of a destroyed object would be invalid.
    if (!self || generation != m_generation)
        co_return; // a later load owns the page
    if (!chapters.isEmpty()) {
        m_tocEmpty = false;
        m_tocText = chapters.first().name.value_or(QString());
        if (m_book)
            m_book->lastChapter = chapters.last().name;
    } else {
        m_tocEmpty = true;
        m_tocText = QStringLiteral("目录空,请重试或换源");
    }
    emit bookChanged();
    emit tocChanged();
}

void BookDetailState::addToShelf()
{
    if (!m_book || m_book->inbookShelf == 1)
        return;
    try {
        NovelDatabase::instance().addBookToShelf(m_book->id);
    } catch (const std::exception &e) {
        qWarning().noquote() << errorText(e);
        return;
    }
    // Set only after the database call went through, so a failed write leaves the button
    // unchanged.
    m_book->inbookShelf = 1;
    emit bookChanged();
}

void BookDetailState::startReading()
{
    if (!m_book)
        return;
    // False until a load has ended with an empty list, so reading can start while the first fetch
    // is still running.
    if (m_tocEmpty) {
        showTextToast(QStringLiteral("当前目录为空,请重试或换源"));
        return;
    }
    openReader(m_book->id);
}

QCoro::Task<void> BookDetailState::changeSource()
{
    if (m_bookId <= 0)
        co_return;
    QPointer<BookDetailState> self(this);
    m_tocEmpty = false; // without a redraw: reading is allowed again
    const QString chosen =
        co_await DialogService::instance().open(novelPageUrl(QStringLiteral("reader/ChangeSourceSheet")), dialogArgs(m_bookId));
    // The returned text only tells that a choice was made; the reload reads the book and its
    // source from the database again.
    if (self && !chosen.isEmpty())
        self->loadDetailChapters();
}

QCoro::Task<void> BookDetailState::chapterList()
{
    if (m_bookId <= 0)
        co_return;
    // Copied before the wait: after it only locals are used, so the page may close meanwhile
    // without a QPointer guard.
    const qint64 bookId = m_bookId;
    QVariantMap args = dialogArgs(bookId);
    args.insert(QStringLiteral("chapterName"), QString()); // no current chapter
    const QString name = co_await DialogService::instance().open(novelPageUrl(QStringLiteral("reader/ChapterListPage")), args);
    if (!name.isEmpty())
        openReader(bookId, name);
}

} // namespace yj::novels
