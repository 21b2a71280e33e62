#include "StartupTestSupport.h"

#include "frame/database/VideoSchema.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/tabs/MainTabsController.h"
#include "frame/theme/ThemeState.h"
#include "novels/database/NovelDatabase.h"
#include "novels/pages/NovelSectionState.h"
#include "support/LeakCheckPause.h"
#include "support/PointerStrokes.h"
#include "support/QmlPageHarness.h"
#include "support/ScreenItems.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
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

// Opens "/" with the announcement closed; the window is the test's size.
static bool openTabs(QmlPageHarness &harness, QSize size)
{
    if (!harness.loadRoot())
        return false;
    harness.window()->resize(size);
    if (!harness.waitFor("announcementCard"))
        return false;
    auto *tabs = ControllerRegistry::instance().find<MainTabsController>();
    if (!tabs)
        return false;
    tabs->setAnnouncementVisible(false);
    // the card gone, and the bar laid out across the window's width
    return spinUntil([&] {
        auto *card = harness.findAs<QQuickItem>("announcementCard");
        auto *bar = harness.findAs<QQuickItem>("bottomBar");
        return (!card || !card->isVisible()) && bar && sceneRect(bar).right() == size.width() - 20;
    });
}

// The discover tab scrolled to its end: its last row's year and the
// back-to-top button stay above the floating tab bar. The welfare tab, the
// root of its own, shows no "<" that leads nowhere.
TEST_P(MainTabsPageTest, DiscoverEndClearsTheTabBarAndWelfareHasNoDeadBack)
{
    fake.route("/cms/api.php/provide/vod/", [](const RecordedRequest &r) {
        if (r.query("ac") == "list")
            return FakeResponse::text(R"({"class":[{"type_id":1,"type_name":"电影","type_pid":0}]})");
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        // less than a page (the last one); names of two lines
        for (int i = 0; i < 19; ++i)
            list.push_back({{"vod_id", i}, {"vod_name", "影片" + std::to_string(i + 1) + " 的名字长到要分两行来显示"}, {"vod_pic", ""}, {"vod_year", "2023"}});
        return FakeResponse::text(QByteArray::fromStdString(nlohmann::ordered_json{{"list", list}}.dump()));
    });
    store("search", QString(R"([[{"name":"演示源","searchurl":"%1?ac=detail&wd="}],[]])").arg(fake.url("/cms/api.php/provide/vod/")));
    ASSERT_TRUE(openTabs(harness, GetParam()));
    QQuickWindow *w = harness.window();
    auto *bar = harness.findAs<QQuickItem>("bottomBar");
    ASSERT_TRUE(bar);

    clickItem(w, harness.find("tabItem1"));
    ASSERT_TRUE(harness.waitFor("discoverGrid"));
    auto *grid = harness.findAs<QQuickItem>("discoverGrid");
    const int count = 19;
    ASSERT_TRUE(spinUntil([&] { return grid->property("count").toInt() == count; }));
    // To the end, until the grid rests there with its last card made and the
    // category rows folded away (which makes the grid taller).
    const auto lastCard = [&]() -> QQuickItem * {
        QQuickItem *found = nullptr;
        for (QQuickItem *card : grid->property("contentItem").value<QQuickItem *>()->childItems())
            if (card->objectName() == "videoCard" && card->isVisible()
                && (!found || card->y() > found->y() || (card->y() == found->y() && card->x() > found->x())))
                found = card;
        return found;
    };
    ASSERT_TRUE(spinUntil([&] {
        if (grid->property("moving").toBool() || grid->property("flicking").toBool())
            return false;
        if (!grid->property("atYEnd").toBool()) {
            // the end of the content with its bottom margin
            grid->setProperty("contentY", grid->property("originY").toDouble() + grid->property("contentHeight").toDouble()
                                              + grid->property("bottomMargin").toDouble() - grid->height());
            return false;
        }
        QQuickItem *last = lastCard();
        return last && last->property("index").toInt() == count - 1
            && harness.findAs<QQuickItem>("backToTop")->isVisible()
            && harness.findAs<QQuickItem>("topCategoryChips")->parentItem()->height() == 0;
    }, 20000)) << "at end " << grid->property("atYEnd").toBool() << " moving " << grid->property("moving").toBool()
                << " last " << (lastCard() ? lastCard()->property("index").toInt() : -1) << " back "
                << harness.findAs<QQuickItem>("backToTop")->isVisible() << " rows "
                << harness.findAs<QQuickItem>("topCategoryChips")->parentItem()->height() << " contentY "
                << grid->property("contentY").toDouble() << " h " << grid->height() << " ch " << grid->property("contentHeight").toDouble();
    const qreal barTop = sceneRect(bar).top();
    auto *year = lastCard()->findChild<QQuickItem *>("videoYear");
    ASSERT_TRUE(year);
    EXPECT_EQ(year->property("text").toString(), "2023");
    EXPECT_LE(sceneRect(year).bottom(), barTop) << "the last row's year behind the bar";
    EXPECT_LE(sceneRect(harness.findAs<QQuickItem>("backToTop")).bottom(), barTop);
    shot("discover-end-over-bar");

    clickItem(w, harness.find("tabItem3"));
    ASSERT_TRUE(harness.waitFor("welfareTitle"));
    for (QQuickItem *control : harness.findAs<QQuickItem>("welfareHeader")->childItems())
        EXPECT_FALSE(control->isVisible() && control->inherits("QQuickAbstractButton")) << describeItem(control).toStdString();
    shot("welfare-root-tab");
}

// Runs the event loop until a timer of `ms` fires: every timer of the thread
// due before it (a tooltip's delay) has fired by then, however busy the
// machine.
static void passTimersDueWithin(int ms)
{
    bool due = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, [&due] { due = true; });
    ASSERT_TRUE(spinUntil([&] { return due; }));
}

// The novel tab's grid button starts clear of the section pages' controls:
// 全选 and its row on 书源, the bar of a book's detail. Put over them by a
// drag, it shows no tooltip of a button beneath it.
TEST_P(MainTabsPageTest, TheGridButtonStartsClearOfTheNovelPagesControls)
{
    {
        QSqlDatabase db = novels::NovelDatabase::instance().connection();
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("INSERT INTO book_sources (bookSourceName, bookSourceUrl, enabled) VALUES ('书源', '%1', 1)")
                                           .arg(fake.url("/book"))));
        ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO book (name, author, updatetime, lastReadPage) VALUES ('山河远方', '某人', 1700000000000, 1)"));
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("INSERT INTO book_comb_source (bookid, sourceid, bookurl, used) VALUES (1, 1, '%1', 1)")
                                           .arg(fake.url("/book/1"))));
    }
    ASSERT_TRUE(openTabs(harness, GetParam()));
    QQuickWindow *w = harness.window();
    QObject *stack = nullptr;
    const auto rests = [&] { return !stack->property("busy").toBool(); };

    clickItem(w, harness.find("tabItem2"));
    ASSERT_TRUE(harness.waitFor("barButton"));
    auto *button = harness.findAs<QQuickItem>("barButton");
    const auto expectClear = [&](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            auto *control = harness.findAs<QQuickItem>(QString::fromLatin1(name));
            ASSERT_TRUE(control) << name;
            EXPECT_FALSE(sceneRect(control).intersects(sceneRect(button))) << name;
        }
    };
    stack = harness.find("novelStack");
    ASSERT_TRUE(stack);

    // 书源: the select-all row at the bottom.
    clickItem(w, harness.find("novelTab2"));
    ASSERT_TRUE(harness.waitFor("selectAllText"));
    ASSERT_TRUE(spinUntil(rests));
    expectClear({"selectAllCheck", "selectAllText", "invertSelection", "moreActions"});
    shot("novel-sources-grid-button");

    // A book's detail over the search page: 同步, 加入书架, 开始阅读.
    novels::NovelNavigation::instance().push(QStringLiteral("book_add"));
    ASSERT_TRUE(harness.waitFor("bookSearchState"));
    QMetaObject::invokeMethod(harness.find("bookSearchState"), "selectBook", Q_ARG(double, 1));
    ASSERT_TRUE(harness.waitFor("shelfButtonText"));
    ASSERT_TRUE(spinUntil(rests));
    expectClear({"syncButton", "shelfButton", "shelfButtonText", "readButton"});
    shot("novel-detail-grid-button");

    // Dragged over 同步 and hovered by a mouse: the button's own, no "同步".
    auto *sync = harness.findAs<QQuickItem>("syncButton");
    mouseDrag(w, sceneCentre(button), sceneCentre(sync));
    ASSERT_TRUE(spinUntil([&] { return sceneRect(button).contains(sceneCentre(sync)); }));
    QTest::mouseMove(w, (sceneCentre(sync) + QPointF(1, 1)).toPoint());
    passTimersDueWithin(1200);
    EXPECT_EQ(shownToolTip(harness.engine()), QString());
    EXPECT_TRUE(button->isVisible()) << "a drag is no tap";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainTabsPageTest, ::testing::Values(QSize(390, 844), QSize(820, 1180)),
                         [](const auto &info) { return info.param.width() == 390 ? "phone" : "tablet"; });

} // namespace
