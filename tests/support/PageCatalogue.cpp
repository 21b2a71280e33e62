/*
 * Finds the pages, dialogs and sheets among the QML files in the application's resources and opens
 * them one at a time in a running application that talks to a local demo site. The catalogue pairs
 * a file with its route, while a table of fixtures supplies the arguments, host page or opening
 * steps it needs. start() has to succeed before open() is called, and open() goes back to the main
 * tabs before it shows the next entry. Waiting is done by spinning the event loop until the item
 * shows and nothing moves. The services used are process-wide, so the destructor resets them in a
 * deliberate order.
 */
#include "PageCatalogue.h"

#include "AppEntry.h"
#include "AsyncTest.h"
#include "DemoSettings.h"
#include "QmlPageHarness.h"
#include "RecordingLinkOpener.h"
#include "ScopedClockScale.h"
#include "ScreenItems.h"
#include "TempAppFolders.h"
#include "demo/DemoBookSite.h"
#include "demo/DemoSite.h"
#include "fake/LoopbackFake.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/SourcesFlag.h"
#include "frame/net/HttpClientPool.h"
#include "frame/routes/AppRoutes.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/splash/StartupChain.h"
#include "frame/store/JsonFileStore.h"
#include "frame/theme/ThemeState.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/BookSourceImporter.h"
#include "novels/sources/web/SourceImportLinks.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/BottomSheetService.h"
#include "platform/overlays/DialogService.h"
#include "playback/player/FakeVideoPlayer.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

namespace yj::test {

namespace {

const QString ModulesRoot = QStringLiteral(":/Yunjian");

// The resource path already starts with a colon, so the prefix alone makes a URL:
// ":/Yunjian/Novels/A.qml" becomes "qrc:/Yunjian/Novels/A.qml". entries() looks routes up by
// exactly this text.
QString urlOf(const QString &qrcPath) { return QStringLiteral("qrc") + qrcPath; }

// Goes by the suffix alone, and a name with neither suffix counts as a page. entries() asks this
// only for names whose fixture has no host.
EntryKind kindOfName(const QString &name)
{
    if (name.endsWith(QLatin1String("Dialog")))
        return EntryKind::Dialog;
    if (name.endsWith(QLatin1String("Sheet")))
        return EntryKind::Sheet;
    return EntryKind::Page;
}

// --- what a file needs to open ----------------------------------------------

// The route arguments of a page, dialog or sheet; the page that must show
// under it (its owner: a dialog reaches the owner's controllers); and how the
// owner shows it, when it is not opened through the navigator. `show` returns
// the route instance of what it opened (the host's own for a popup), 0 on
// failure with the reason in *error.
struct Fixture {
    // May be left empty: open() then passes an empty argument map.
    std::function<QVariantMap(PageWorld &)> args;
    // The name of another catalogue entry. Setting it makes the entry EntryKind::Inside whatever
    // its suffix says: LinePickerSheet is hosted by VideoSearchPage, so it is opened as a part of
    // that page and not through the sheet service.
    QString host;
    std::function<int(PageWorld &, const PageWorld::Opened &host, QString *error)> show;
    QString notCrawled; // why the crawl leaves it out
    // Qt leaves an image texture of the page to no window once it goes (all
    // its frames are Qt's): crawled outside the leak check.
    bool leavesTextures = false;
};

// The demo's book site, its three sources stored and one of its books (two
// short chapters) found by the first: the reader fetches its chapter list
// and text from the site.
qint64 demoBook(PageWorld &world)
{
    auto &db = novels::NovelDatabase::instance();
    const QString base = world.site().base() + QStringLiteral("/novels");
    // A function because it is asked twice: before the import to see whether the sources are
    // stored, and after it to get the new row's id. A failed query and a missing row both give -1.
    const auto sourceId = [&db]() -> qint64 {
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral("SELECT _id FROM book_sources WHERE bookSourceName = ?"));
        q.addBindValue(QStringLiteral("UTF-8书源"));
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    };
    if (sourceId() < 0) {
        auto &importer = novels::BookSourceImporter::instance();
        importer.saveBookSources(importer.parseBookSourceJson(QString::fromUtf8(demo::bookSiteSourcesJson(base))));
    }
    novels::BookInfoBean hit;
    hit.name = QStringLiteral("凡人修仙传");
    hit.author = QStringLiteral("忘语");
    hit.bookUrl = base + QStringLiteral("/b/4.html");
    hit.sourceId = sourceId();
    // Still no source after the import: no book is stored, and the page's arguments carry the book
    // id -1.
    if (hit.sourceId < 0)
        return -1;
    // The upsert comes first because it yields the book id that the next two calls need.
    const qint64 bookId = db.upsertSearchedBook(hit);
    db.setCurrentSource(bookId, hit.sourceId);
    db.addBookToShelf(bookId);
    return bookId;
}

QVariantMap demoBookArgs(PageWorld &world) { return {{"bookId", demoBook(world)}}; }

// Every object under root: its children and child items (a loader's item
// is only the latter), web views left closed.
QList<QObject *> everythingUnder(QObject *root)
{
    // Goes breadth first, so objects nearer to the root come earlier in the list; declared() and
    // stateOf() take the first match and so prefer the nearer one. The seen set is needed because
    // an item is often both a QObject child and a child item of the same parent, and would
    // otherwise be listed and expanded twice.
    QList<QObject *> out;
    QSet<QObject *> seen;
    QList<QObject *> todo{root};
    while (!todo.isEmpty()) {
        QObject *o = todo.takeFirst();
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        out << o;
        // The view itself is already in the list; what is inside it is not followed.
        if (o->inherits("QQuickWebEngineView"))
            continue;
        todo << o->children();
        if (auto *item = qobject_cast<QQuickItem *>(o))
            for (QQuickItem *child : item->childItems())
                todo << child;
    }
    return out;
}

// The first object of that QML type under the host page: a popup it
// declares, or a part of it (an item), visible ones first.
QObject *declared(const PageWorld::Opened &host, const QString &type)
{
    // The QML engine names the class of a type defined in a file after that file, plus "_QMLTYPE"
    // and a number. The prefix "LinePickerSheet_QMLTYPE" therefore matches
    // "LinePickerSheet_QMLTYPE_42" but not "MyLinePickerSheet_QMLTYPE_7".
    const QString prefix = type + QStringLiteral("_QMLTYPE");
    QObject *hidden = nullptr;
    for (QObject *o : everythingUnder(host.root))
        if (QString::fromLatin1(o->metaObject()->className()).startsWith(prefix)) {
            if (o->property("visible").toBool())
                return o;
            // A popup that is still closed is not visible, yet open() needs it to call its open
            // method, so the first hidden match is kept as the fallback.
            if (!hidden)
                hidden = o;
        }
    return hidden;
}

// The first object that inherits that C++ class under the host page.
QObject *stateOf(const PageWorld::Opened &host, const char *className)
{
    // The class name must be given with its namespaces, as the meta-object records it.
    for (QObject *o : everythingUnder(host.root))
        if (o->inherits(className))
            return o;
    return nullptr;
}

// Built once, at the first call, and shared by later worlds. Its functions therefore take the
// world as a parameter and must not capture one: the table outlives it.
const QHash<QString, Fixture> &fixtures()
{
    static const QHash<QString, Fixture> table = [] {
        QHash<QString, Fixture> t;
        // For arguments that do not depend on the world. Whatever holds the demo site's address
        // needs a function of its own, since that address is known only while a world runs.
        const auto fixed = [](QVariantMap args) { return [args](PageWorld &) { return args; }; };
        // account
        t["InviteesPage"] = {fixed({{"userName", "demo"}}), {}, {}};
        t["SharePosterPage"].args = [](PageWorld &w) {
            return QVariantMap{{"imageUrl", w.site().base() + "/share-poster/poster.png"},
                               {"link", w.site().base() + "/"}};
        };
        t["SharePosterPage"].leavesTextures = true; // the poster's texture
        t["MinePage"].leavesTextures = true;        // its controls open the share poster
        t["ExchangeSuccessDialog"].args = fixed({{"days", 7}, {"expiry", "2027-01-08"}});
        t["LotteryResultDialog"].args = fixed({{"days", 3}});
        // catalogue
        t["DiscoverPage"].args = fixed({{"standalone", true}});
        t["WelcomePage"].notCrawled = QStringLiteral(
            "shown at the first launch only, and it moves on by itself once it stored the public subscription: "
            "every crawl's start passes through it");
        // frame
        t["UpdateDialog"].args = fixed({{"title", "发现新版本"},
                                        {"content", "修复若干问题"},
                                        {"updateText", "立即更新"},
                                        {"secondText", "以后再说"},
                                        {"forced", false}});
        t["StandardDialog"].args = fixed({{"title", "提示"},
                                          {"message", "确定要清空吗？"},
                                          {"buttons", QStringList{"取消", "清空"}},
                                          {"styles", QStringList{"", "destructive"}}});
        t["InAppWebPage"].args = [](PageWorld &w) {
            return QVariantMap{{"url", w.site().base() + "/"}, {"title", "演示"}};
        };
        // novels
        t["LegalTextPage"].args = fixed({{"title", "用户协议"}, {"text", "第一条 本软件只是一款工具。\n\n第二条 请在合法范围内使用。"}});
        t["SearchFailedDialog"].args = fixed({{"title", "没有找到"},
                                              {"message", "没有书源找到这本书"},
                                              {"importPage", "qrc:/Yunjian/Novels/sources/BookSourceImportPage.qml"}});
        t["ShelfRemoveDialog"].args = fixed({{"title", "移出书架"}, {"message", "确定将《凡人修仙传》移出书架？"}});
        t["ChangeSourceSheet"].args = demoBookArgs;
        t["ChapterListPage"].args = [](PageWorld &w) {
            return QVariantMap{{"bookId", demoBook(w)}, {"currentChapterName", ""}};
        };
        t["ReaderPage"].args = demoBookArgs;
        t["ImportVerifyDialog"].args = [](PageWorld &w) {
            return QVariantMap{{"link", w.site().base() + "/novels/one-source.json"}, {"question", "导入这个书源？"}};
        };
        t["ImportProgressDialog"].show = [](PageWorld &w, const PageWorld::Opened &, QString *) {
            // The call hands back a coroutine and no route id, so the id is read from the top of
            // the navigator straight afterwards. The world keeps the task, so that its destructor
            // can wait for it to end.
            w.keep(novels::openImportProgress(w.site().base() + "/novels/one-source.json", false));
            return Navigator::instance().topId();
        };
        t["NovelWebBrowsePage"].args = [](PageWorld &w) {
            return QVariantMap{{"url", w.site().base() + "/novels/s.php?k=&p=1"}};
        };
        // A host without a show function: open() looks for the popup of that type declared in the
        // host page and opens it there.
        for (const char *popup : {"ChoiceListDialog", "ColorPickerDialog", "NumberWheelDialog"})
            t[popup].host = QStringLiteral("ReadingSettingsPage");
        t["LinePickerSheet"].host = QStringLiteral("VideoSearchPage");
        // parts of pages: the "我的" tab, a book's detail in the book search
        t["MinePage"].host = QStringLiteral("MainTabsPage");
        // The tab has no route of its own, so the host's route id is returned. open() then finds
        // the tab's item by its type, and isShowing() compares the host's id with the top of the
        // navigator.
        t["MinePage"].show = [](PageWorld &w, const PageWorld::Opened &host, QString *error) {
            // The announcement over the tabs goes first, as a person closes it.
            if (QQuickItem *ok = w.findItem(host.root, QStringLiteral("announcementOk")); ok && w.reaches(ok)) {
                w.tap(ok);
                w.settle();
            }
            QQuickItem *tab = w.findItem(host.root, QStringLiteral("tabItem4"));
            if (!tab) {
                *error = QStringLiteral("the main tabs show no tab 我的");
                return 0;
            }
            w.tap(tab);
            w.settle();
            return host.routeId;
        };
        t["BookDetailPage"].host = QStringLiteral("BookSearchPage");
        t["BookDetailPage"].show = [](PageWorld &w, const PageWorld::Opened &host, QString *error) {
            QObject *search = stateOf(host, "yj::novels::BookSearchState");
            if (!search) {
                *error = QStringLiteral("the book search has no state");
                return 0;
            }
            // The method is looked up by name and argument type, so the book id has to be passed
            // as the double that selectBook takes, not as a qint64.
            QMetaObject::invokeMethod(search, "selectBook", Q_ARG(double, double(demoBook(w))));
            w.settle();
            return host.routeId;
        };
        // playback
        t["HelpCenterDialog"].args = fixed({{"version", 2}});
        // sources
        t["SourceManagementPage"].args = fixed({{"firstRun", false}});
        t["AddApiSourceDialog"].args = fixed({{"firstRun", false}});
        t["AddSubscriptionDialog"].args = fixed({{"firstRun", false}});
        t["PublishResultDialog"].args = [](PageWorld &w) {
            return QVariantMap{{"msg", "发布成功"}, {"url", w.site().base() + "/dy/published/1.json"}};
        };
        return t;
    }();
    return table;
}

// A name without an entry gets a default Fixture: no arguments, no host, no show function, and
// nothing that keeps it out of the crawl.
Fixture fixtureOf(const QString &name) { return fixtures().value(name); }

} // namespace

QString PageCatalogue::notCrawled(const QString &name) { return fixtureOf(name).notCrawled; }

bool PageCatalogue::leavesTextures(const QString &name) { return fixtureOf(name).leavesTextures; }

QStringList PageCatalogue::fixtureNames()
{
    // A QHash has no stable key order, so the names are sorted to come out the same in each run.
    QStringList names = fixtures().keys();
    names.sort();
    return names;
}

namespace {

// Each dialog still open answered with nothing (it closes).
void answerOpenDialogs()
{
    auto &dialogs = DialogService::instance();
    // The isOpen() test passes over dialogs in the history that have been closed already.
    for (const auto &d : dialogs.history())
        if (dialogs.isOpen(d.id))
            dialogs.answer(d.id, QString());
}

// Every item under root (pre-order), web views left closed.
template <typename F>
void walk(QQuickItem *item, const F &visit)
{
    // A visit that returns false cuts off only the subtree below that item; the walk goes on with
    // its siblings. A caller that wants the first match therefore has to remember that it has one,
    // as findItem() does with its !found test.
    if (!item)
        return;
    if (!visit(item))
        return;
    if (item->inherits("QQuickWebEngineView"))
        return;
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        walk(child, visit);
}

} // namespace

// --- the catalogue ----------------------------------------------------------

QString PageEntry::id() const
{
    // Joins module and name, then turns whatever is not an ASCII letter, digit or underscore into
    // an underscore: "Novels" and "ReaderPage" give "Novels_ReaderPage".
    QString id = module + QLatin1Char('_') + name;
    id.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    return id;
}

// Keyed by file name without the extension, with the reason as the value. moduleFiles() leaves
// these out although their names end like those of pages and dialogs.
const QHash<QString, QString> &PageCatalogue::buildingBlocks()
{
    static const QHash<QString, QString> blocks{
        {QStringLiteral("RoutePage"), QStringLiteral("the base type of every routed page")},
        {QStringLiteral("FormDialog"), QStringLiteral("the frame of the source dialogs")},
    };
    return blocks;
}

QStringList PageCatalogue::moduleFiles()
{
    // Anchored at the end, so "ReaderPage.qml" is taken and "PageHeader.qml" is not.
    static const QRegularExpression shown(QStringLiteral("(Page|Dialog|Sheet)\\.qml$"));
    QStringList files;
    QDirIterator it(ModulesRoot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (shown.match(path).hasMatch() && !buildingBlocks().contains(QFileInfo(path).completeBaseName()))
            files << path;
    }
    files.sort();
    return files;
}

QList<PageEntry> PageCatalogue::entries()
{
    // Routes are keyed by the URL of their page. If two routes show the same file, the later one
    // in the table wins; a file without a route keeps an empty one, and openPage() then opens it
    // by its URL.
    QHash<QString, QString> routeOf;
    for (const RouteDefinition &r : AppRoutes::table())
        routeOf.insert(r.page.toString(), r.name);
    QList<PageEntry> list;
    for (const QString &path : moduleFiles()) {
        PageEntry e;
        e.file = urlOf(path);
        e.name = QFileInfo(path).completeBaseName();
        // Splitting ":/Yunjian/Novels/sources/A.qml" at the slashes gives ":", "Yunjian", "Novels"
        // and so on, so field 2, counted from 0, is the module.
        e.module = path.section(QLatin1Char('/'), 2, 2);
        e.route = routeOf.value(e.file);
        e.kind = fixtureOf(e.name).host.isEmpty() ? kindOfName(e.name) : EntryKind::Inside;
        list << e;
    }
    return list;
}

std::optional<PageEntry> PageCatalogue::find(const QString &name)
{
    // The list is built anew for each call. Should two modules have a file of the same name, the
    // first in path order is returned.
    for (const PageEntry &e : entries())
        if (e.name == name)
            return e;
    return std::nullopt;
}

// --- the world --------------------------------------------------------------

struct PageWorld::Parts {
    // Members are destroyed in reverse order, so the folders, declared first, outlast the
    // coroutines and the fakes below them.
    TempAppFolders folders;
    RecordingLinkOpener links;
    FakeVideoPlayerFactory players;
    // Dialogs opened through the dialog service wait for their answer here.
    std::vector<QCoro::Task<QString>> dialogs;
    std::vector<QCoro::Task<void>> running;
};

PageWorld::PageWorld(bool dark) : m_dark(dark), m_parts(std::make_unique<Parts>())
{
    m_parts->links.answer = true;
}

PageWorld::~PageWorld()
{
    // A page's late dialog (a usage tip a second after the page opened) is
    // answered as it comes, so that its coroutine ends before the process.
    QDeadlineTimer deadline(5000);
    // The loop ends after 1.5 s without an open dialog, and each dialog answered starts that count
    // again. One that comes up after 1 s keeps it going until about 2.5 s; the deadline caps the
    // whole at 5 s.
    QElapsedTimer quiet;
    quiet.start();
    while (!deadline.hasExpired() && quiet.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (std::any_of(DialogService::instance().history().cbegin(), DialogService::instance().history().cend(),
                        [](const auto &d) { return DialogService::instance().isOpen(d.id); })) {
            answerOpenDialogs();
            quiet.restart();
        }
    }
    // The root and its controllers go before the services they use.
    m_harness.reset();
    // Once more, for dialogs opened since the loop above: an unanswered one would leave its
    // coroutine suspended and make the wait below run to its limit.
    answerOpenDialogs();
    DialogService::instance().clearHistory();
    spinUntil([this] {
        const auto ready = [](const auto &t) { return t.isReady(); };
        return std::all_of(m_parts->dialogs.begin(), m_parts->dialogs.end(), ready)
               && std::all_of(m_parts->running.begin(), m_parts->running.end(), ready);
    }, 5000);
    // Dropped only after the wait, so that coroutines which could finish have done so, while the
    // services they use had not yet been reset.
    m_parts->dialogs.clear();
    m_parts->running.clear();
    StartupChain::instance().reset();
    Navigator::instance().reset();
    ControllerRegistry::instance().closeAll();
    // The demo site is still up here, so requests under way can get their replies. It is released
    // last, after everything that may talk to it.
    spinUntil([] { return HttpClientPool::instance().inFlight() == 0; }, 5000);
    // processEvents() can leave deleteLater() deletions pending when no event loop is running
    // around it, so they are carried out explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MessageChannelRegistry::instance().clear();
    ScreenMetrics::instance().setMainWindow(nullptr);
    ScreenMetrics::instance().setOverrideSize(std::nullopt);
    ThemeState::instance().setMode(ThemeState::Mode::System);
    SourcesFlag::instance().set(false);
    ConfigGlobals::instance().reset();
    FrameSettings::instance().resetToDefaults();
    m_parts.reset();
    m_site.reset();
}

// Returns an empty string on success, else the reason. The order matters: the settings file is
// written into the temporary folders and holds the site's address, so both must exist before it,
// and the settings must be loaded before the application is prepared.
QString PageWorld::start()
{
    if (!m_parts->folders.isValid())
        return QStringLiteral("no temporary home folder");
    m_site = std::make_unique<demo::DemoSite>(demo::DemoSite::contentRoots(QStringLiteral(YJ_DEMO_DIR)), 0);
    if (!m_site->isListening())
        return QStringLiteral("the demo site does not listen");
    if (QString error = loadDemoSettings(m_parts->folders, m_site->base(), LoopbackFake::closedPort()); !error.isEmpty())
        return error;
    // Set before the root loads, and equal to the size the window gets below, so that screen
    // metrics and window agree.
    ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
    // The theme a person chose and stored: the theme page re-applies it.
    await(JsonFileStore::write(QStringLiteral("theme_mode"), m_dark ? QStringLiteral("dark") : QStringLiteral("light")));
    await(prepareApp());
    // Set directly as well, after prepareApp(), so the world's theme holds whatever mode that step
    // left behind.
    ThemeState::instance().setMode(m_dark ? ThemeState::Mode::Dark : ThemeState::Mode::Light);
    // The first launch's pauses (the splash's) pass quickly; pages keep the
    // product's times.
    ScopedClockScale fastLaunch(0.05);
    // Loaded while fastLaunch is in force. The scale lasts until start() returns, by whichever
    // path, so pages opened later run at normal speed.
    m_harness = std::make_unique<QmlPageHarness>();
    if (!m_harness->loadRoot())
        return QStringLiteral("the application's root does not load");
    window()->resize(390, 844);
    // The first launch: the splash, the welcome page (which stores the demo's
    // public subscription), then the main tabs.
    if (!spinUntil([] { return Navigator::instance().currentRoute() == QLatin1String("/"); }))
        return QStringLiteral("the first launch never reaches the main tabs (route \"%1\")")
            .arg(Navigator::instance().currentRoute());
    // The route's name can be current before its page is there; itemOfRoute() waits for the
    // visible item and for the end of the transition.
    QQuickItem *tabs = itemOfRoute(Navigator::instance().topId());
    if (!tabs)
        return QStringLiteral("the main tabs never show");
    settle();
    // What every first launch asks of a person: the announcement's "我知道了".
    if (QQuickItem *ok = findItem(tabs, QStringLiteral("announcementOk")); ok && reaches(ok)) {
        tap(ok);
        settle();
    }
    return {};
}

// Null before start() has made the harness and once the destructor has released it, so callers
// have to test it.
QQuickWindow *PageWorld::window() const { return m_harness ? m_harness->window() : nullptr; }

// Takes the task over. The destructor waits up to 5 s for it to finish before dropping it.
void PageWorld::keep(QCoro::Task<void> &&task) { m_parts->running.push_back(std::move(task)); }

QList<QUrl> PageWorld::externalLinks() const { return m_parts->links.opened; }

bool PageWorld::backToBase(QString *error)
{
    answerOpenDialogs();
    // A press on the theme page's options changes the theme and stores it:
    // every entry opens in the world's own.
    await(JsonFileStore::write(QStringLiteral("theme_mode"), m_dark ? QStringLiteral("dark") : QStringLiteral("light")));
    ThemeState::instance().setMode(m_dark ? ThemeState::Mode::Dark : ThemeState::Mode::Light);
    auto &nav = Navigator::instance();
    // If the bottom of the stack is not the main tabs, the whole stack is replaced. Otherwise only
    // the entry right above them is named: with "/", A and B on the stack, A's id is passed, and
    // the wait below counts on B going as well.
    if (nav.stack().isEmpty() || nav.stack().first().name != QLatin1String("/"))
        nav.replaceAll(QStringLiteral("/"));
    else if (nav.depth() > 1)
        nav.remove(int(nav.stack().at(1).id));
    // Without video sources the main tabs' guard shows the welcome page,
    // which stores the public subscription again and moves on.
    spinUntil([&nav] { return nav.currentRoute() == QLatin1String("/"); });
    // Both are tested, because the route can be "/" while its page does not show.
    if (nav.currentRoute() != QLatin1String("/") || !itemOfRoute(nav.topId())) {
        if (error)
            *error = QStringLiteral("the main tabs do not show again (route \"%1\")").arg(nav.currentRoute());
        return false;
    }
    // Popups a page opened by itself (menus) go with a fresh page.
    settle();
    return true;
}

PageWorld::Opened PageWorld::openPage(const PageEntry &entry, const QVariantMap &args, QString *error)
{
    auto &nav = Navigator::instance();
    int id = 0;
    // The main tabs replace the stack and are not pushed, so that they do not lie on top of
    // themselves.
    if (entry.route == QLatin1String("/"))
        id = nav.replaceAll(entry.route, args);
    else if (!entry.route.isEmpty())
        id = nav.push(entry.route, args);
    else
        id = nav.pushPage(QUrl(entry.file), args);
    if (id <= 0) {
        if (error)
            *error = QStringLiteral("the navigator does not open %1").arg(entry.file);
        return {};
    }
    Opened o;
    o.routeId = id;
    // Null if the page does not show within the wait. The route id is filled in even then, so
    // callers judge success by the root.
    o.root = itemOfRoute(id);
    if (!o.root && error)
        *error = QStringLiteral("%1 does not show (route now \"%2\")").arg(entry.file, nav.currentRoute());
    return o;
}

PageWorld::Opened PageWorld::open(const PageEntry &entry, QString *error)
{
    if (!backToBase(error))
        return {};
    const Fixture fixture = fixtureOf(entry.name);
    // Computed after the return to the main tabs and not earlier, since some of these functions
    // act on the world: demoBook() stores sources and a book in the database.
    const QVariantMap args = fixture.args ? fixture.args(*this) : QVariantMap();
    Opened o;
    if (entry.kind == EntryKind::Page) {
        o = openPage(entry, args, error);
    } else {
        Opened host;
        if (!fixture.host.isEmpty()) {
            const auto hostEntry = PageCatalogue::find(fixture.host);
            if (!hostEntry) {
                if (error)
                    *error = QStringLiteral("no page %1 to show %2").arg(fixture.host, entry.name);
                return {};
            }
            // The host gets the arguments of its own fixture, but a host or show function of that
            // fixture is not followed: hosts do not nest.
            const Fixture hostFixture = fixtureOf(hostEntry->name);
            host = openPage(*hostEntry, hostFixture.args ? hostFixture.args(*this) : QVariantMap(), error);
            if (!host.root)
                return {};
            settle();
        }
        int id = 0;
        QString ignored;
        // A show function takes precedence over the entry's kind. It is always given a valid error
        // pointer, since it writes its reason without testing for null.
        if (fixture.show) {
            id = fixture.show(*this, host, error ? error : &ignored);
        } else if (entry.kind == EntryKind::Inside) {
            // Only a popup has to be opened. Another part of the host is expected to be visible
            // already, which is checked further down.
            if (QObject *popup = declared(host, entry.name); popup && popup->inherits("QQuickPopup")) {
                QMetaObject::invokeMethod(popup, "open");
                settle();
            }
            id = host.routeId;
        } else if (entry.kind == EntryKind::Dialog) {
            if (entry.name == QLatin1String("StandardDialog"))
                m_parts->dialogs.push_back(DialogService::instance().ask(args.value("title").toString(),
                                                                  args.value("message").toString(),
                                                                  args.value("buttons").toStringList(), true,
                                                                  args.value("styles").toStringList()));
            else
                m_parts->dialogs.push_back(DialogService::instance().open(QUrl(entry.file), args));
            // The dialog service returned a task, so the id comes from the navigator. This relies
            // on the dialog being on the stack when the call returns: a QCoro task starts at once
            // and runs up to its first suspension.
            id = Navigator::instance().topId();
        } else {
            id = BottomSheetService::instance().open(QUrl(entry.file), args);
        }
        if (id <= 0)
            return {};
        o.routeId = id;
        if (entry.kind == EntryKind::Inside) {
            // Searched again, because showing may have created the object or made another one
            // visible, and declared() prefers a visible one.
            QObject *shownThere = declared(host, entry.name);
            if (shownThere && shownThere->inherits("QQuickPopup")) {
                o.popup = shownThere;
                // A popup is not an item itself. The parent of its content item is the item in the
                // window that also carries its background and padding, so that one serves as the
                // root.
                if (auto *content = o.popup->property("contentItem").value<QQuickItem *>())
                    o.root = content->parentItem();
            } else {
                o.root = qobject_cast<QQuickItem *>(shownThere);
            }
            // An item that exists but is hidden counts as not opened.
            if (o.root && !o.root->isVisible())
                o.root = nullptr;
            if (!o.root && error)
                *error = QStringLiteral("%1 does not show on %2").arg(entry.name, fixture.host);
        } else {
            o.root = itemOfRoute(id);
            if (!o.root && error)
                *error = QStringLiteral("%1 does not show").arg(entry.file);
        }
    }
    if (o.root)
        settle();
    return o;
}

bool PageWorld::isShowing(const Opened &o) const
{
    if (!o.root || !o.root->isVisible() || !o.root->window())
        return false;
    // A page covered by a later route does not count as showing. For a popup the id is the host's
    // and stays on top after the popup closes, hence the separate test of its visibility below.
    if (Navigator::instance().topId() != o.routeId)
        return false;
    return !o.popup || o.popup->property("visible").toBool();
}

QQuickItem *PageWorld::itemOfRoute(int routeId)
{
    QQuickItem *found = nullptr;
    const auto search = [&] {
        // Cleared on each pass: the item seen in the pass before may have been destroyed since.
        found = nullptr;
        QQuickWindow *w = window();
        if (!w)
            return false;
        bool busy = false;
        walk(w->contentItem(), [&](QQuickItem *item) {
            if (item->inherits("QQuickStackView") && item->property("busy").toBool())
                busy = true;
            // The id alone is not enough, as a missing property also reads as 0 and other items
            // may carry a routeId. The item must declare routeArgs too.
            if (!found && item->property("routeId").toInt() == routeId && item->isVisible()
                && item->metaObject()->indexOfProperty("routeArgs") >= 0)
                found = item;
            return true;
        });
        return found && !busy;
    };
    spinUntil(search);
    return found;
}

bool PageWorld::declaresMenu(const Opened &opened) const
{
    if (!opened.root)
        return false;
    // A Menu is a popup and not an item, so walk() would miss it; everythingUnder() follows
    // QObject children as well.
    const QList<QObject *> all = everythingUnder(opened.popup ? opened.popup.data() : opened.root.data());
    return std::any_of(all.begin(), all.end(), [](QObject *o) { return o->inherits("QQuickMenu"); });
}

QQuickItem *PageWorld::findItem(QQuickItem *root, const QString &objectName) const
{
    QQuickItem *found = nullptr;
    walk(root, [&](QQuickItem *item) {
        if (!found && item->isVisible() && item->objectName() == objectName)
            found = item;
        return !found;
    });
    return found;
}

namespace {

bool isControl(QQuickItem *item)
{
    // For a mouse area its own enabled property decides, and nothing further is looked at.
    if (item->inherits("QQuickMouseArea"))
        return item->property("enabled").toBool();
    // No test of enabled here: controlsUnder() has already dropped disabled items.
    if (item->inherits("QQuickAbstractButton"))
        return true;
    // Tap handlers are not items either. They are found among the QObject children of the item
    // they serve.
    for (const QObject *child : item->children())
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool())
            return true;
    return false;
}

} // namespace

QList<QQuickItem *> PageWorld::controlsUnder(const QList<QQuickItem *> &roots) const
{
    QList<QQuickItem *> out;
    for (QQuickItem *root : roots)
        walk(root, [&](QQuickItem *item) {
            // Cuts off the whole subtree. An item that is merely off screen is left out below, but
            // its children are still visited, since they may lie on screen.
            if (!item->isVisible() || !item->isEnabled())
                return false;
            if (isControl(item) && onScreen(item))
                out << item;
            return true;
        });
    return out;
}

bool PageWorld::reaches(QQuickItem *control) const
{
    if (!control || !onScreen(control) || !window())
        return false;
    // Only the centre counts: a control partly covered is reached as long as its centre is free.
    // Something inside the control that takes the press there counts as the control.
    QQuickItem *top = topInputAt(window()->contentItem(), sceneCentre(control));
    return top && isDescendant(top, control);
}

QSet<QQuickItem *> PageWorld::overlaysShown() const
{
    QSet<QQuickItem *> shown;
    if (!window())
        return shown;
    // Qt Quick Controls puts the overlay directly under the window's content item, and open popups
    // with their dimming are its children. The pointers stay valid only as long as those popups
    // do.
    for (QQuickItem *layer : window()->contentItem()->childItems())
        if (layer->inherits("QQuickOverlay"))
            for (QQuickItem *child : layer->childItems())
                if (child->isVisible())
                    shown.insert(child);
    return shown;
}

// The click goes to the window at the item's centre, so whatever lies on top there receives it;
// reaches() tells beforehand whether that is the item. Reactions are not waited for: call settle()
// afterwards.
void PageWorld::tap(QQuickItem *item)
{
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, sceneCentre(item).toPoint());
}

void PageWorld::settle()
{
    // Queued reactions of the input first, then what they start.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto still = [this] {
        QQuickWindow *w = window();
        if (!w)
            return true;
        bool moving = false;
        walk(w->contentItem(), [&](QQuickItem *item) {
            // Hidden subtrees are passed over, so a transition in a page that does not show holds
            // nothing up.
            if (!item->isVisible())
                return false;
            if (item->inherits("QQuickStackView") && item->property("busy").toBool())
                moving = true;
            // The parent of a popup's item is the popup, whose opened property is true only while
            // neither its enter nor its exit transition runs. A popup on its way in or out thus
            // counts as moving.
            if (item->inherits("QQuickPopupItem") && item->parent() && !item->parent()->property("opened").toBool())
                moving = true;
            return !moving;
        });
        return !moving && HttpClientPool::instance().inFlight() == 0;
    };
    // A page that keeps loading (a slow demo page) is crawled while it loads.
    spinUntil(still, 3000);
}

} // namespace yj::test
