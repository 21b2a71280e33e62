#include "StartupTestSupport.h"

#include "frame/database/VideoSchema.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/tabs/MainTabsController.h"
#include "frame/theme/ThemeState.h"
#include "support/LeakCheckPause.h"
#include "support/QmlPageHarness.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>
#include <QWheelEvent>

using namespace yj;
using namespace yj::test;

namespace {

class MainTabsPageTest : public StartupFixture, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        insertRow(video_tables::ApiSources, {{"name", "源"}, {"searchurl", "http://127.0.0.1:9/api.php"}});
        await(VideoDatabase::computeHasSources());
        auto config = configJson();
        config["gonggao"] = {{"title", "使用须知"},
                             {"text", "<b>云笺</b>只是一款工具，内容均来自你添加的订阅。\n\n请在合法范围内使用，"
                                      "遇到问题可以在「我的」页面反馈。"},
                             {"open", true}};
        answers.insert("pingguo", FakeResponse::text(QByteArray::fromStdString(config.dump())));
    }
    void TearDown() override
    {
        ThemeState::instance().setMode(ThemeState::Mode::System);
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
        StartupFixture::TearDown();
    }
    QString shot(const QString &name) const
    {
        return harness.screenshot(QStringLiteral("%1-%2").arg(name).arg(GetParam().width()));
    }
    QmlPageHarness harness;
};

TEST_P(MainTabsPageTest, AnnouncementThenLightAndDarkTabs)
{
    ThemeState::instance().setSystemDarkOverride(false);
    ASSERT_TRUE(harness.loadRoot());
    harness.window()->resize(GetParam());
    ASSERT_TRUE(harness.waitFor("mainTabsPage"));
    // All five pages are built at once.
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(harness.find(QStringLiteral("tabPage%1").arg(i))->property("item").value<QObject *>(), nullptr) << i;
    // so "/" starts the home, discover and welfare loads without a visit to those tabs
    for (const char *type : {"HomeBannerController", "HomeController", "DiscoverController", "WelfareController"})
        EXPECT_TRUE(ControllerRegistry::instance().contains(type)) << type;
    EXPECT_TRUE(spinUntil([&] { return !fake.requestsTo("/web/").isEmpty(); }));
    EXPECT_TRUE(spinUntil([&] {
        for (const auto &r : fake.requestsTo("/api.php"))
            if (r.query("id") == "banner")
                return true;
        return false;
    }));

    ASSERT_TRUE(harness.waitFor("announcementCard"));
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(harness.find("announcementText")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_FALSE(shot("announcement").isEmpty());

    auto *tabs = ControllerRegistry::instance().find<MainTabsController>();
    ASSERT_NE(tabs, nullptr);
    tabs->setAnnouncementVisible(false);
    spinUntil([] { return false; }, 400);
    EXPECT_FALSE(shot("tabs-light").isEmpty());

    ThemeState::instance().setMode(ThemeState::Mode::Dark);
    tabs->selectTab(1);
    spinUntil([] { return false; }, 500);
    EXPECT_FALSE(shot("tabs-dark").isEmpty());

    // The bar's button starts above the bottom safe inset.
    ScreenMetrics::instance().setSafeArea(QMarginsF(0, 20, 0, 34));
    tabs->selectTab(MainTabsController::NovelTab);
    EXPECT_TRUE(spinUntil([&] {
        return qobject_cast<QQuickItem *>(harness.find("barButton"))->isVisible() &&
               !qobject_cast<QQuickItem *>(harness.find("bottomBar"))->isVisible();
    }));
    auto *button = qobject_cast<QQuickItem *>(harness.find("barButton"));
    EXPECT_DOUBLE_EQ(button->y(), button->parentItem()->height() - 34 - 12 - 52 - 76);
    ScreenMetrics::instance().setSafeArea({});
    spinUntil([] { return false; }, 400); // the page transition, for the screenshot
    EXPECT_FALSE(shot("tabs-novel-dark").isEmpty());
}

// The bar lies above the announcement's dimmed layer and stays usable; the
// selected label grows and turns semi-bold over a quarter second.
TEST_P(MainTabsPageTest, TheBarStaysUsableWhileTheAnnouncementShows)
{
    ASSERT_TRUE(harness.loadRoot());
    harness.window()->resize(GetParam());
    ASSERT_TRUE(harness.waitFor("announcementCard"));
    auto *tabs = ControllerRegistry::instance().find<MainTabsController>();
    ASSERT_NE(tabs, nullptr);
    spinUntil([] { return false; }, 400);
    auto *label = harness.findAs<QQuickItem>("tabLabel1");
    ASSERT_NE(label, nullptr);
    const QFont before = label->property("font").value<QFont>();
    EXPECT_EQ(before.weight(), QFont::Normal);
    EXPECT_DOUBLE_EQ(label->scale(), 1.0);

    clickItem(harness.window(), harness.find("tabItem1"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(tabs->announcementVisible()) << "the tap went to the bar, not to the dimmed layer";
    // the change starts where it was, then arrives
    EXPECT_LT(label->scale(), 1.05);
    EXPECT_TRUE(spinUntil([&] {
        return label->scale() == 1.05 && label->property("font").value<QFont>().weight() == QFont::DemiBold;
    }));
    shot("announcement-bar-usable");
}

// The announcement as a user meets it: a tap on the dimmed area around the
// card keeps it open; the close button and "我知道了" each close it.
TEST_P(MainTabsPageTest, TheAnnouncementClosesByItsButtonsNotByTheDimmedArea)
{
    ASSERT_TRUE(harness.loadRoot());
    harness.window()->resize(GetParam());
    ASSERT_TRUE(harness.waitFor("announcementCard"));
    auto *tabs = ControllerRegistry::instance().find<MainTabsController>();
    ASSERT_NE(tabs, nullptr);
    auto *card = harness.findAs<QQuickItem>("announcementCard");
    auto *barrier = harness.findAs<QQuickItem>("announcementBarrier");
    ASSERT_TRUE(card && barrier);
    const int depth = Navigator::instance().depth();
    // Above the card, over the home page's top bar and its search field.
    const QPointF above = barrier->mapToScene(QPointF(barrier->width() / 2, card->y() / 3));
    ASSERT_FALSE(card->contains(card->mapFromScene(above)));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, above.toPoint());
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(tabs->announcementVisible());
    EXPECT_EQ(Navigator::instance().depth(), depth) << "the tap went through the dimmed area";
    EXPECT_EQ(Navigator::instance().currentRoute(), "/");

    for (const char *button : {"announcementClose", "announcementOk"}) {
        tabs->setAnnouncementVisible(true);
        ASSERT_TRUE(harness.waitFor("announcementCard")) << button;
        spinUntil([] { return false; }, 400); // the card grows into place
        clickItem(harness.window(), harness.find(button));
        EXPECT_TRUE(spinUntil([&] { return !tabs->announcementVisible(); })) << button;
        EXPECT_FALSE(harness.findAs<QQuickItem>("announcementOverlay")->isVisible()) << button;
    }
}

// The home tab's ⋮ menu closes on Escape, and a tap outside it only closes it.
TEST_P(MainTabsPageTest, HomeMenuClosesOnEscapeAndKeepsTheOutsideTap)
{
    // The menu's item images leave their textures to no window (see LeakCheckPause.h).
    const test::LeakCheckPause menuTextures;
    ASSERT_TRUE(harness.loadRoot());
    harness.window()->resize(GetParam());
    ASSERT_TRUE(harness.waitFor("announcementCard"));
    ControllerRegistry::instance().find<MainTabsController>()->setAnnouncementVisible(false);
    spinUntil([] { return false; }, 300);
    harness.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(harness.window()));
    QObject *menu = harness.find("homeMenu");
    ASSERT_NE(menu, nullptr);

    clickItem(harness.window(), harness.find("homeMenuButton"));
    ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }, 5000))
        << menu->property("visible").toBool() << " " << harness.findAs<QQuickItem>("homeMenuButton")->isVisible() << " "
        << Navigator::instance().currentRoute().toStdString();
    const int depth = Navigator::instance().depth();
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); })) << "Escape closes the menu";
    EXPECT_EQ(Navigator::instance().depth(), depth);

    clickItem(harness.window(), harness.find("homeMenuButton"));
    ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }));
    clickItem(harness.window(), harness.find("homeSearchField"));
    EXPECT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); }));
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(Navigator::instance().currentRoute(), "/") << "the tap outside reached the search field beneath";
    EXPECT_EQ(Navigator::instance().depth(), depth);
}

// The welfare list belongs to the "/" route: a new "/" (as after the welcome
// page) loads it again instead of showing the old one.
TEST_P(MainTabsPageTest, ANewHomeRouteLoadsTheWelfareListAgain)
{
    ASSERT_TRUE(harness.loadRoot());
    harness.window()->resize(GetParam());
    ASSERT_TRUE(harness.waitFor("mainTabsPage"));
    QPointer<QObject> first = ControllerRegistry::instance().find("WelfareController");
    ASSERT_TRUE(first);
    ASSERT_TRUE(spinUntil([&] { return first && first->property("listState").toString() != "loading"; }));
    const qsizetype loads = fake.requestsTo("/web/").size();
    ASSERT_GE(loads, 1);
    Navigator::instance().replaceAll("/");
    QPointer<QObject> second;
    ASSERT_TRUE(spinUntil([&] {
        second = ControllerRegistry::instance().find("WelfareController");
        return second && second.data() != first.data();
    }));
    EXPECT_TRUE(spinUntil([&] { return fake.requestsTo("/web/").size() > loads; })) << "the list is fetched again";
}

// With a top safe-area inset, the bars of the home, discover and welfare
// tabs and the in-app web page grow by it and keep their content below it.
TEST_P(MainTabsPageTest, TopBarsKeepTheirContentBelowTheTopInset)
{
    const qreal inset = 40;
    ScreenMetrics::instance().setSafeArea(QMarginsF(0, inset, 0, 0));
    const auto cleanup = qScopeGuard([] { ScreenMetrics::instance().setSafeArea({}); });
    ASSERT_TRUE(harness.loadRoot());
    harness.window()->resize(GetParam());
    ASSERT_TRUE(harness.waitFor("mainTabsPage"));
    const struct {
        int tab;
        const char *bar;
        qreal height;
        const char *content;
    } cases[] = {{0, "homeTopBar", 60, "homeSearchField"},
                 {1, "discoverHeader", 60, "homeSearchSwitch"},
                 {3, "welfareHeader", 56, "welfareTitle"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bar);
        QObject *page = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            QObject *loader = harness.find(QStringLiteral("tabPage%1").arg(c.tab));
            page = loader ? loader->property("item").value<QObject *>() : nullptr;
            return page != nullptr;
        }));
        auto *bar = page->findChild<QQuickItem *>(c.bar);
        auto *content = page->findChild<QQuickItem *>(c.content);
        ASSERT_TRUE(bar && content);
        EXPECT_DOUBLE_EQ(bar->height(), c.height + inset);
        const QRectF box = content->mapRectToItem(bar, QRectF(0, 0, content->width(), content->height()));
        EXPECT_GE(box.top(), inset);
        EXPECT_LE(box.bottom(), bar->height());
    }
    shot("tabs-top-inset");

    QmlPageHarness web;
    ASSERT_TRUE(web.loadPage(QUrl("qrc:/Yunjian/Frame/web/InAppWebPage.qml"),
                             {{"routeArgs", QVariantMap{{"url", "http://127.0.0.1:9/x.html"}}}}, GetParam()));
    auto *header = web.findAs<QQuickItem>("webHeader");
    auto *title = web.findAs<QQuickItem>("webTitle");
    ASSERT_TRUE(header && title);
    EXPECT_DOUBLE_EQ(header->height(), 56 + inset);
    EXPECT_GE(title->mapRectToItem(header, QRectF(0, 0, title->width(), title->height())).top(), inset);
}

// The discover tab's end, its back-to-top button and the novel tab's grid
// button stay clear of what covers them; the welfare tab has no "<" to
// nowhere.
TEST_P(MainTabsPageTest, DISABLED_TabPagesClearTheBarAndTheGridButton)
{
    fake.route("/cms/api.php/provide/vod/", [](const RecordedRequest &r) {
        if (r.query("ac") == "list")
            return FakeResponse::text(R"({"class":[{"type_id":1,"type_name":"电影","type_pid":0}]})");
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (int i = 0; i < 15; ++i) // less than a page: the last one
            list.push_back({{"vod_id", i}, {"vod_name", "影片" + std::to_string(i + 1)}, {"vod_pic", ""}, {"vod_year", "2023"}});
        return FakeResponse::text(QByteArray::fromStdString(nlohmann::ordered_json{{"list", list}}.dump()));
    });
    store("search", QString(R"([[{"name":"演示源","searchurl":"%1?ac=detail&wd="}],[]])").arg(fake.url("/cms/api.php/provide/vod/")));
    ASSERT_TRUE(harness.loadRoot());
    harness.window()->resize(GetParam());
    ASSERT_TRUE(harness.waitFor("announcementCard"));
    auto *tabs = ControllerRegistry::instance().find<MainTabsController>();
    ASSERT_NE(tabs, nullptr);
    tabs->setAnnouncementVisible(false);
    spinUntil([] { return false; }, 300);
    QQuickWindow *w = harness.window();
    auto *bar = harness.findAs<QQuickItem>("bottomBar");
    ASSERT_TRUE(bar);
    const auto sceneRect = [](QQuickItem *i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };

    // 发现, scrolled to its end.
    clickItem(w, harness.find("tabItem1"));
    ASSERT_TRUE(harness.waitFor("discoverGrid"));
    auto *grid = harness.findAs<QQuickItem>("discoverGrid");
    ASSERT_TRUE(spinUntil([&] { return grid->property("count").toInt() == 15; }));
    spinUntil([] { return false; }, 300);
    QMetaObject::invokeMethod(grid, "positionViewAtEnd");
    ASSERT_TRUE(spinUntil([&] { return grid->property("atYEnd").toBool() && !grid->property("moving").toBool(); }));
    ASSERT_TRUE(harness.waitFor("backToTop"));
    spinUntil([] { return false; }, 300);
    const qreal barTop = sceneRect(bar).top();
    QQuickItem *lastYear = nullptr;
    qreal lastBottom = 0;
    for (QQuickItem *card : grid->property("contentItem").value<QQuickItem *>()->childItems()) {
        if (card->objectName() != "videoCard" || !card->isVisible())
            continue;
        auto *year = card->findChild<QQuickItem *>("videoYear");
        if (year && sceneRect(year).bottom() > lastBottom) {
            lastYear = year;
            lastBottom = sceneRect(year).bottom();
        }
    }
    ASSERT_TRUE(lastYear);
    EXPECT_LE(lastBottom, barTop) << "the last row's year behind the bar";
    EXPECT_LE(sceneRect(harness.findAs<QQuickItem>("backToTop")).bottom(), barTop);
    shot("discover-end-over-bar");

    // 福利: the root tab has nothing to go back to.
    clickItem(w, harness.find("tabItem3"));
    ASSERT_TRUE(harness.waitFor("welfareTitle"));
    EXPECT_FALSE(harness.findAs<QQuickItem>("welfareBackButton")->isVisible());

    // 小说 › 书源: the grid button starts clear of the list's bottom bar.
    clickItem(w, harness.find("tabItem2"));
    ASSERT_TRUE(harness.waitFor("barButton"));
    clickItem(w, harness.find("novelTab2"));
    ASSERT_TRUE(harness.waitFor("selectAllText"));
    spinUntil([] { return false; }, 400);
    const QRectF button = sceneRect(harness.findAs<QQuickItem>("barButton"));
    for (const char *name : {"selectAllCheck", "selectAllText", "invertSelection", "moreActions"}) {
        auto *control = harness.findAs<QQuickItem>(QString::fromLatin1(name));
        ASSERT_TRUE(control) << name;
        EXPECT_FALSE(sceneRect(control).intersects(button)) << name;
    }
    shot("novel-sources-grid-button");
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainTabsPageTest, ::testing::Values(QSize(390, 844), QSize(820, 1180)),
                         [](const auto &info) { return info.param.width() == 390 ? "phone" : "tablet"; });

} // namespace
