// The novel section's shell without its view: the section navigator's table,
// the tab rules (push and remove down to the same name), ids unique across
// navigators, and the novel links (settings first, the configuration's later,
// the settings' kept when it is unreachable).

#include "NovelPagesKit.h"
#include "RecordingLinkOpener.h"
#include "frame/config/RemoteConfigLoaders.h"
#include "frame/routes/AppRoutes.h"
#include "frame/tabs/MainTabsController.h"
#include "novels/pages/NovelSectionState.h"
#include "novels/pages/NovelSettingsState.h"
#include "platform/Controller.h"
#include "platform/controllers/ControllerRegistry.h"

#include <QFile>
#include <QSignalSpy>

using namespace yj;
using namespace yj::novels;
using namespace yj::test;

namespace {

QStringList names(const Navigator &n) { return n.stackNames(); }

} // namespace

TEST(NovelNavigatorTest, PushAndRemoveUntilTheSameName)
{
    // A navigator of the test's own, apart from Navigator::instance(), so the root's table and
    // stack stay out of these cases.
    Navigator nav(nullptr);
    for (const char *name : {"a", "b", "c"})
        nav.addRoute({QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/x.qml")), nullptr, RouteKind::Page});
    struct Case {
        QStringList before;
        const char *pushed;
        QStringList after;
        // An index into before, and so into ids, of the page that ends up right under the pushed
        // one.
        int keptIndex; // -1: none kept
    };
    // The third case tells the nearest match from the first one: with b, a, b, c the search from
    // the top stops at index 2 and only c goes, while stopping at index 0 would leave just b, b.
    const Case cases[] = {
        {{"a"}, "b", {"b"}, -1},                 // none of that name: all go
        {{"a", "b", "c"}, "b", {"a", "b", "b"}, 1}, // down to the nearest "b", which stays
        {{"b", "a", "b", "c"}, "b", {"b", "a", "b", "b"}, 2},
        {{"a"}, "a", {"a", "a"}, 0},
    };
    for (const Case &c : cases) {
        nav.reset();
        // The table is filled again after each reset, so no case relies on reset() keeping the
        // routes.
        for (const char *name : {"a", "b", "c"})
            nav.addRoute({QString::fromLatin1(name), QUrl(QStringLiteral("qrc:/x.qml")), nullptr, RouteKind::Page});
        // Runs parallel to before: ids[i] is the id of the page pushed for before[i], which lets
        // keptIndex name a page instance and not just a name.
        QList<int> ids;
        for (const QString &n : c.before)
            ids << nav.push(n);
        // Created after the preparing pushes, so it counts the signals of the call under test
        // alone. There must be exactly one, however many pages that call removes.
        QSignalSpy over(&nav, &Navigator::pushedOver);
        const int id = nav.pushAndRemoveUntilSameName(QString::fromLatin1(c.pushed));
        EXPECT_EQ(names(nav), c.after) << c.pushed;
        ASSERT_EQ(over.size(), 1);
        EXPECT_EQ(over[0][0].toInt(), id);
        // Argument 5 carries the id of the page left underneath, or 0 when everything went.
        // Pushing "b" over a, b, c must therefore report ids[1].
        EXPECT_EQ(over[0][5].toInt(), c.keptIndex < 0 ? 0 : ids[c.keptIndex]);
    }
    // A name without a route gives 0 in place of a page id.
    EXPECT_EQ(nav.pushAndRemoveUntilSameName(QStringLiteral("nope")), 0);
}

TEST(NovelNavigatorTest, RemovedInstancesCloseTheirScopesAndIdsAreUniqueAcrossNavigators)
{
    // The root navigator is shared by the whole process, so it is emptied here and again at the
    // end to keep these pages out of other tests.
    Navigator::instance().reset();
    Navigator::instance().addRoute({QStringLiteral("r"), QUrl(QStringLiteral("qrc:/r.qml")), nullptr, RouteKind::Page});
    Navigator section(nullptr);
    section.addRoute({QStringLiteral("s"), QUrl(QStringLiteral("qrc:/s.qml")), nullptr, RouteKind::Page});
    section.addRoute({QStringLiteral("t"), QUrl(QStringLiteral("qrc:/t.qml")), nullptr, RouteKind::Page});
    // The pushes alternate between the two navigators. A set drops duplicates, so if each
    // navigator counted its own ids the set would hold fewer than four. The ids have to differ
    // because a ControllerScope is built from a page id alone, with no navigator named.
    QSet<int> ids{Navigator::instance().push(QStringLiteral("r")), section.push(QStringLiteral("s")),
                  Navigator::instance().pushPage(QUrl(QStringLiteral("qrc:/p.qml"))), section.push(QStringLiteral("t"))};
    EXPECT_EQ(ids.size(), 4);
    // The bottom page, "s": its scope has to survive until that very page is removed.
    const int sId = section.stack().first().id;
    auto &registry = ControllerRegistry::instance();
    ASSERT_NE(registry.put(new Controller, ControllerScope(sId)), nullptr);
    const QString key = ControllerRegistry::keyOf(Controller::staticMetaObject);
    // The nearest "t" is already on top, so nothing is removed: s, t becomes s, t, t, and the
    // controller scoped to "s" has to stay.
    section.pushAndRemoveUntilSameName(QStringLiteral("t"));
    EXPECT_EQ(names(section), QStringList({"s", "t", "t"}));
    section.pushAndRemoveUntilSameName(QStringLiteral("r2")); // unknown: nothing changes
    EXPECT_TRUE(registry.contains(key));
    section.addRoute({QStringLiteral("u"), QUrl(QStringLiteral("qrc:/u.qml")), nullptr, RouteKind::Page});
    // No "u" is on the stack, so "s" and both "t" pages go, and the scope of "s" closes with them.
    section.pushAndRemoveUntilSameName(QStringLiteral("u"));
    EXPECT_EQ(names(section), QStringList{"u"});
    EXPECT_FALSE(registry.contains(key)) << "the removed page's controllers close";
    Navigator::instance().reset();
}

class NovelSectionStateTest : public NovelPagesFixture {};

TEST_F(NovelSectionStateTest, TabsFollowTheirRulesAndTheTableHasEveryRoute)
{
    NovelSectionState shell;
    Navigator &nav = *shell.navigator();
    // The pushes through NovelNavigation::instance() below name no shell, yet they must land in
    // this one's navigator.
    EXPECT_EQ(NovelSectionState::current(), &shell);
    QStringList table;
    for (const RouteDefinition &r : NovelSectionState::routeTable()) {
        table << r.name;
        // A page URL such as qrc:/x.qml has the path /x.qml; the colon in front makes it :/x.qml,
        // the form in which QFile looks up resources.
        EXPECT_TRUE(QFile::exists(QLatin1Char(':') + r.page.path())) << r.page.toString().toStdString();
        EXPECT_FALSE(Navigator::instance().hasRoute(r.name)) << "ids and names stay apart from the root's";
    }
    // Comparing whole lists fixes the order as well as the names, so a route added to the table
    // has to be added here at the same place.
    EXPECT_EQ(table, QStringList({"bookshelf", "source_list", "source_add", "explore", "settings", "book_add", "download",
                                  "store"}));
    shell.start();
    // A second start must not push another shelf.
    shell.start();
    EXPECT_EQ(names(nav), QStringList{"bookshelf"});
    const int firstShelf = nav.topId();

    // The search page above the shelf: tapping 书架 does nothing.
    NovelNavigation::instance().push(QStringLiteral("book_add"));
    shell.selectTab(NovelSectionState::ShelfTab);
    EXPECT_EQ(names(nav), QStringList({"bookshelf", "book_add"}));
    // 书源 leaves only the manager.
    QSignalSpy tabChanged(&shell, &NovelSectionState::currentTabChanged);
    shell.selectTab(NovelSectionState::SourcesTab);
    EXPECT_EQ(names(nav), QStringList{"source_list"});
    EXPECT_EQ(shell.currentTab(), NovelSectionState::SourcesTab);
    // A page that a tab page opens leaves the tab.
    NovelNavigation::instance().push(QStringLiteral("source_add"));
    // The current tab is not worked out from the top page: source_add is on top now, and the tab
    // is still the sources one.
    EXPECT_EQ(shell.currentTab(), NovelSectionState::SourcesTab);
    // 社区 replaces the section's pages; 书架 brings a fresh shelf.
    shell.selectTab(NovelSectionState::CommunityTab);
    EXPECT_EQ(names(nav), QStringList{"store"});
    shell.selectTab(NovelSectionState::SettingsTab);
    EXPECT_EQ(names(nav), QStringList{"settings"});
    shell.selectTab(NovelSectionState::ShelfTab);
    EXPECT_EQ(names(nav), QStringList{"bookshelf"});
    // The name alone could not tell a kept shelf from a new one; the differing id shows that the
    // page was pushed afresh.
    EXPECT_NE(nav.topId(), firstShelf);
    // Sources, community, settings and shelf make four changes. Opening source_add in between adds
    // none.
    EXPECT_EQ(tabChanged.size(), 4);
    // An index outside the tabs is ignored, so the shelf stays current.
    shell.selectTab(7); // no such tab
    EXPECT_EQ(shell.currentTab(), NovelSectionState::ShelfTab);
}

TEST_F(NovelSectionStateTest, NovelLinksStartFromTheSettingsAndTheConfigurationReplacesThem)
{
    RecordingLinkOpener opener;
    auto &globals = ConfigGlobals::instance();
    // Built-in: the deployment's settings.
    FrameSettings::instance().setValue(settings_keys::NovelFanGroupLink, QStringLiteral("https://group.example.com/built-in"));
    // Called after the setting is written, so the links it goes back to are taken with that value
    // in place.
    globals.reset();
    EXPECT_EQ(globals.novelLinks().fanGroupUrl, QStringLiteral("https://group.example.com/built-in"));
    EXPECT_EQ(globals.novelLinks().communityUrl, QStringLiteral("https://community.example.com/sources/"));
    EXPECT_FALSE(globals.novelLinks().recommendedSourcesUrl.isEmpty());

    // The configuration service unreachable: the built-in links stay.
    globals.setServiceBaseUrl(QStringLiteral("http://127.0.0.1:9/"));
    // The load has to finish even when the service cannot be reached, or this wait would not
    // succeed.
    await(loadNovelLinks());
    EXPECT_EQ(globals.novelLinks().fanGroupUrl, QStringLiteral("https://group.example.com/built-in"));
    NovelSettingsState settings;
    settings.openFanGroupLink();
    // The link may be opened only after the call has returned, so the event loop runs until the
    // recorder has it.
    EXPECT_TRUE(spinUntil([&] { return opener.opened.size() == 1; }));
    EXPECT_EQ(opener.opened.last(), QUrl(QStringLiteral("https://group.example.com/built-in")));

    // The fake configuration names its links: read at each use.
    globals.setServiceBaseUrl(site.url("/"));
    // Three of the keys are checked below: telegramurl becomes the fan group link, shequurl the
    // community link and tuijianyuanurl the recommended sources.
    site.route("/api.php", FakeResponse::text(R"({"telegramurl":"https://t.example.org/g","appstore":false,)"
                                              R"("shequurl":"https://c.example.org/","ysappurl":"",)"
                                              R"("tuijianyuanurl":"https://r.example.org/l.json"})"));
    await(loadNovelLinks());
    EXPECT_EQ(globals.novelLinks().communityUrl, QStringLiteral("https://c.example.org/"));
    EXPECT_EQ(globals.novelLinks().recommendedSourcesUrl, QStringLiteral("https://r.example.org/l.json"));
    // This is the same settings object that opened the built-in link, so a link copied when it was
    // constructed would show up here as the old address.
    settings.openFanGroupLink();
    EXPECT_TRUE(spinUntil([&] { return opener.opened.size() == 2; }));
    EXPECT_EQ(opener.opened.last(), QUrl(QStringLiteral("https://t.example.org/g")));
}

TEST_F(NovelSectionStateTest, SystemBackStepsBackInTheSectionWhileItsTabShows)
{
    // The main tabs page alone on the root (its first-run guard left out).
    Navigator &root = Navigator::instance();
    root.reset();
    root.addRoute({QString::fromLatin1(routes::MainTabs), QUrl(QStringLiteral("qrc:/Yunjian/Frame/tabs/MainTabsPage.qml")), {}});
    const int tabsId = root.push(QString::fromLatin1(routes::MainTabs));
    ASSERT_GT(tabsId, 0);
    // No QML is loaded in this test, so the controller is requested from the registry directly, in
    // the scope of the tabs page just pushed.
    auto *tabs = qobject_cast<MainTabsController *>(
        ControllerRegistry::instance().ensure(QStringLiteral("MainTabsController"), tabsId));
    ASSERT_NE(tabs, nullptr);
    // The section takes the system back only while its own tab is the selected one, as the last
    // step of this test shows.
    tabs->selectTab(MainTabsController::NovelTab);

    NovelSectionState shell;
    Navigator &nav = *shell.navigator();
    shell.start();
    NovelNavigation::instance().push(QStringLiteral("book_add"));
    NovelNavigation::instance().push(QStringLiteral("settings"));

    // The back enters at the root, but the section uses it up: settings goes first, then book_add
    // with the second one.
    root.goBack();
    EXPECT_EQ(names(nav), QStringList({"bookshelf", "book_add"}));
    root.goBack();
    EXPECT_EQ(names(nav), QStringList{"bookshelf"});
    // A lone shelf lets the back through to the root, which keeps its only page.
    root.goBack();
    EXPECT_EQ(names(nav), QStringList{"bookshelf"});
    EXPECT_EQ(root.depth(), 1);

    // Another main tab: the section's stack is left alone.
    NovelNavigation::instance().push(QStringLiteral("book_add"));
    // The search page pushed just before gives this check its meaning: over a lone shelf, the back
    // would leave the section's stack unchanged on either tab.
    tabs->selectTab(0);
    root.goBack();
    EXPECT_EQ(names(nav), QStringList({"bookshelf", "book_add"}));
}
