#include "novels/reader/ReaderController.h"

#include "novels/content/ChapterText.h"
#include "novels/core/NovelError.h"
#include "novels/database/NovelDatabase.h"
#include "novels/reader/ChapterListModel.h"
#include "novels/reader/ReaderCommandBus.h"
#include "novels/reader/ReaderOrientation.h"
#include "novels/toc/TocFetcher.h"
#include "platform/memory/HeapRelease.h"
#include "platform/threads/WorkerPriority.h"
#include "platform/time/Clock.h"

#include <QCoroFuture>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace yj::novels {

// A chapter whose pages are placed as the layout thread cuts them.
struct ReaderController::ChapterLayout {
    std::shared_ptr<ChapterPaginator> paginator;
    std::vector<ReaderTextPage> pages;
    QList<qint64> placed;
    int chapterIndex = 0;
    qint64 startIndex = 0;
    bool backward = false;
    bool single = true;
    quint64 generation = 0;
};

ReaderServices ReaderServices::standard()
{
    ReaderServices s;
    s.loadBook = [](qint64 bookId) -> std::optional<BookInfoBean> {
        try {
            return NovelDatabase::instance().loadBook(bookId);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    s.loadBookWithSource = [](qint64 bookId) -> std::optional<BookInfoBean> {
        try {
            return NovelDatabase::instance().loadBookWithSource(bookId, -1);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    // (the database itself: the fetcher's instance belongs to the UI thread)
    s.loadStoredChapters = [](qint64 bookId) { return NovelDatabase::instance().loadChapters(bookId); };
    s.fetchChapters = [](qint64 bookId, std::function<void(const QString &)> onTaskId) {
        TocFetchOptions options;
        options.onTaskId = std::move(onTaskId);
        return TocFetcher::instance().fetchTableOfContents(bookId, -1, std::move(options));
    };
    s.cancelFetch = [](const QString &taskId) { TocFetcher::instance().cancel(taskId); };
    s.chapterText = [](qint64 id, std::optional<qint64> next, bool force) { return getChapterContent(id, next, force); };
    s.saveProgress = [](qint64 bookId, const OptText &name, qint64 page) {
        try {
            NovelDatabase::instance().saveReadingProgress(bookId, name, page);
        } catch (const std::exception &e) {
            qWarning().noquote() << "阅读进度保存失败" << errorText(e);
        }
    };
    return s;
}

ReaderController::ReaderController(qint64 bookId, OptText chapterName, ReaderServices services, QObject *parent)
    : QObject(parent)
    , m_bookId(bookId)
    , m_chapterName(std::move(chapterName))
    , m_services(std::move(services))
{
}

ReaderController::ReaderController(QObject *parent)
    : QObject(parent)
    , m_services(ReaderServices::standard())
{
}

ReaderController::~ReaderController()
{
    dispose();
}

void ReaderController::applyOrientation() const
{
    applyReaderOrientation(defaultDisplayConfig().direction);
}

void ReaderController::releaseOrientation() const
{
    allowAllOrientations();
}

bool ReaderController::animPage() const
{
    return defaultDisplayConfig().animPage;
}

void ReaderController::start()
{
    m_book = m_services.loadBookWithSource(m_bookId);
    ReaderPageCache::instance().clear();
    auto &bus = ReaderCommandBus::instance();
    connect(&bus, &ReaderCommandBus::reload, this, [this](qint64 target) {
        if (target == -1)
            reloadCurrentChapter();
        else
            retryAt(target);
    }, Qt::DirectConnection);
    connect(&bus, &ReaderCommandBus::nextChapter, this, [this] { goToNextChapter(); }, Qt::DirectConnection);
    connect(&bus, &ReaderCommandBus::previousChapter, this, [this] { goToPreviousChapter(); }, Qt::DirectConnection);
    connect(&bus, &ReaderCommandBus::nextPage, this, [this] { turnPage(1); }, Qt::DirectConnection);
    connect(&bus, &ReaderCommandBus::previousPage, this, [this] { turnPage(-1); }, Qt::DirectConnection);
    QTimer *timer = Clock::makeTimer(400, this, true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        startReader();
    });
    timer->start();
    qInfo().noquote() << "======阅读初始化";
}

void ReaderController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (!m_tocTaskId.isEmpty() && m_services.cancelFetch)
        m_services.cancelFetch(m_tocTaskId);
    ReaderPageCache::instance().clear();
    disconnect(&ReaderCommandBus::instance(), nullptr, this, nullptr);
    releaseHeapAfterClose(); // the laid-out pages went with the cache
}

void ReaderController::setPageAreaSize(double width, double height)
{
    m_pageAreaSize = QSizeF(width, height);
}

void ReaderController::setViewPage(double page)
{
    m_viewPage = page;
}

void ReaderController::viewIndexChanged(double index)
{
    m_viewPage = index;
    const qint64 settled = qint64(std::ceil(index));
    // Every change gets its own run; none is merged or cancelled.
    QTimer *timer = Clock::makeTimer(500, this, true);
    connect(timer, &QTimer::timeout, this, [this, timer, settled] {
        timer->deleteLater();
        onReaderPageChanged(settled);
    });
    timer->start();
}

void ReaderController::setStatus(const QString &text)
{
    m_statusText = text;
    emit statusTextChanged();
}

void ReaderController::rebuild()
{
    ++m_revision;
    emit pagesChanged();
}

void ReaderController::jumpTo(qint64 index)
{
    m_viewPage = double(index);
    emit moveRequested(double(index), false);
}

QCoro::Task<void> ReaderController::startReader()
{
    QPointer<ReaderController> self(this);
    if (m_disposed || m_pageAreaSize.width() <= 0 || m_pageAreaSize.height() <= 0)
        co_return; // the page area was never laid out: the status text stays
    qInfo().noquote() << "pageAreaSize" << m_pageAreaSize.width() << m_pageAreaSize.height();
    const auto row = m_services.loadBook(m_bookId);
    if (!row)
        co_return;
    m_bookRow = *row;
    if (!m_chapterName) {
        m_openChapterName = m_bookRow.lastReadChapter;
        m_openPageNumber = m_bookRow.lastReadPage;
    } else {
        m_openChapterName = m_chapterName;
        m_openPageNumber = m_chapterName == m_bookRow.lastReadChapter ? m_bookRow.lastReadPage : 1;
    }
    QList<BookChapterBean> stored = co_await readStoredChapters();
    if (!self || m_disposed)
        co_return; // the view was replaced while the list was read
    m_chapters = std::move(stored);
    co_await openStartChapter();
}

QCoro::Task<QList<BookChapterBean>> ReaderController::readStoredChapters()
{
    using Answer = std::pair<std::optional<QList<BookChapterBean>>, QString>;
    QFuture<Answer> read = runOnWorker(NovelDatabase::workerPool(),
                                   [load = m_services.loadStoredChapters, bookId = m_bookId]() -> Answer {
                                       try {
                                           return {load(bookId), QString()};
                                       } catch (const std::exception &e) {
                                           return {std::nullopt, errorText(e)};
                                       }
                                   });
    Answer answer = co_await read;
    if (!answer.first)
        throw NovelError(answer.second); // as if read here
    co_return std::move(*answer.first);
}

QCoro::Task<void> ReaderController::openStartChapter()
{
    QPointer<ReaderController> self(this);
    const quint64 generation = ReaderPageCache::instance().generation();
    if (m_chapters.isEmpty()) {
        setStatus(QStringLiteral("本地目录为空，正在获取网络数据..."));
        QList<BookChapterBean> fetched;
        bool failed = false;
        try {
            // Named, not a temporary of the co_await expression: GCC 12 made
            // a second copy of such a lambda that it moves from and destroys
            // besides the first, so the guard it captured was given back
            // twice (or a stray pointer beside it was): a count freed while
            // this view still pointed at it, written into by Qt when the view
            // went (scripts/check-coawait-temporaries.py).
            std::function<void(const QString &)> onTaskId = [self](const QString &id) {
                if (self)
                    self->m_tocTaskId = id;
            };
            fetched = co_await m_services.fetchChapters(m_bookId, std::move(onTaskId));
        } catch (const std::exception &e) {
            qWarning().noquote() << "目录加载失败" << errorText(e);
            failed = true;
        }
        if (!self || self->m_disposed)
            co_return;
        if (failed || fetched.isEmpty()) {
            setStatus(QStringLiteral("目录加载失败，请重试或换源"));
            co_return;
        }
        m_chapters = fetched;
    }
    const QString wanted = m_openChapterName.value_or(QStringLiteral("null")).trimmed();
    m_openChapterId = -1;
    m_currentChapterIndex = 0;
    for (int i = 0; i < m_chapters.size(); ++i) {
        const auto &name = m_chapters.at(i).name;
        if (name && name->trimmed() == wanted) {
            m_openChapterId = m_chapters.at(i).id;
            m_currentChapterIndex = i;
            break;
        }
    }
    m_chaptersKnown = true;
    if (m_pendingChapterDelta != 0) {
        const int moved = std::clamp(m_currentChapterIndex + m_pendingChapterDelta, 0, int(m_chapters.size()) - 1);
        m_pendingChapterDelta = 0;
        if (moved != m_currentChapterIndex) {
            m_currentChapterIndex = moved;
            m_openChapterId = m_chapters.at(moved).id;
            m_openPageNumber = 1;
        }
    }
    if (generation != ReaderPageCache::instance().generation())
        co_return;
    // The saved page is laid out before the view moves there.
    const int openEntries = int(std::clamp<qint64>(m_openPageNumber, 1, std::numeric_limits<int>::max()));
    const int n = co_await loadChapterIntoPages(m_currentChapterIndex, BaseIndex, false, false, openEntries);
    if (!self || n == LoadStale)
        co_return;
    if (n == LoadFailed) {
        // The error page at the base is where the view is: it names its
        // chapter and lays out the one before it, as a page turned to would.
        onReaderPageChanged(BaseIndex);
        co_return;
    }
    qint64 offset = 0;
    if (n >= 1) {
        // Entries, not laid-out pages: in double-page mode the last spread.
        int entries = n;
        if (const auto *first = ReaderPageCache::instance().get(BaseIndex); first && first->pageCount)
            entries = *first->pageCount;
        offset = std::max<qint64>(0, std::min<qint64>(entries - 1, m_openPageNumber - 1));
        jumpTo(BaseIndex + offset);
    }
    onReaderPageChanged(BaseIndex + offset);
}

QCoro::Task<int> ReaderController::loadChapterIntoPages(int chapterIndex, qint64 startIndex, bool backward,
                                                       bool forceNetwork, int wantEntries)
{
    if (chapterIndex < 0 || chapterIndex >= m_chapters.size() || m_disposed)
        co_return LoadOutOfRange;
    QPointer<ReaderController> self(this);
    auto &cache = ReaderPageCache::instance();
    const quint64 generation = cache.generation();
    ReaderPageEntry loading;
    loading.kind = ReaderPageEntry::Loading;
    loading.chapterIndex = chapterIndex;
    loading.startIndex = startIndex;
    loading.backward = backward;
    cache.put(startIndex, loading);
    if (chapterIndex == 0)
        m_firstPageIndex = startIndex;
    rebuild();

    const BookChapterBean chapter = m_chapters.at(chapterIndex);
    std::optional<qint64> nextId;
    if (chapterIndex + 1 < m_chapters.size())
        nextId = m_chapters.at(chapterIndex + 1).id;
    QString text;
    std::optional<QString> failure;
    try {
        text = co_await m_services.chapterText(chapter.id, nextId, forceNetwork);
    } catch (const std::exception &e) {
        failure = QStringLiteral("Exception: ") + errorText(e); // the failure's text form
    }
    if (!self || self->m_disposed || generation != cache.generation())
        co_return LoadStale; // a newer view or a clear of the pages came in between
    if (failure) {
        ReaderPageEntry error = loading;
        error.kind = ReaderPageEntry::Error;
        error.errorText = *failure;
        cache.put(startIndex, error);
        rebuild();
        co_return LoadFailed;
    }
    if (text.isEmpty())
        co_return LoadOutOfRange;

    // The layout runs on the layout thread; meanwhile the loading entry stays
    // in place, and a view change or a clear in between drops the pages. A
    // chapter placed forward shows its first pages while the rest are laid
    // out; one placed backward needs its page count before its first entry
    // has an index, so it is laid out whole first.
    const DisplayConfig config = defaultDisplayConfig();
    PaginationInput input{readerBodyText(QString(), config), readerTitleText(chapter.name, config),
                          pageContentSize(m_pageAreaSize, config), config.titleMargin};
    auto job = std::make_shared<ChapterLayout>();
    job->paginator = std::make_shared<ChapterPaginator>(std::move(input), std::move(text), config);
    job->chapterIndex = chapterIndex;
    job->startIndex = startIndex;
    job->backward = backward;
    job->single = config.isSinglePage == 1;
    job->generation = generation;
    const qint64 wantedPages = qint64(std::max(1, wantEntries)) * (job->single ? 1 : 2);
    int batch = int(std::clamp<qint64>(wantedPages, FirstLayoutPages, std::numeric_limits<int>::max()));
    for (;;) {
        QFuture<std::vector<ReaderTextPage>> laidOut = paginateMoreAsync(job->paginator, batch);
        std::vector<ReaderTextPage> more = co_await laidOut;
        if (!self || self->m_disposed || generation != cache.generation())
            co_return LoadStale;
        std::move(more.begin(), more.end(), std::back_inserter(job->pages));
        if (job->paginator->finished() || (!backward && qint64(job->pages.size()) >= wantedPages))
            break;
        batch = LayoutBatchPages;
    }
    const int p = int(job->pages.size());
    if (p == 0)
        co_return 0;
    placeLaidOutPages(*job);
    rebuild();
    if (!job->paginator->finished())
        finishChapterLayout(job);
    co_return p;
}

QCoro::Task<void> ReaderController::finishChapterLayout(std::shared_ptr<ChapterLayout> job)
{
    QPointer<ReaderController> self(this);
    while (!job->paginator->finished()) {
        QFuture<std::vector<ReaderTextPage>> laidOut = paginateMoreAsync(job->paginator, LayoutBatchPages);
        std::vector<ReaderTextPage> more = co_await laidOut;
        if (!self || self->m_disposed || job->generation != ReaderPageCache::instance().generation())
            co_return; // the pages were dropped meanwhile: the rest is not wanted
        std::move(more.begin(), more.end(), std::back_inserter(job->pages));
        placeLaidOutPages(*job);
        rebuild();
    }
    // The reader may have reached the last page placed before the chapter
    // was whole: the chapter after it loads now, as on arrival.
    if (!job->placed.isEmpty() && qint64(std::ceil(m_viewPage)) == job->placed.last())
        loadNextChapterAfter(job->placed.last());
}

void ReaderController::placeLaidOutPages(ChapterLayout &job)
{
    auto &cache = ReaderPageCache::instance();
    const bool finished = job.paginator->finished();
    const int p = int(job.pages.size());
    // In double-page mode a spread is placed once both its pages are there
    // (or the chapter has ended on its left page).
    const int entries = job.single ? p : (finished ? (p + 1) / 2 : p / 2);
    auto indexOf = [&](int i) { return job.backward ? job.startIndex - (entries - 1) + i : job.startIndex + i; };
    for (int i = 0; i < int(job.placed.size()); ++i) {
        if (ReaderPageEntry *entry = cache.find(job.placed.at(i))) {
            entry->pageCount = entries;
            entry->moreToCome = !finished;
        }
    }
    for (int i = int(job.placed.size()); i < entries; ++i) {
        ReaderPageEntry entry;
        entry.kind = ReaderPageEntry::Text;
        entry.chapterIndex = job.chapterIndex;
        entry.pageNumber = i + 1;
        entry.pageCount = entries;
        entry.moreToCome = !finished;
        if (job.single) {
            entry.page = job.pages[size_t(i)];
        } else {
            entry.page = job.pages[size_t(2 * i)];
            if (2 * i + 1 < p)
                entry.secondPage = job.pages[size_t(2 * i + 1)];
        }
        const qint64 index = indexOf(i);
        cache.put(index, std::move(entry));
        job.placed.append(index);
    }
    if (!finished)
        return;
    cache.addBatch(job.placed);
    qInfo().noquote() << "done!";
    if (job.backward) // the lowest index filled, counted in entries (spreads in double-page mode)
        m_firstPageIndex = job.startIndex - entries + 1;
}

void ReaderController::onReaderPageChanged(qint64 index)
{
    if (m_disposed)
        return;
    qInfo().noquote() << "page_index->" + QString::number(index);
    const ReaderPageEntry *found = ReaderPageCache::instance().get(index);
    if (!found)
        return;
    const ReaderPageEntry entry = *found;
    if (entry.chapterIndex < 0 || entry.chapterIndex >= m_chapters.size())
        return;
    const BookChapterBean &chapter = m_chapters.at(entry.chapterIndex);
    ReaderCommandBus::instance().sendChapterChanged(chapter.name.value_or(QString()), chapter.id);
    if (entry.kind == ReaderPageEntry::Text) {
        if (m_services.saveProgress)
            m_services.saveProgress(m_bookId, chapter.name, entry.pageNumber);
        m_currentChapterIndex = entry.chapterIndex;
    }
    auto &cache = ReaderPageCache::instance();
    // A chapter's first page loads the one before, and so does the loading or
    // failed entry of a chapter placed forward (a chapter command's, say).
    // One placed backward does not: its chapter will fill the indices below
    // it itself, over anything put there meanwhile.
    const bool placedBackward = entry.kind != ReaderPageEntry::Text && entry.backward.value_or(false);
    if (entry.pageNumber == 1 && !placedBackward && !cache.contains(index - 1)) {
        qInfo().noquote() << "加载上一章节";
        loadChapterIntoPages(entry.chapterIndex - 1, index - 1, true);
    }
    qInfo().noquote() << "page->" + QString::number(entry.pageNumber) + "/"
            + (entry.pageCount ? QString::number(*entry.pageCount) : QStringLiteral("null"));
    loadNextChapterAfter(index);
}

void ReaderController::loadNextChapterAfter(qint64 index)
{
    auto &cache = ReaderPageCache::instance();
    const ReaderPageEntry *entry = cache.get(index);
    // A chapter still being laid out has more pages to come after its last
    // placed one: the next chapter waits for them.
    if (!entry || entry->moreToCome || !entry->pageCount || entry->pageNumber != *entry->pageCount
        || cache.contains(index + 1))
        return;
    qInfo().noquote() << "加载下一章节";
    loadChapterIntoPages(entry->chapterIndex + 1, index + 1, false);
}

bool ReaderController::reachable(double index) const
{
    const qint64 i = qint64(index);
    return i < m_firstPageIndex || ReaderPageCache::instance().contains(i);
}

void ReaderController::turnPage(int delta)
{
    // A turn goes only to a page the cache holds: the end page below the
    // first chapter is reached by a swipe, not by a tap or a key.
    const qint64 target = qint64(std::ceil(m_viewPage)) + delta;
    if (!ReaderPageCache::instance().contains(target))
        return;
    m_viewPage = double(target);
    emit moveRequested(double(target), animPage());
}

QCoro::Task<void> ReaderController::runChapterCommand(int delta)
{
    QPointer<ReaderController> self(this);
    if (!m_chaptersKnown) {
        // A new view (after the window turned, say) still waits to start
        // while the old page shows: the start opens the chapter asked for.
        m_pendingChapterDelta += delta;
        co_return;
    }
    auto &cache = ReaderPageCache::instance();
    // The chapter in view counts, whether its pages are laid out, still on
    // their way (a reload after the page area turned) or failed: a tap on
    // 下一章 is never dropped because of what the page shows meanwhile.
    const ReaderPageEntry *e = cache.get(qint64(std::ceil(m_viewPage)));
    const int from = e && e->chapterIndex >= 0 ? e->chapterIndex : m_currentChapterIndex;
    if (from < 0)
        co_return;
    const int target = from + delta;
    if (target < 0 || target >= m_chapters.size())
        co_return;
    cache.clear();
    m_firstPageIndex = BaseIndex;
    rebuild();
    const int n = co_await loadChapterIntoPages(target, BaseIndex, false);
    if (!self || n == LoadStale)
        co_return;
    // A failed load leaves its error entry (with 重新加载) at the base: the
    // view moves there too, or it would stay on a page that was just dropped,
    // and lands on it as on any page: the top bar names its chapter and the
    // chapter before it is laid out below.
    jumpTo(BaseIndex);
    onReaderPageChanged(BaseIndex);
}

QCoro::Task<void> ReaderController::openChapterAt(int chapterIndex)
{
    QPointer<ReaderController> self(this);
    if (chapterIndex < 0 || chapterIndex >= m_chapters.size())
        co_return;
    ReaderPageCache::instance().clear();
    m_firstPageIndex = BaseIndex;
    rebuild();
    const int n = co_await loadChapterIntoPages(chapterIndex, BaseIndex, false);
    if (!self || n == LoadStale)
        co_return;
    // A failed load leaves its error entry (with 重新加载) at the base: the
    // view moves there too, or it would stay on a page that was just dropped,
    // and lands on it as on any page: the top bar names its chapter and the
    // chapter before it is laid out below.
    jumpTo(BaseIndex);
    onReaderPageChanged(BaseIndex);
}

void ReaderController::fillChapterList(QObject *model) const
{
    if (auto *list = qobject_cast<ChapterListModel *>(model)) {
        OptText current;
        if (m_currentChapterIndex >= 0 && m_currentChapterIndex < m_chapters.size())
            current = m_chapters.at(m_currentChapterIndex).name;
        list->setChapters(m_chapters, current);
    }
}

QCoro::Task<void> ReaderController::goToPreviousChapter()
{
    return runChapterCommand(-1);
}

QCoro::Task<void> ReaderController::goToNextChapter()
{
    return runChapterCommand(1);
}

QCoro::Task<void> ReaderController::reloadCurrentChapter()
{
    QPointer<ReaderController> self(this);
    auto &cache = ReaderPageCache::instance();
    // The chapter on screen, also when it is the failed or loading page a
    // chapter command left (the last chapter read is the one before it).
    const ReaderPageEntry *e = cache.get(qint64(std::ceil(m_viewPage)));
    const int chapterIndex = e && e->chapterIndex >= 0 ? e->chapterIndex : m_currentChapterIndex;
    cache.clear();
    m_firstPageIndex = BaseIndex;
    rebuild();
    const int n = co_await loadChapterIntoPages(chapterIndex, BaseIndex, false, true);
    if (!self || n == LoadStale)
        co_return;
    // A failed load leaves its error entry (with 重新加载) at the base: the
    // view moves there too, or it would stay on a page that was just dropped,
    // and lands on it as on any page: the top bar names its chapter and the
    // chapter before it is laid out below.
    jumpTo(BaseIndex);
    onReaderPageChanged(BaseIndex);
}

QCoro::Task<void> ReaderController::retryAt(qint64 index)
{
    qInfo().noquote() << "重新加载..." + QString::number(index);
    const ReaderPageEntry *e = ReaderPageCache::instance().get(index);
    if (!e || e->kind == ReaderPageEntry::Text)
        co_return;
    const int chapterIndex = e->chapterIndex;
    const qint64 start = e->startIndex.value_or(index);
    const bool backward = e->backward.value_or(false);
    co_await loadChapterIntoPages(chapterIndex, start, backward);
}

QVariantMap ReaderController::entryInfo(double index) const
{
    const qint64 i = qint64(index);
    QVariantMap info;
    info.insert(QStringLiteral("end"), i < m_firstPageIndex && !ReaderPageCache::instance().contains(i));
    const ReaderPageEntry *e = ReaderPageCache::instance().get(i);
    info.insert(QStringLiteral("present"), e != nullptr);
    if (!e)
        return info;
    info.insert(QStringLiteral("kind"), e->kind);
    info.insert(QStringLiteral("pageNumber"), e->pageNumber);
    info.insert(QStringLiteral("pageCount"), e->pageCount ? QVariant(*e->pageCount) : QVariant());
    info.insert(QStringLiteral("errorText"), e->errorText);
    info.insert(QStringLiteral("startIndex"), e->startIndex ? double(*e->startIndex) : double(i));
    info.insert(QStringLiteral("hasSecondPage"), e->secondPage.has_value());
    return info;
}

} // namespace yj::novels
