/*
 * Runs the novel section's own page stack beside the application's root navigator. The constructor
 * registers the routes and makes the shell the current one, through which NovelNavigation forwards
 * the pages' calls. start() then pushes the first page and hooks the system back, and selectTab()
 * moves between the tabs' routes. The novel links load separately, after a frame has been drawn.
 */
#include "novels/pages/NovelSectionState.h"

#include "frame/config/RemoteConfigLoaders.h"
#include "frame/routes/AppRoutes.h"
#include "frame/tabs/MainTabsController.h"
#include "platform/controllers/ControllerRegistry.h"

#include <QJSEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace yj::novels {

namespace {
// A QPointer, so the entry turns null by itself if the shell is destroyed.
QPointer<NovelSectionState> &currentShell()
{
    static QPointer<NovelSectionState> shell;
    return shell;
}
} // namespace

NovelSectionState::NovelSectionState(QObject *parent) : QObject(parent), m_navigator(this)
{
    for (const RouteDefinition &route : routeTable())
        m_navigator.addRoute(route);
    currentShell() = this;
}

NovelSectionState::~NovelSectionState()
{
    // Every page's controllers close with the section.
    m_navigator.reset();
    // A newer shell may have registered itself meanwhile, and its entry must survive the end of
    // this one.
    if (currentShell() == this)
        currentShell() = nullptr;
}

QUrl NovelSectionState::pageUrl(const QString &file)
{
    return QUrl(QStringLiteral("qrc:/Yunjian/Novels/%1.qml").arg(file));
}

QList<RouteDefinition> NovelSectionState::routeTable()
{
    // Pages push these names as plain strings, and routeOfTab() returns four of them, so a rename
    // has to be made in those places too.
    const std::pair<const char *, const char *> table[] = {
        {"bookshelf", "pages/BookshelfPage"},
        {"source_list", "sources/BookSourceManagerPage"},
        {"source_add", "sources/BookSourceImportPage"},
        {"explore", "pages/ExplorePage"},
        {"settings", "pages/NovelSettingsPage"},
        {"book_add", "pages/BookSearchPage"},
        {"download", "cache/ChapterCacheQueuePage"},
        {"store", "sources/web/BookSourceImportWebPage"},
    };
    QList<RouteDefinition> routes;
    for (const auto &[name, file] : table)
        routes.append({QString::fromLatin1(name), pageUrl(QString::fromLatin1(file)), nullptr, RouteKind::Page});
    return routes;
}

QString NovelSectionState::routeOfTab(int tab)
{
    switch (tab) {
    case ShelfTab: return QStringLiteral("bookshelf");
    case CommunityTab: return QStringLiteral("store");
    case SourcesTab: return QStringLiteral("source_list");
    case SettingsTab: return QStringLiteral("settings");
    // An empty name marks an unknown tab, which selectTab() ignores.
    default: return {};
    }
}

NovelSectionState *NovelSectionState::current() { return currentShell(); }

void NovelSectionState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_navigator.push(QStringLiteral("bookshelf"));
    interceptSystemBack();
}

void NovelSectionState::interceptSystemBack()
{
    // The system back (a phone's back gesture, the desktop's Escape) acts on
    // the root navigator, whose top is the main tabs page while the section
    // shows: while the 小说 tab is shown it first steps back in the section's
    // own stack, and only a lone bookshelf lets it through.
    Navigator &root = Navigator::instance();
    // The interception is tied to the instance id of the main tabs page, so that page must be on
    // the root stack by the time start() runs.
    for (const RouteInstance &instance : root.stack()) {
        if (instance.name != QLatin1String(routes::MainTabs))
            continue;
        QPointer<NovelSectionState> self(this);
        // Returning false leaves the back to the root navigator. The root may keep this callback
        // longer than the shell lives, hence the guarded pointer.
        root.setBackInterception(int(instance.id), [self] {
            if (!self)
                return false;
            auto *tabs = ControllerRegistry::instance().find<MainTabsController>();
            if (!tabs || tabs->currentIndex() != MainTabsController::NovelTab)
                return false;
            return self->m_navigator.pop();
        });
        return;
    }
}

void NovelSectionState::selectTab(int tab)
{
    const QString route = routeOfTab(tab);
    if (tab == m_currentTab || route.isEmpty())
        return;
    // The tab changes before the stack does, so handlers of the signal still find the old page on
    // top.
    m_currentTab = tab;
    emit currentTabChanged();
    m_navigator.pushAndRemoveUntilSameName(route);
}

void NovelSectionState::watchFirstFrame(QQuickItem *item)
{
    if (m_linksStarted || !item)
        return;
    auto hook = [this](QQuickWindow *window) {
        // windowChanged also reports null when an item leaves its window.
        if (!window)
            return;
        // frameSwapped may come from the render thread: the start runs here.
        connect(window, &QQuickWindow::frameSwapped, this, &NovelSectionState::startLinks,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        // Asks for a frame, since an idle scene would otherwise draw none and frameSwapped would
        // not come.
        window->update();
    };
    // An item that is not yet in a window is hooked when it enters one.
    if (item->window())
        hook(item->window());
    else
        connect(item, &QQuickItem::windowChanged, this, hook, Qt::SingleShotConnection);
}

void NovelSectionState::startLinks()
{
    // Several watchFirstFrame() calls before the first frame each leave a connection; the first to
    // fire wins and the others end here.
    if (m_linksStarted)
        return;
    m_linksStarted = true;
    loadNovelLinks(); // not awaited: a late answer still counts where the links are read
}

NovelNavigation &NovelNavigation::instance()
{
    static NovelNavigation *n = new NovelNavigation;
    return *n;
}

NovelNavigation *NovelNavigation::create(QQmlEngine *, QJSEngine *)
{
    auto *n = &instance();
    QJSEngine::setObjectOwnership(n, QJSEngine::CppOwnership);
    return n;
}

int NovelNavigation::push(const QString &name, const QVariantMap &arguments)
{
    NovelSectionState *shell = NovelSectionState::current();
    // Route ids handed on here use 0 for "no shell", just as topId() does, so callers need no null
    // check.
    return shell ? shell->navigator()->push(name, arguments) : 0;
}

bool NovelNavigation::pop()
{
    NovelSectionState *shell = NovelSectionState::current();
    return shell && shell->navigator()->pop();
}

int NovelNavigation::topId() const
{
    NovelSectionState *shell = NovelSectionState::current();
    return shell ? shell->navigator()->topId() : 0;
}

} // namespace yj::novels
