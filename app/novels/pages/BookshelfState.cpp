/*
 * Keeps the shelf page's list in step with the database. Every list change goes through
 * reloadBookshelf(), which loads rows through m_services and hands them to the model as a whole;
 * sorting, refreshing, removing and coming back into view all end there. m_loadGeneration lets
 * only the newest reload write its rows. The longer operations are coroutines that can outlive the
 * page, so they hold a QPointer and test it before touching a member after a wait. setRouteId()
 * has to run before the page can notice that it was covered and shown again.
 */
#include "novels/pages/BookshelfState.h"

#include "frame/config/ConfigGlobals.h"
#include "novels/core/NovelError.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/BookSourceImporter.h"
#include "novels/importer/SourceImport.h"
#include "novels/pages/NovelPageSupport.h"
#include "novels/pages/NovelSectionState.h"
#include "novels/toc/TocFetcher.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"

#include <vector>

namespace yj::novels {

// --- model

void BookshelfModel::setEntries(const QList<BookshelfEntry> &entries)
{
    // The reset pair must enclose the assignment: views drop all their rows and indexes here, so
    // no row-by-row change signals are needed.
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

// A valid parent is itself a row, and rows of this flat list have no children.
int BookshelfModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant BookshelfModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const BookshelfEntry &e = m_entries.at(index.row());
    switch (role) {
    case BookIdRole: return e.bookid;
    case NameRole: return e.name;
    case AuthorRole: return e.author;
    case CoverRole: return e.coverUrl;
    // A missing chapter becomes an empty string, so delegates get text for this role in either
    // case.
    case LastChapterRole: return e.lastChapter.value_or(QString());
    case LastReadChapterRole: return e.lastReadChapter.value_or(QString());
    case UnreadRole: return e.unreadCount;
    case SourceIdRole: return e.sourceid;
    default: return {};
    }
}

QHash<int, QByteArray> BookshelfModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one breaks them without a compile error.
    return {{BookIdRole, "bookId"},           {NameRole, "name"},
            {AuthorRole, "author"},           {CoverRole, "coverUrl"},
            {LastChapterRole, "lastChapter"}, {LastReadChapterRole, "lastReadChapter"},
            {UnreadRole, "unreadCount"},      {SourceIdRole, "sourceId"}};
}

// --- services

ShelfServices ShelfServices::standard()
{
    ShelfServices s;
    // order is captured by value because the query may still be running after this call has
    // returned.
    s.loadShelf = [](int order) {
        return NovelDatabase::instance().offThread([order] { return NovelDatabase::instance().loadBookshelf(order); });
    };
    s.fetchToc = [](qint64 bookId, qint64 sourceId) {
        return TocFetcher::instance().fetchTableOfContents(bookId, sourceId);
    };
    // The namespace is spelled out because the plain name would find the struct's member of the
    // same name.
    s.fetchImportText = [](QString url) { return novels::fetchImportText(url.trimmed()); };
    return s;
}

// --- state

BookshelfState::BookshelfState(QObject *parent) : BookshelfState(ShelfServices::standard(), parent) {}

// The first load starts during construction, so m_services must already be filled when the body
// runs.
BookshelfState::BookshelfState(ShelfServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_model(this)
{
    reloadBookshelf();
}

BookshelfState::~BookshelfState() = default;

void BookshelfState::setSortMode(int mode)
{
    if (mode == m_sortMode)
        return;
    // The new mode is stored first: handlers of the signal and the reload both read m_sortMode.
    m_sortMode = mode;
    emit sortModeChanged();
    reloadBookshelf();
}

QString BookshelfState::sortModeText() const
{
    // Any value but 0 gets the last-read label, as setSortMode() does not limit the range.
    return m_sortMode != 0 ? QStringLiteral("上次阅读") : QStringLiteral("添加顺序");
}

QCoro::Task<bool> BookshelfState::reloadBookshelf()
{
    QPointer<BookshelfState> self(this);
    // Each reload takes the next number. If one holding 5 is waiting when a sort change starts
    // number 6, the first finds 5 != 6 on waking and drops its rows, whichever query finishes
    // first.
    const quint64 generation = ++m_loadGeneration;
    // A copy in the coroutine's own frame keeps the callable alive if the page is destroyed during
    // the wait.
    auto load = m_services.loadShelf;
    // Unset means the load failed, while a set but empty list means a shelf without books.
    std::optional<QList<BookshelfEntry>> entries;
    // A throw while reading the display settings skips the shelf query too, so the reload then
    // counts as failed.
    try {
        // Also renews the reader's current display settings.
        defaultDisplayConfig() = NovelDatabase::instance().loadDisplayConfig();
        QCoro::Task<QList<BookshelfEntry>> pending = load(m_sortMode);
        entries = co_await std::move(pending);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("书架加载失败: ") + errorText(e);
    }
    // self comes first, as the generation can be read only while the object lives.
    if (!self || generation != self->m_loadGeneration)
        co_return false;
    // empty() stays false until the first answer. If that answer is a failure, the signal is sent
    // here, because empty() has just turned true with no rows loaded; on success it follows below,
    // once the model is filled.
    if (!m_answered) {
        m_answered = true;
        if (!entries)
            emit entriesChanged();
    }
    if (!entries)
        co_return false;
    m_model.setEntries(*entries);
    emit entriesChanged();
    co_return true;
}

namespace {
// Both parameters are taken by value, so they live as long as this coroutine, even when the page
// goes or a reload replaces the list. Catching here keeps a failed fetch from ending the caller's
// loop.
QCoro::Task<void> refreshOneBook(std::function<QCoro::Task<QList<BookChapterBean>>(qint64, qint64)> fetch,
                                 BookshelfEntry entry)
{
    try {
        co_await fetch(entry.bookid, entry.sourceid);
        showTextToast(entry.name + QStringLiteral(" 更新成功"));
    } catch (const std::exception &e) {
        showTextToast(entry.name + QStringLiteral(" 更新失败\n") + errorText(e));
    }
}
} // namespace

QCoro::Task<void> BookshelfState::refreshBookshelf()
{
    if (m_refreshing)
        co_return;
    QPointer<BookshelfState> self(this);
    m_refreshing = true;
    emit refreshingChanged();
    const bool loaded = co_await reloadBookshelf();
    if (!self)
        co_return;
    // After a failed or overtaken reload nothing is fetched, but the flag below is still cleared.
    if (loaded) {
        // Every book at once; a failure stops none of the others.
        std::vector<QCoro::Task<void>> fetches;
        // A QCoro task starts running when it is created, so this loop launches the fetches and
        // the next one only waits for them.
        for (const BookshelfEntry &entry : entries())
            fetches.push_back(refreshOneBook(m_services.fetchToc, entry));
        for (auto &fetch : fetches)
            co_await std::move(fetch);
        if (!self)
            co_return;
        // The rows are read again only after the last fetch has ended, so one reload picks up all
        // their results.
        co_await reloadBookshelf();
        if (!self)
            co_return;
    }
    m_refreshing = false;
    emit refreshingChanged();
}

void BookshelfState::openBook(int row)
{
    if (row < 0 || row >= entries().size())
        return;
    const qint64 bookId = entries().at(row).bookid;
    // A failed write is only logged; the reader opens regardless.
    try {
        NovelDatabase::instance().touchBook(bookId);
    } catch (const std::exception &e) {
        qWarning().noquote() << errorText(e);
    }
    openReader(bookId);
}

QCoro::Task<void> BookshelfState::confirmRemove(int row)
{
    if (row < 0 || row >= entries().size())
        co_return;
    // Copied before the dialog opens: a reload during the wait may replace the list, and the row
    // could then stand for another book.
    const BookshelfEntry entry = entries().at(row);
    QPointer<BookshelfState> self(this);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("title"), QStringLiteral("温馨提示"));
    arguments.insert(QStringLiteral("message"), QStringLiteral("确定删除「") + entry.name + QStringLiteral("」？"));
    const QUrl page(QStringLiteral("qrc:/Yunjian/Novels/pages/ShelfRemoveDialog.qml"));
    const QString answer = co_await DialogService::instance().open(page, arguments);
    // Only this exact answer removes the book, so the text must match what the dialog page
    // returns.
    if (answer != QStringLiteral("删除"))
        co_return;
    try {
        NovelDatabase::instance().removeBook(entry.bookid);
    } catch (const std::exception &e) {
        qWarning().noquote() << errorText(e); // the next reload shows what is stored
    }
    // The removal above goes ahead even if the page has closed meanwhile; only the reload needs
    // it.
    if (self)
        co_await self->reloadBookshelf();
}

QCoro::Task<void> BookshelfState::importRecommendedSources()
{
    if (m_importing)
        co_return;
    // Read at each use: a late configuration answer still counts.
    const QString url = ConfigGlobals::instance().novelLinks().recommendedSourcesUrl;
    // Checked before m_importing is set, so this early exit has no flag to clear.
    if (url.isEmpty()) {
        showTextToast(QStringLiteral("推荐源地址为空"));
        co_return;
    }
    QPointer<BookshelfState> self(this);
    m_importing = true;
    emit importingChanged();
    auto fetch = m_services.fetchImportText;
    try {
        const QString text = co_await fetch(url);
        auto &importer = BookSourceImporter::instance();
        const QList<BookSourceBean> sources = importer.parseBookSourceJson(text);
        // Text that parses to no sources gets its own message; a thrown failure goes to the
        // handler below.
        if (sources.isEmpty()) {
            showTextToast(QStringLiteral("推荐源解析失败"));
        } else {
            importer.saveBookSources(sources);
            // A save that stopped is said as such, never as an import of them all.
            if (const std::optional<QString> &failure = importer.saveFailure())
                showTextToast(QStringLiteral("推荐源保存失败: ") + *failure);
            else
                showTextToast(QStringLiteral("推荐源导入成功，共 %1 个").arg(sources.size()));
        }
    } catch (const std::exception &e) {
        showTextToast(QStringLiteral("导入失败: ") + errorText(e));
    }
    if (!self)
        co_return;
    m_importing = false;
    emit importingChanged();
}

void BookshelfState::openSearchPage() { NovelNavigation::instance().push(QStringLiteral("book_add")); }

void BookshelfState::openImportPage() { NovelNavigation::instance().push(QStringLiteral("source_add")); }

// --- shown again

void BookshelfState::setRouteId(int id)
{
    m_routeId = id;
    // The depth at this moment is the baseline for "uncovered". Recorded as 1, a reader pushed on
    // the root makes it 2 and hides the shelf, and its removal brings back 1. The call therefore
    // belongs to a time when nothing lies above the page there.
    m_rootDepth = Navigator::instance().depth();
    watchNavigators();
}

void BookshelfState::watchNavigators()
{
    // A unique connection lets setRouteId() run again without doubling the reloads.
    connect(&Navigator::instance(), &Navigator::stackChanged, this, &BookshelfState::checkShown,
            Qt::UniqueConnection);
    if (NovelSectionState *shell = NovelSectionState::current())
        connect(shell->navigator(), &Navigator::stackChanged, this, &BookshelfState::checkShown,
                Qt::UniqueConnection);
}

bool BookshelfState::shown() const
{
    NovelSectionState *shell = NovelSectionState::current();
    // Without a shell or a route id the section's stack cannot be judged, so the root depth alone
    // decides.
    const bool onTop = !shell || m_routeId <= 0 || shell->navigator()->topId() == m_routeId;
    return onTop && Navigator::instance().depth() <= m_rootDepth;
}

void BookshelfState::checkShown()
{
    // The stacks also change while the shelf stays visible. m_covered remembers that it was
    // hidden, so only the step from hidden to shown reloads, and only once.
    if (!shown()) {
        m_covered = true;
        return;
    }
    if (m_covered) {
        m_covered = false;
        reloadBookshelf();
    }
}

} // namespace yj::novels
