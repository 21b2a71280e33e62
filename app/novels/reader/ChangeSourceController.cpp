/*
 * Drives the list from which a reader picks another source for a book. Stored links are loaded
 * first, and a search can add further ones; each link is then probed for its latest chapter, with
 * a shared gate limiting how many probes run at once. Results are written into shared link
 * objects, and redraws are bundled by a timer. The rows announced to views may lag behind the
 * links held. Coroutines can outlive the controller, so they check a QPointer and the closed flag
 * after waiting.
 */
#include "novels/reader/ChangeSourceController.h"

#include "novels/core/NovelError.h"
#include "novels/database/NovelDatabase.h"
#include "novels/toc/TocFetcher.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/Clock.h"

#include <QTimer>

namespace yj::novels {

ChangeSourceServices ChangeSourceServices::standard()
{
    ChangeSourceServices s;
    s.loadLinks = [](qint64 bookId) { return NovelDatabase::instance().loadSourceLinks(bookId); };
    // A probe only needs the name of the newest chapter, so the fetch is asked for the latest part
    // and told not to save. The task id it reports is what close() later cancels.
    s.probe = [](qint64 bookId, qint64 sourceId, std::function<void(const QString &)> onTaskId) {
        TocFetchOptions options;
        options.dontSave = true;
        options.latestOnly = true;
        options.onTaskId = std::move(onTaskId);
        return TocFetcher::instance().fetchTableOfContents(bookId, sourceId, std::move(options));
    };
    s.cancelProbe = [](const QString &taskId) { TocFetcher::instance().cancel(taskId); };
    // A failed read becomes an absent book, because runSearchButton calls this outside its try
    // block.
    s.loadBook = [](qint64 bookId) -> std::optional<BookInfoBean> {
        try {
            return NovelDatabase::instance().loadBook(bookId);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    s.search = [](QString keyword, OptText author, HitHandler onHit) {
        SearchRoundOptions options;
        options.exactMatch = true;
        options.author = std::move(author);
        // The name "source" must be the same here and in stopSearch below, since it is how the
        // stop finds this search.
        return runBookSearchRounds(BookSearcher::instance(), std::move(keyword), QStringLiteral("source"),
                                   std::move(onHit), std::move(options));
    };
    s.stopSearch = [] { stopBookSearch(BookSearcher::instance(), QStringLiteral("source")); };
    s.setCurrentSource = [](qint64 bookId, qint64 sourceId) {
        NovelDatabase::instance().setCurrentSource(bookId, sourceId);
    };
    return s;
}

ChangeSourceController::ChangeSourceController(QObject *parent)
    : ChangeSourceController(-1, ChangeSourceServices::standard(), parent)
{
}

ChangeSourceController::ChangeSourceController(qint64 bookId, ChangeSourceServices services, QObject *parent)
    : QAbstractListModel(parent)
    , m_bookId(bookId)
    , m_services(std::move(services))
{
}

ChangeSourceController::~ChangeSourceController()
{
    close();
}

void ChangeSourceController::close()
{
    if (m_closed)
        return;
    // Set before anything is stopped, so callbacks that arrive meanwhile already find the
    // controller closed. It also makes the destructor's call do nothing after an explicit close().
    m_closed = true;
    if (m_services.stopSearch)
        m_services.stopSearch();
    // probe() leaves its id in the list when it finishes, so cancelling is also requested for
    // probes that are already done.
    for (const QString &id : std::as_const(m_taskIds))
        if (m_services.cancelProbe)
            m_services.cancelProbe(id);
}

QList<BookSourceLink> ChangeSourceController::links() const
{
    // Copies the links, so the caller's list does not change when a probe finishes later.
    QList<BookSourceLink> out;
    for (const LinkPtr &l : m_links)
        out.append(*l);
    return out;
}

QCoro::Task<void> ChangeSourceController::loadAndProbe()
{
    if (m_closed)
        co_return;
    QPointer<ChangeSourceController> self(this);
    QList<BookSourceLink> rows;
    try {
        rows = m_services.loadLinks(m_bookId);
    } catch (const std::exception &e) {
        // A failed read is only logged; the list then stays empty and a search can still fill it.
        qWarning().noquote() << "书源读取失败" << errorText(e);
    }
    QList<LinkPtr> loaded;
    // Shared ownership lets a running probe write its result even after refresh() has dropped the
    // link or the controller is gone.
    for (const BookSourceLink &row : rows)
        loaded.append(std::make_shared<BookSourceLink>(row));
    m_links.append(loaded);
    rebuildNow();
    for (const LinkPtr &link : loaded) {
        // The local copy keeps the gate alive if the controller is destroyed during the wait, as
        // the slot must still be released then.
        auto gate = m_gate;
        co_await gate->acquire();
        // The pointer is tested before any member is touched. A slot obtained too late goes back,
        // or others waiting at the gate would be one short.
        if (!self || self->m_closed) { // no probe starts once the sheet is gone
            gate->release();
            co_return;
        }
        // The slot passes to the probe, which releases it. Awaiting the probe here would run the
        // links one after another.
        probe(link, gate); // not awaited
    }
}

// The path for a single link found by a search; it competes for the same slots as the loop in
// loadAndProbe.
QCoro::Task<void> ChangeSourceController::probeWhenFree(LinkPtr link)
{
    QPointer<ChangeSourceController> self(this);
    auto gate = m_gate;
    co_await gate->acquire();
    if (!self || self->m_closed) {
        gate->release();
        co_return;
    }
    probe(std::move(link), gate);
}

QCoro::Task<void> ChangeSourceController::probe(LinkPtr link, std::shared_ptr<ConcurrencyGate> gate)
{
    QPointer<ChangeSourceController> self(this);
    std::optional<QString> latest;
    // Named, not a temporary of the co_await expression (GCC 12 destroys
    // such temporaries twice).
    std::function<void(const QString &)> onTaskId = [self](const QString &taskId) {
        if (self)
            self->m_taskIds.append(taskId);
    };
    QCoro::Task<QList<BookChapterBean>> fetch = m_services.probe(link->bookid, link->sourceid, onTaskId);
    try {
        const QList<BookChapterBean> chapters = co_await std::move(fetch);
        // The last entry is taken as the newest chapter. An empty list, a nameless entry or an
        // exception leaves `latest` unset, which shows as the failure text.
        if (!chapters.isEmpty() && chapters.last().name)
            latest = *chapters.last().name;
    } catch (const std::exception &e) {
        qInfo().noquote() << "目录解析异常" << errorText(e);
    }
    gate->release(); // exactly once, whatever the probe gave
    // The link is written without checking the controller, because the coroutine holds its own
    // reference to it.
    link->latestChapter = latest.value_or(ProbeFailedText);
    if (self)
        self->requestRebuild();
}

void ChangeSourceController::requestRebuild()
{
    if (m_closed)
        return;
    // Only one timer runs at a time. Of three requests in quick succession the first starts the
    // timer and the others merely set the pending flag, so the three cause two redraws: one at the
    // timeout and one a further delay later.
    if (!m_rebuildGateOpen) {
        m_rebuildPending = true;
        return;
    }
    m_rebuildGateOpen = false;
    m_rebuildPending = false;
    QTimer *timer = Clock::makeTimer(RebuildDelayMs, this, true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        if (!m_closed)
            rebuildNow();
        // The gate must open before the pending request is repeated; otherwise requestRebuild
        // would only set the flag again and no timer would serve it.
        m_rebuildGateOpen = true;
        if (m_rebuildPending) {
            m_rebuildPending = false;
            requestRebuild();
        }
    });
    timer->start();
}

void ChangeSourceController::rebuildNow()
{
    ++m_redraws;
    // m_shown is the row count views have been told, while m_links may already have grown. With 3
    // shown and 5 held, rows 0 to 2 are reported as changed and rows 3 to 4 as inserted.
    const int target = int(m_links.size());
    if (target < m_shown) {
        beginResetModel();
        // The count changes between the begin and end calls, as the Qt model protocol requires.
        m_shown = target;
        endResetModel();
        emit countChanged();
        return;
    }
    if (m_shown > 0)
        emit dataChanged(index(0), index(m_shown - 1));
    if (target > m_shown) {
        beginInsertRows({}, m_shown, target - 1);
        m_shown = target;
        endInsertRows();
        emit countChanged();
    }
}

void ChangeSourceController::refresh()
{
    if (m_closed)
        return;
    m_links.clear();
    // Redrawing the empty list first removes the old rows; loadAndProbe then inserts the new ones.
    // Probes still running finish on the old link objects, which are no longer listed.
    rebuildNow();
    loadAndProbe();
}

void ChangeSourceController::setSearching(bool on)
{
    if (m_searching == on)
        return;
    m_searching = on;
    emit searchingChanged();
}

QCoro::Task<void> ChangeSourceController::runSearchButton()
{
    if (m_closed)
        co_return;
    // The button is a toggle: a press during a search stops it and starts no new one.
    if (m_searching) {
        if (m_services.stopSearch)
            m_services.stopSearch();
        ++m_searchRun; // the stopped run no longer owns the flag
        setSearching(false);
        co_return;
    }
    QPointer<ChangeSourceController> self(this);
    // Each start and stop takes a new number. If run 1 is stopped (2) and a new search starts (3),
    // the late end of run 1 finds 3 and leaves the flag of the running search alone.
    const quint64 run = ++m_searchRun;
    setSearching(true);
    const std::optional<BookInfoBean> book = m_services.loadBook(m_bookId);
    // Without a book there is nothing to search for, and the flag is cleared again at the end.
    if (book && m_services.search) {
        HitHandler onHit = [self](const BookInfoBean &hit) {
            if (self)
                self->onSearchHit(hit);
        };
        QCoro::Task<int> rounds = m_services.search(book->name.value_or(QString()), book->author, onHit);
        try {
            co_await std::move(rounds);
        } catch (const std::exception &e) {
            qWarning().noquote() << "换源搜索失败" << errorText(e);
        }
    }
    // The controller may have gone or been closed while the search was awaited, so both are
    // checked before the run number.
    if (self && !self->m_closed && self->m_searchRun == run)
        self->setSearching(false);
}

void ChangeSourceController::onSearchHit(const BookInfoBean &hit)
{
    if (m_closed)
        return;
    // One row per source: a hit from a source already listed is dropped, whether that row came
    // from the database or from an earlier hit.
    for (const LinkPtr &l : std::as_const(m_links))
        if (l->sourceid == hit.sourceId)
            return;
    auto link = std::make_shared<BookSourceLink>();
    link->bookid = hit.id;
    link->sourceid = hit.sourceId;
    link->used = 0;
    if (hit.source)
        link->source = *hit.source;
    m_links.append(link);
    probeWhenFree(link); // the row shows at the redraw its probe asks for
}

QString ChangeSourceController::choose(int row)
{
    if (m_closed || row < 0 || row >= m_links.size())
        return {};
    const LinkPtr link = m_links.at(row);
    try {
        // The change is stored first. If that fails, the used marks stay as they were and the
        // empty return value tells the caller that nothing was chosen.
        m_services.setCurrentSource(link->bookid, link->sourceid);
    } catch (const std::exception &e) {
        // The sheet stays open: the user reads why and may pick again.
        qWarning().noquote() << "换源失败" << errorText(e);
        showTextToast(QStringLiteral("换源失败: ") + errorText(e));
        return {};
    }
    // Compares the pointers, so exactly the chosen link is marked even if another has equal
    // contents.
    for (const LinkPtr &l : std::as_const(m_links))
        l->used = l == link ? 1 : 0;
    // A link from a search hit has no id set here, so its source id stands in.
    return QString::number(link->id ? *link->id : link->sourceid);
}

int ChangeSourceController::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

QVariant ChangeSourceController::data(const QModelIndex &index, int role) const
{
    // Both limits are needed: refresh() empties m_links before m_shown follows, and new hits enter
    // m_links before their rows are announced.
    if (!index.isValid() || index.row() >= m_shown || index.row() >= m_links.size())
        return {};
    const BookSourceLink &l = *m_links.at(index.row());
    switch (role) {
    case NameRole: {
        const QString name = l.source.bookSourceName.trimmed();
        return name.isEmpty() ? QStringLiteral("未知书源") : name;
    }
    // An absent value means the probe has not finished; once it has, there is a chapter name or
    // the failure text.
    case LatestChapterRole: return l.latestChapter.value_or(QStringLiteral("正在获取目录..."));
    case UsedRole: return l.used.value_or(0) == 1;
    default: return {};
    }
}

QHash<int, QByteArray> ChangeSourceController::roleNames() const
{
    return {{NameRole, "name"}, {LatestChapterRole, "latestChapter"}, {UsedRole, "used"}};
}

} // namespace yj::novels
