// The home, discover and history pages over loopback fakes: what they show,
// the error switch, the shared controllers and screenshots to look at.

#include "HomeFixture.h"
#include "catalogue/discover/DiscoverController.h"
#include "catalogue/home/HomeBannerController.h"
#include "catalogue/home/HomeController.h"
#include "catalogue/records/WatchRecordLists.h"
#include "frame/database/VideoTableAccess.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/time/Clock.h"
#include "frame/theme/ThemeState.h"
#include "platform/navigation/Navigator.h"
#include "support/PointerStrokes.h"
#include "support/QmlPageHarness.h"
#include "support/RowDismissal.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/device/ClipboardChannel.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/SnackBarService.h"

#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QQmlProperty>
#include <QGuiApplication>
#include <QSignalSpy>

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QTest>

using namespace yj;
using namespace yj::test;
using Json = nlohmann::ordered_json;

namespace {

// A finger pulls down 180 px from `start` in twelve moves, one a frame.
void pullDownWithAFinger(QQuickWindow *window, QPointF start)
{
    // 180 px in twelve moves makes 15 px a move, with x unchanged, so the stroke is purely
    // vertical.
    fingerDrag(window, start, start + QPointF(0, 180), 12);
}


// Serves a complete small home page from the loopback fake: two banners, nine shortcuts, six
// titles per hot list and one API source. The tests load a QML page under a route id, find the
// controllers it registered, wait until their data has arrived and then look at items by object
// name. A test that needs other data replaces a route before loading the page. At its end it
// closes the scope with the same route id, after quietCovers() where covers were asked for.
class HomePagesTest : public HomeFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the routes below build on its settings and on the service
        // address pointing at the fake. The navigator is shared by the whole process, so its stack
        // is reset before and after each test.
        HomeFixture::SetUp();
        Navigator::instance().reset();
        fake.route("/api.php", [this](const RecordedRequest &r) {
            // An empty array counts as a usable home list, so the hot lists are still loaded after
            // it. Replies such as "{}" would end the run there and the page would have no posters.
            if (r.query("id") == "home")
                return FakeResponse::text("[]");
            // One arg() call fills both "%1" marks with the same cover address. The nine shortcuts
            // are one more than the grid shows, which the tile count relies on.
            return FakeResponse::text(QString(R"({"banner":[{"vod_pic":"%1","vod_title":"春日来信","vod_type":1},{"vod_pic":"%1","vod_title":"第二张","vod_type":2,"vod_url":"http://x"}],)"
                                              R"("homeicon":[{"icontext":"福利"},{"icontext":"排行","iconurl":"http://r"},{"icontext":"片库"},{"icontext":"直播"},{"icontext":"短剧"},{"icontext":"动漫"},{"icontext":"综艺"},{"icontext":"纪录"},{"icontext":"第九"}]})")
                                          .arg(fake.url("/img.png"))
                                          .toUtf8());
        });
        // No cover is served: decoded covers stay in Qt Quick's pixmap cache
        // past the leak check; the posters show their failure look instead.
        fake.route("/img.png", FakeResponse::code(404));
        // The handler answers all four hot lists, telling them apart by the request's tag.
        fake.route("/j/search_subjects", [this](const RecordedRequest &r) { return hotListAnswer(r); });
        addApi("演示源", fake.url("/cms/api.php/provide/vod/?ac=detail&wd="));
    }
    void TearDown() override
    {
        // Screen size, dark mode and theme mode live in process-wide objects. Left overridden,
        // they would change the layout and colours of whatever test runs next.
        Navigator::instance().reset();
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
        ThemeState::instance().setMode(ThemeState::Mode::System);
        HomeFixture::TearDown();
    }
    // Six titles of the list's tag, with covers that are not served.
    FakeResponse hotListAnswer(const RecordedRequest &r)
    {
        // Titles are the tag followed by 1 to 6, so a list's origin can be read off its posters in
        // a screenshot.
        Json list = Json::array();
        for (int i = 0; i < 6; ++i)
            list.push_back({{"cover", fake.url("/img.png").toStdString()},
                            {"title", (r.query("tag") + QString::number(i + 1)).toStdString()}});
        return FakeResponse::json(QByteArray::fromStdString(Json{{"subjects", list}}.dump()));
    }
    // The condition is never true, so this runs the event loop for the full time. Animations,
    // replies and layout go on meanwhile, which a plain sleep would hold up.
    static void settle(int ms = 300) { spinUntil([] { return false; }, ms); }
    // Lets the covers in flight be refused and delivered before a page goes
    // (an image response still queued when its engine goes is never freed).
    void quietCovers()
    {
        // Starting from -1 forces at least one round. The loop ends when 300 ms pass without a new
        // cover request: with 12 requests at first and 18 after the wait it goes round again, and
        // stops once the count is still 18.
        for (qsizetype seen = -1; seen != fake.requestsTo("/img.png").size();) {
            seen = fake.requestsTo("/img.png").size();
            settle(300);
        }
    }
};

} // namespace

TEST_F(HomePagesTest, HomeShowsContentAndSwitchesToTheErrorOnlyOnHomeError)
{
    // "jishu" counts episodes from 0, so 0 is shown as "第1集" here and the 3 of the second record
    // as "第4集".
    ASSERT_TRUE(VideoTableAccess(QLatin1StringView("post")).insert(
        {{"name", "山海情"}, {"time", 1000}, {"jishu", 0}, {"detaillist", "1"}, {"detailurl", "d"}}));
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/HomePage.qml"), {{"routeId", 31}}));
    auto *banner = ControllerRegistry::instance().find<HomeBannerController>();
    auto *home = ControllerRegistry::instance().find<HomeController>();
    ASSERT_TRUE(banner && home);
    // Hot lists and shortcuts come from separate replies in no fixed order, so both have to be
    // complete before the page is judged.
    ASSERT_TRUE(spinUntil([&] { return home->hotList(HomeController::Varieties).size() == 6 && home->shortcuts().size() == 9; }));
    ASSERT_TRUE(harness.waitFor("continueCard"));
    EXPECT_EQ(harness.find("continueLabel")->property("text").toString(), "山海情 · 第1集");
    EXPECT_EQ(banner->continueArgs().size(), 8);
    // a web source's record (its episode list stored as text) opens with all 13 keys
    ASSERT_TRUE(VideoTableAccess(QLatin1StringView("post")).insert(
        {{"name", "长夜长歌"}, {"time", 2000}, {"jishu", 3}, {"detaillist", "[\"/p/1.html\"]"}, {"detailurl", "w"}}));
    // The record went straight into the table, so the controller has to be told to read it again.
    // Its time of 2000 beats the first one's 1000, which makes it the record to continue.
    await(banner->reloadRecentHistory());
    EXPECT_EQ(banner->continueArgs().size(), 13);
    EXPECT_EQ(harness.find("continueLabel")->property("text").toString(), "长夜长歌 · 第4集");
    int tiles = 0;
    // A lambda cannot name itself, hence the std::function for the recursion. It walks the visual
    // children from the window's root and counts the tiles really created, not the entries in the
    // model.
    std::function<void(QQuickItem *)> count = [&](QQuickItem *item) {
        if (item->objectName() == "shortcutTile")
            ++tiles;
        for (QQuickItem *child : item->childItems())
            count(child);
    };
    count(harness.window()->contentItem());
    EXPECT_EQ(tiles, 8); // nine shortcuts, eight tiles
    settle(600);
    harness.screenshot("home-light-390");

    // "homeerror" switches to the error view
    banner->raiseSourcesError();
    ASSERT_TRUE(harness.waitFor("homeErrorView"));
    EXPECT_EQ(harness.find("homeErrorText")->property("text").toString(), "订阅加载失败");
    settle();
    harness.screenshot("home-error-light-390");
    // "重试" clears the flags silently: the view stays until the banner
    // answers and publishes "homeerror"
    const auto bannerRequests = fake.requestsTo("/api.php").size();
    // The three checks after this depend on their order. The flag is already down when the call
    // returns, the error view is still there because no reply has been handled yet, and it goes
    // away when the new banner reply is published.
    banner->retryHome();
    EXPECT_FALSE(banner->homeFailed());
    EXPECT_TRUE(harness.find("homeErrorView"));
    ASSERT_TRUE(spinUntil([&] { return harness.find("homeErrorView") == nullptr; }));
    EXPECT_GT(fake.requestsTo("/api.php").size(), bannerRequests);
    quietCovers();
    ControllerRegistry::instance().closeScope(31);
}

// Two themes times three sizes give six pages, one after the other. Besides the pictures, the
// column count of the hot lists is checked for each size: 3, 5 and 6.
TEST_F(HomePagesTest, HomeScreenshotsAcrossSizesAndThemes)
{
    for (const bool dark : {false, true}) {
        ThemeState::instance().setSystemDarkOverride(dark);
        // the hot lists' columns: a phone, a wide screen upright and on its side
        for (const auto &[size, columns] : {std::pair{QSize(390, 844), 3}, std::pair{QSize(820, 1180), 5},
                                            std::pair{QSize(1180, 820), 6}}) {
            // The size is overridden before the page is loaded, so its first layout already uses
            // it, and the harness window is given the same size.
            ScreenMetrics::instance().setOverrideSize(QSizeF(size));
            QmlPageHarness harness;
            QObject *page = harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/HomePage.qml"), {{"routeId", 32}}, size);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->property("hotColumns").toInt(), columns) << size.width();
            auto *home = ControllerRegistry::instance().find<HomeController>();
            ASSERT_TRUE(spinUntil([&] { return home->hotList(HomeController::Varieties).size() == 6; }));
            settle(700);
            harness.screenshot(QStringLiteral("home-%1-%2x%3").arg(dark ? "dark" : "light").arg(size.width()).arg(size.height()));
            quietCovers();
            ControllerRegistry::instance().closeScope(32);
            // All passes use route id 32. The controllers of this pass have to be really gone
            // before the next page registers its own, and the deferred deletions are run here for
            // that.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(HomePagesTest, ARotationAsksForTheShortcutsAgainOneSecondLater)
{
    // no "homeicon" in the banner reply: every content build asks again
    fake.route("/api.php", [](const RecordedRequest &r) {
        return FakeResponse::text(r.query("id") == "home" ? "[]" : R"({"banner":[]})");
    });
    ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/HomePage.qml"), {{"routeId", 34}}));
    // Banner and home-list requests share one path and differ by their id. The comparison adds 1
    // for each banner request and 0 for the rest.
    auto banners = [this] {
        qsizetype n = 0;
        for (const auto &r : fake.requestsTo("/api.php"))
            n += r.query("id") == "banner";
        return n;
    };
    // twice at start, once more a second after the first build
    ASSERT_TRUE(spinUntil([&] { return banners() >= 3; })) << [&] {
        // This text is built when the assertion has failed, since the stream after a passing
        // assertion is not evaluated. It lists what was asked for instead.
        std::string t;
        for (const auto &r : fake.requests())
            t += r.target.toStdString() + " ";
        return t;
    }();
    // The short wait lets requests still on their way arrive, so that `before` holds all that
    // belong to the start.
    settle(300);
    const qsizetype before = banners();
    // Forgetting the earlier delays means that a 1000 found afterwards was asked for after the
    // rotation.
    Clock::clearRequested();
    // Swapping width and height stands for turning the device. The page builds its content again,
    // and as no shortcuts have come, that build asks for them once more.
    ScreenMetrics::instance().setOverrideSize(QSizeF(844, 390));
    ASSERT_TRUE(spinUntil([&] { return banners() > before; }));
    EXPECT_TRUE(Clock::requested().contains(1000));
    ControllerRegistry::instance().closeScope(34);
}

TEST_F(HomePagesTest, HomePlaceholdersWithoutNetwork)
{
    // This also drops the replies the fixture set up, so the error sink gets its answer back. The
    // portal now answers 500, which makes the connection probe fail.
    fake.clearRoutes();
    fake.route("POST", "/error.php", FakeResponse::text("ok"));
    fake.route("/portal", FakeResponse::code(500));
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/HomePage.qml"), {{"routeId", 33}}));
    ASSERT_TRUE(harness.waitFor("noBanner"));
    // no network: the box in the carousel's place and, once the probe has
    // failed, the error view with its message and "重试"
    ASSERT_TRUE(harness.waitFor("homeErrorView"));
    auto *banner = ControllerRegistry::instance().find<HomeBannerController>();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->homeFailed());
    // The error view has more than one message: a failed connection shows this one, while
    // raiseSourcesError() shows "订阅加载失败".
    EXPECT_EQ(harness.find("homeErrorText")->property("text").toString(), "网络连接失败");
    EXPECT_TRUE(harness.findAs<QQuickItem>("homeRetry")->isVisible());
    EXPECT_TRUE(harness.findAs<QQuickItem>("noBanner")->isVisible());
    EXPECT_FALSE(harness.findAs<QQuickItem>("bannerCarousel")->isVisible());
    settle(500);
    // The check comes after the wait, so content that appeared late over the error view would be
    // caught too.
    EXPECT_EQ(harness.find("homeContent"), nullptr) << "no hot lists over the error";
    harness.screenshot("home-placeholders-light-390");
    ControllerRegistry::instance().closeScope(33);
}


// The hot lists' cells, as laid out: 8 apart within a row; rows of posters
// 10 apart, rows of placeholders 8 apart.
TEST_F(HomePagesTest, HotListCellsAndRowsKeepTheirGaps)
{
    // The same section is measured twice, first with six placeholders and then with six posters.
    // The horizontal gap is 8 in both, the gap between rows is 8 and then 10.
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "posters" : "placeholders");
        if (!filled) // no answer for the hot lists: they stay empty
            fake.route("/j/search_subjects", FakeResponse::code(500));
        else
            fake.route("/j/search_subjects", [this](const RecordedRequest &r) { return hotListAnswer(r); });
        const int routeId = filled ? 37 : 36;
        QmlPageHarness harness;
        ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/HomePage.qml"), {{"routeId", routeId}}));
        auto *home = ControllerRegistry::instance().find<HomeController>();
        ASSERT_TRUE(home);
        // Filled lists can be waited for by their size. Lists that stay empty have no such sign,
        // so the test waits until the four requests have been made; a 500 does not stop the run.
        if (filled)
            ASSERT_TRUE(spinUntil([&] { return home->hotList(HomeController::Dramas).size() == 6; }));
        else
            ASSERT_TRUE(spinUntil([&] { return fake.requestsTo("/j/search_subjects").size() >= 4; }));
        ASSERT_TRUE(harness.waitFor(QStringLiteral("hotHeader_热播剧")));
        // the section's cells, laid out by the next polish
        QQuickItem *section = harness.findAs<QQuickItem>(QStringLiteral("hotHeader_热播剧"))->parentItem();
        QList<QQuickItem *> cells;
        ASSERT_TRUE(spinUntil([&] {
            // The list is collected anew on every poll, because cells may be replaced while the
            // page is still building and pointers from an earlier poll could point to deleted
            // items.
            cells.clear();
            for (QQuickItem *holder : section->childItems())
                for (QQuickItem *child : holder->childItems())
                    if (child->objectName() == "hotCard" && child->isVisible())
                        cells.append(child);
            // Child order need not be the order on screen. Sorted by y and then x, cells 0 to 2
            // are the first row and cell 3 begins the second.
            std::sort(cells.begin(), cells.end(), [](QQuickItem *a, QQuickItem *b) {
                return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
            });
            // Before the layout has run the cells all sit at the origin, so cell 3 having a y
            // above 0 shows that the positions can be trusted for measuring.
            return cells.size() == 6 && cells[3]->y() > 0;
        }));
        EXPECT_EQ(home->hotList(HomeController::Dramas).empty(), !filled);
        EXPECT_DOUBLE_EQ(cells[1]->x() - (cells[0]->x() + cells[0]->width()), 8);
        EXPECT_DOUBLE_EQ(cells[3]->x(), cells[0]->x()) << "three to a row on a phone";
        // The gap is the second row's top minus the first row's bottom. Cells 0 and 3 are compared
        // because they share the left column.
        EXPECT_DOUBLE_EQ(cells[3]->y() - (cells[0]->y() + cells[0]->height()), filled ? 10 : 8);
        // Placeholders ask for no covers, so there is nothing to wait for in the other pass.
        if (filled)
            quietCovers();
        ControllerRegistry::instance().closeScope(routeId);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
// A pull on the home list: its cue comes out from under the top bar into the
// gap above the carousel and stops 40 below the list's top edge, where
// "松开刷新" shows; letting go refreshes.
TEST_F(HomePagesTest, PullingTheHomeListShowsItsCueAboveTheContent)
{
    QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/HomePage.qml"), {{"routeId", 35}});
    ASSERT_TRUE(page);
    auto *banner = ControllerRegistry::instance().find<HomeBannerController>();
    // The pull is measured against the carousel, which is hidden while there are no banners, so
    // both banners have to be there first.
    ASSERT_TRUE(banner && spinUntil([&] { return banner->bannersVariant().size() == 2; }));
    auto *carousel = harness.findAs<QQuickItem>("bannerCarousel");
    auto *cue = harness.findAs<QQuickItem>("homePullCue");
    auto *list = harness.findAs<QQuickItem>("homeList");
    ASSERT_TRUE(carousel && cue && list);
    ASSERT_TRUE(spinUntil([&] { return carousel->isVisible(); }));
    // the carousel spans the whole width
    EXPECT_EQ(carousel->mapToScene({0, 0}).x(), 0.0);
    EXPECT_EQ(carousel->width(), harness.window()->width());
    settle(600);
    EXPECT_FALSE(cue->isVisible());

    const qreal barHeight = page->property("barHeight").toReal();
    // Cue and carousel have different parents, so their own y values cannot be compared. Both are
    // mapped to scene coordinates, in which the bar's height is measured from the top as well.
    const auto cueRect = [&] { return cue->mapRectToScene(QRectF(0, 0, cue->width(), cue->height())); };
    const auto contentTop = [&] { return carousel->mapToScene({0, 0}).y(); };
    const qsizetype bannerRequests = fake.requestsTo("/api.php").size();
    const QPointF start(195, 420);
    PointerStroke pull(harness.window(), start);
    bool seenPulling = false;
    for (int step = 1; step <= 16; ++step) {
        // Each position is counted from the start point, not from the previous move: step 1 is 15
        // px down and step 16 is 240 px. The pointer stays pressed until release(), so the cue can
        // be examined on the way.
        pull.moveTo(start + QPointF(0, 15 * step));
        // During the first small moves the cue may not be out yet. Skipping them is why
        // `seenPulling` exists: without it, a cue that never showed would pass the loop unchecked.
        if (!cue->isVisible())
            continue;
        seenPulling = true;
        // on every step: between the bar and the content, never over the content
        EXPECT_LE(cueRect().bottom(), contentTop() + 0.5) << "step " << step;
        // The cue may rise into place but not go beyond its resting line, 40 below the bar; the
        // half pixel absorbs fractional positions.
        EXPECT_LE(cueRect().top(), barHeight + 40 + 0.5) << "step " << step;
    }
    EXPECT_TRUE(seenPulling);
    EXPECT_EQ(cue->property("text").toString(), "松开刷新");
    // At the end of the pull the cue must rest exactly on that line, without tolerance: under a
    // bar 56 high its top would be at 96.
    EXPECT_EQ(cueRect().top(), barHeight + 40);
    harness.screenshot("home-pull-light-390");
    pull.release();
    // A larger count than before the pull shows that letting go really asked the service again.
    // The cue then hides by itself.
    EXPECT_TRUE(spinUntil([&] { return fake.requestsTo("/api.php").size() > bannerRequests; }));
    EXPECT_TRUE(spinUntil([&] { return !cue->isVisible(); }));
    quietCovers();
    ControllerRegistry::instance().closeScope(35);
}

TEST_F(HomePagesTest, DiscoverGridASecondPageSharesTheTabController)
{
    // Categories and videos come from the same path. A request with ac=list gets the three
    // categories, of which "动作片" is a child of type 1, and any other gets a page of 20 videos.
    fake.route("/cms/api.php/provide/vod/", [this](const RecordedRequest &r) {
        if (r.query("ac") == "list")
            return FakeResponse::text(R"({"class":[{"type_id":1,"type_name":"电影","type_pid":0},{"type_id":2,"type_name":"剧集","type_pid":0},{"type_id":6,"type_name":"动作片","type_pid":1}]})");
        Json list = Json::array();
        for (int i = 0; i < 20; ++i)
            list.push_back({{"vod_id", i}, {"vod_name", "影片" + std::to_string(i + 1)}, {"vod_pic", ""},
                            {"vod_remarks", "HD"}, {"vod_score", "8.1"}, {"vod_year", 2024}});
        return FakeResponse::text(QByteArray::fromStdString(Json{{"list", list}}.dump()));
    });
    // The stored pair of lists names the one API source the discover page works with; its web list
    // is empty.
    store("search", QString(R"([[{"name":"演示源","searchurl":"%1?ac=detail&wd="}],[]])").arg(fake.url("/cms/api.php/provide/vod/")));
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/DiscoverPage.qml"), {{"routeId", 41}}));
    auto *discover = ControllerRegistry::instance().find<DiscoverController>();
    ASSERT_TRUE(discover);
    ASSERT_TRUE(spinUntil([&] { return discover->videoList().count() == 20; }));
    settle(600);
    harness.screenshot("discover-grid-light-390");

    // a second discover page (查看更多) shares the tab's controller and,
    // when it closes, leaves it registered and working
    {
        // The inner block destroys the second harness before the checks that follow, so they see
        // the state after that page has completely gone.
        QmlPageHarness second;
        ASSERT_TRUE(second.loadPage(QUrl("qrc:/Yunjian/Catalogue/DiscoverPage.qml"), {{"routeId", 42}, {"routeArgs", QVariantMap{{"standalone", true}}}}));
        EXPECT_EQ(ControllerRegistry::instance().find<DiscoverController>(), discover);
        ControllerRegistry::instance().closeScope(42);
    }
    // If closing scope 42 had scheduled the shared controller for deletion, it would be carried
    // out here, before the lookup below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(ControllerRegistry::instance().find<DiscoverController>(), discover);
    discover->selectCategory("2");
    // The count was 20 before the category was chosen, so it says little by itself; the loading
    // flag has to be down as well.
    ASSERT_TRUE(spinUntil([&] { return !discover->isLoading() && discover->videoList().count() == 20; }));
    ControllerRegistry::instance().closeScope(41);
}

// One source whose category request fails at start leaves "暂无内容"; a
// pull over that empty column runs the refresh, its indicator shows until the
// refresh ends, and the categories and videos come.
TEST_F(HomePagesTest, APullOverTheEmptyDiscoverColumnBringsCategoriesAndVideos)
{
    // The handler reads this flag on each request, so setting it later turns the failing category
    // request into a good one without a new route.
    bool categoriesAnswer = false;
    fake.route("/cms/api.php/provide/vod/", [&categoriesAnswer](const RecordedRequest &r) {
        if (r.query("ac") == "list")
            return categoriesAnswer
                ? FakeResponse::text(R"({"class":[{"type_id":1,"type_name":"电影","type_pid":0},{"type_id":2,"type_name":"剧集","type_pid":0}]})")
                : FakeResponse::code(500);
        Json list = Json::array();
        for (int i = 0; i < 20; ++i)
            list.push_back({{"vod_id", i}, {"vod_name", "影片" + std::to_string(i + 1)}, {"vod_pic", ""}});
        return FakeResponse::text(QByteArray::fromStdString(Json{{"list", list}}.dump()));
    });
    store("search", QString(R"([[{"name":"演示源","searchurl":"%1?ac=detail&wd="}],[]])").arg(fake.url("/cms/api.php/provide/vod/")));
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/DiscoverPage.qml"), {{"routeId", 44}}));
    auto *discover = ControllerRegistry::instance().find<DiscoverController>();
    ASSERT_TRUE(discover);
    // Counts the category requests alone, since video requests go to the same path.
    const auto categoryRequests = [&] {
        qsizetype n = 0;
        for (const auto &r : fake.requestsTo("/cms/api.php/provide/vod/"))
            n += r.query("ac") == "list";
        return n;
    };
    // The category request has failed and loading has ended, so the empty column seen next is the
    // final state and not one in passing.
    ASSERT_TRUE(spinUntil([&] { return categoryRequests() == 1 && !discover->isLoading(); }));
    ASSERT_TRUE(harness.waitFor("discoverEmpty"));
    EXPECT_TRUE(discover->categories().empty());
    settle(400); // the category view's own reload came before the controller started: nothing more is asked
    EXPECT_EQ(categoryRequests(), 1);

    categoriesAnswer = true;
    auto *empty = harness.findAs<QQuickItem>("discoverEmpty");
    auto *indicator = harness.findAs<QQuickItem>("discoverRefreshIndicator");
    ASSERT_TRUE(empty && indicator);
    // The indicator must be hidden beforehand, or its being visible after the pull would prove
    // nothing.
    EXPECT_FALSE(indicator->isVisible());
    // a finger, as on a phone
    pullDownWithAFinger(harness.window(), empty->mapToScene(QPointF(empty->width() / 2, 0)));
    // Checked straight after the finger has lifted, without waiting: the refresh has to be running
    // by the time the stroke ends.
    EXPECT_TRUE(discover->refreshing());
    EXPECT_TRUE(indicator->isVisible());
    harness.screenshot("discover-pull-light-390");
    ASSERT_TRUE(spinUntil([&] { return !discover->refreshing(); }));
    EXPECT_TRUE(spinUntil([&] { return !indicator->isVisible(); })) << "gone once the column is back in place";
    // The refresh asks for the categories again and not just for the videos, so both are filled
    // after a start that left them empty.
    EXPECT_EQ(discover->categories().size(), 2u);
    EXPECT_EQ(discover->videoList().count(), 20);
    ASSERT_TRUE(harness.waitFor("discoverGrid"));
    EXPECT_TRUE(logs.contains("===== 下拉刷新完成 ====="));
    quietCovers();
    ControllerRegistry::instance().closeScope(44);
}

// On a full grid the same short pull refreshes as over the empty column.
TEST_F(HomePagesTest, APullOverTheFullDiscoverGridRefreshesAsOverTheEmptyColumn)
{
    fake.route("/cms/api.php/provide/vod/", [](const RecordedRequest &r) {
        if (r.query("ac") == "list")
            return FakeResponse::text(R"({"class":[{"type_id":1,"type_name":"电影","type_pid":0},{"type_id":2,"type_name":"剧集","type_pid":0}]})");
        Json list = Json::array();
        for (int i = 0; i < 20; ++i)
            list.push_back({{"vod_id", i}, {"vod_name", "影片" + std::to_string(i + 1)}, {"vod_pic", ""}});
        return FakeResponse::text(QByteArray::fromStdString(Json{{"list", list}}.dump()));
    });
    store("search", QString(R"([[{"name":"演示源","searchurl":"%1?ac=detail&wd="}],[]])").arg(fake.url("/cms/api.php/provide/vod/")));
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/DiscoverPage.qml"), {{"routeId", 45}}));
    auto *discover = ControllerRegistry::instance().find<DiscoverController>();
    // Waiting for the loading flag too keeps the refresh started by the pull apart from the first
    // load.
    ASSERT_TRUE(discover && spinUntil([&] { return discover->videoList().count() == 20 && !discover->isLoading(); }));
    ASSERT_TRUE(harness.waitFor("discoverGrid"));
    settle(400);
    // The pull starts 40 below the top of the grid, on the posters themselves, so the grid has to
    // hand the stroke on to the refresh instead of just taking it as a scroll or a tap.
    auto *grid = harness.findAs<QQuickItem>("discoverGrid");
    auto *indicator = harness.findAs<QQuickItem>("discoverRefreshIndicator");
    ASSERT_TRUE(grid && indicator);
    EXPECT_FALSE(indicator->isVisible());
    // a finger on the grid, as on a phone
    pullDownWithAFinger(harness.window(), grid->mapToScene(QPointF(grid->width() / 2, 40)));
    EXPECT_TRUE(discover->refreshing());
    EXPECT_TRUE(indicator->isVisible());
    // Refreshing ends before the indicator has gone, so the two are waited for one after the
    // other.
    ASSERT_TRUE(spinUntil([&] { return !discover->refreshing(); }));
    EXPECT_TRUE(logs.contains("===== 下拉刷新完成 ====="));
    EXPECT_TRUE(spinUntil([&] { return !indicator->isVisible(); }));
    quietCovers();
    ControllerRegistry::instance().closeScope(45);
}

TEST_F(HomePagesTest, DiscoverErrorView)
{
    // An empty stored text leaves the page without sources. The API row the fixture adds to the
    // source table does not prevent the error view, because the page goes by the stored lists.
    store("search", "");
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/DiscoverPage.qml"), {{"routeId", 43}}));
    ASSERT_TRUE(harness.waitFor("discoverErrorView"));
    settle();
    harness.screenshot("discover-error-light-390");
    ControllerRegistry::instance().closeScope(43);
}

namespace {

// The card of a record row and the gap to the card of the next row.
qreal gapBelowCard(const QmlPageHarness &harness, const QString &rowPrefix, int index)
{
    // Measures the row's content item rather than the row itself, in scene coordinates because
    // each row has its own. A missing row gives an empty rectangle at 0, so two missing rows yield
    // a gap of 0 and fail the expected 12.
    const auto card = [&](int i) {
        auto *row = harness.findAs<QQuickItem>(rowPrefix + QString::number(i));
        auto *item = row ? row->property("contentItem").value<QQuickItem *>() : nullptr;
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    // A card ending at 188 and a next one starting at 200 give 12; touching cards would give 0.
    return card(index + 1).top() - card(index).bottom();
}

} // namespace

TEST_F(HomePagesTest, HistoryRowsMenuAndEmptyState)
{
    // The channel registry outlives a single test, so the clipboard channel is registered when no
    // earlier test has done so.
    auto &channels = MessageChannelRegistry::instance();
    if (!channels.hasChannel("clipboard"))
        ClipboardChannel::registerWith(channels);
    // The four records differ in name, time and episode. Their times are 65000 apart, from 65000
    // to 260000.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(VideoTableAccess(QLatin1StringView("post")).insert(
            {{"name", "剧集 " + std::to_string(i + 1)}, {"laiyuan", "演示线路"}, {"imgurl", fake.url("/img.png").toStdString()},
             {"time", 65000 * (i + 1)}, {"jishu", i}, {"detaillist", "1"}}));
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/WatchHistoryPage.qml"), {{"routeId", 51}}));
    ASSERT_TRUE(harness.addOverlayRoutes());
    auto *history = ControllerRegistry::instance().find<WatchHistoryController>();
    ASSERT_TRUE(history && spinUntil([&] { return history->count() == 4; }));
    // Rows are numbered from 0, so row 3 is the last of the four and its presence means that the
    // whole list has been built.
    ASSERT_TRUE(harness.waitFor("historyRow3"));
    EXPECT_EQ(gapBelowCard(harness, "historyRow", 0), 12.0) << "the cards do not touch";
    EXPECT_EQ(gapBelowCard(harness, "historyRow", 2), 12.0);
    settle(500);
    harness.screenshot("history-rows-light-390");

    // the round button opens and closes the menu; its pills answer once shown
    QObject *menuButton = harness.find("historyMenuButton");
    const auto openMenu = [&] {
        // The button toggles, so a click on an open menu would close it. The helper then waits
        // until the export pill is enabled, because a click during the opening would be lost.
        if (!history->menuOpen())
            clickItem(harness.window(), menuButton);
        return history->menuOpen() && spinUntil([&] { return harness.findAs<QQuickItem>("menuExport")->isEnabled(); });
    };
    ASSERT_TRUE(openMenu());
    harness.screenshot("history-menu-light-390");
    clickItem(harness.window(), menuButton);
    EXPECT_FALSE(history->menuOpen());

    // "导出": the four records on the clipboard, and the menu closes
    ASSERT_TRUE(openMenu());
    clickItem(harness.window(), harness.find("menuExport"));
    // The toast marks the end of the export, which runs on after the click; the clipboard is read
    // after it has shown.
    ASSERT_TRUE(spinUntil([&] { return toasts().contains("已复制 4 条记录到剪切板"); })) << toasts().join(" | ").toStdString();
    EXPECT_EQ(Json::parse(QGuiApplication::clipboard()->text().toStdString()).size(), 4u);
    EXPECT_FALSE(history->menuOpen());

    // "导入": the dialog asks how; "合并导入" is the blue, bold one and
    // "取消" a plain button; "取消" changes nothing
    ASSERT_TRUE(openMenu());
    // The clipboard still holds the four records exported a moment ago, and the import works from
    // it. Running this step before the export would change what the dialog has to offer.
    clickItem(harness.window(), harness.find("menuImport"));
    // Buttons are numbered from 0, so button 2 is the third and last looked at here, "取消". Once it
    // exists the other labels can be read too.
    ASSERT_TRUE(harness.waitFor("dialogButton2"));
    EXPECT_FALSE(history->menuOpen());
    EXPECT_EQ(harness.find("dialogButton0")->property("text").toString(), "合并导入");
    EXPECT_TRUE(harness.find("dialogButtonLabel0")->property("font").value<QFont>().bold());
    EXPECT_EQ(harness.find("dialogButtonLabel0")->property("color").value<QColor>(), ThemeState::instance().accent());
    EXPECT_FALSE(harness.find("dialogButton2")->property("highlighted").toBool()) << "取消 is not the primary button";
    EXPECT_FALSE(harness.find("dialogButtonLabel2")->property("font").value<QFont>().bold());
    settle(300);
    harness.screenshot("history-import-options-light-390");
    ASSERT_TRUE(tapDialogButton(harness, "取消"));
    // The wait gives a wrongly started import time to change the history before the count is
    // taken.
    settle();
    EXPECT_EQ(history->count(), 4);

    // "清空": asks first, then empties the history
    ASSERT_TRUE(openMenu());
    clickItem(harness.window(), harness.find("menuClear"));
    ASSERT_TRUE(tapDialogButton(harness, "确认"));
    // The empty state appears after the deletion has gone through, so the toast and the table are
    // checked once it shows.
    ASSERT_TRUE(harness.waitFor("historyEmpty"));
    EXPECT_TRUE(toasts().contains("已清空所有记录"));
    EXPECT_TRUE(VideoTableAccess(QLatin1StringView("post")).loadAll().value_or(VideoTableAccess::Rows{}).empty());
    EXPECT_EQ(QQmlProperty::read(harness.find("emptyRecordsIcon"), "text").toString(), "◷");
    settle();
    harness.screenshot("history-empty-light-390");
    ControllerRegistry::instance().closeScope(51);
}

TEST_F(HomePagesTest, FavouritesRowsClearAndEmptyState)
{
    // Favourites live in the table "star", the watch history in "post"; the two pages share the
    // look of their rows but not their records.
    for (const char *name : {"甲", "乙", "丙"})
        ASSERT_TRUE(VideoTableAccess(QLatin1StringView("star")).insert({{"name", name}, {"laiyuan", "演示线路"}, {"time", 65000}}));
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/FavouritesPage.qml"), {{"routeId", 52}}));
    ASSERT_TRUE(harness.addOverlayRoutes());
    auto *favourites = ControllerRegistry::instance().find<FavouritesController>();
    ASSERT_TRUE(favourites && spinUntil([&] { return favourites->count() == 3; }));
    ASSERT_TRUE(harness.waitFor("favouriteRow2"));
    EXPECT_EQ(gapBelowCard(harness, "favouriteRow", 0), 12.0) << "the cards do not touch";

    // "清空": "取消" keeps them, "确认" clears without a toast
    ToastService::instance().clearHistory();
    clickItem(harness.window(), harness.find("favouritesClear"));
    ASSERT_TRUE(tapDialogButton(harness, "取消"));
    // Nothing should happen after "取消", and nothing can be waited for, so a fixed time passes
    // before the count is checked.
    settle();
    EXPECT_EQ(favourites->count(), 3);
    clickItem(harness.window(), harness.find("favouritesClear"));
    ASSERT_TRUE(tapDialogButton(harness, "确认"));
    ASSERT_TRUE(harness.waitFor("favouritesEmpty"));
    EXPECT_EQ(favourites->count(), 0);
    EXPECT_TRUE(VideoTableAccess(QLatin1StringView("star")).loadAll().value_or(VideoTableAccess::Rows{}).empty());
    // The history was cleared before the first click, so this covers both the cancelled and the
    // confirmed round. Clearing the watch history does show a toast, clearing the favourites does
    // not.
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
    // the favourites' own icon, not the history's clock
    EXPECT_EQ(QQmlProperty::read(harness.find("emptyRecordsIcon"), "text").toString(), "♥");
    settle();
    harness.screenshot("favourites-empty-light-390");
    ControllerRegistry::instance().closeScope(52);
}

// Both record pages go through the same two rounds. A cancelled delete must leave row, height and
// record unchanged, and a confirmed one must finish the slide, then the collapse, and then remove
// the record.
TEST_F(HomePagesTest, ConfirmedRecordDeleteSlidesOutThenCollapsesThenDeletes)
{
    const struct {
        const char *page;
        QLatin1StringView table;
        const char *rowPrefix;
    } pages[] = {
        {"qrc:/Yunjian/Catalogue/WatchHistoryPage.qml", QLatin1StringView("post"), "historyRow"},
        {"qrc:/Yunjian/Catalogue/FavouritesPage.qml", QLatin1StringView("star"), "favouriteRow"},
    };
    int routeId = 80;
    for (const auto &page : pages) {
        SCOPED_TRACE(page.rowPrefix);
        for (const char *name : {"甲", "乙", "丙"})
            ASSERT_TRUE(VideoTableAccess(page.table).insert({{"name", name}, {"laiyuan", "演示线路"}, {"time", 65000}}));
        // Reads the table itself, in the order of insertion, so the test can tell what is stored
        // from what the page shows at that moment.
        auto storedNames = [&] {
            QStringList out;
            for (const Json &row : VideoTableAccess(page.table).loadAll().value_or(VideoTableAccess::Rows{}))
                out << QString::fromStdString(row.value("name", std::string()));
            return out;
        };
        QmlPageHarness harness;
        ASSERT_TRUE(harness.loadPage(QUrl(page.page), {{"routeId", ++routeId}}));
        ASSERT_TRUE(harness.addOverlayRoutes());
        auto shown = [&] {
            QStringList out;
            // Rows are looked up by rising number until one is missing, so the result has the
            // order on screen and needs no row count.
            for (int i = 0; QObject *row = harness.find(QString::fromLatin1(page.rowPrefix) + QString::number(i)); ++i)
                out << row->property("name").toString();
            return out;
        };
        // The three records have the same time, and the page shows them in reverse order of
        // insertion. That puts "乙" at row 1 and gives it a neighbour on both sides.
        ASSERT_TRUE(spinUntil([&] { return shown() == QStringList({"丙", "乙", "甲"}); })) << shown().join(" ").toStdString();
        // The row is destroyed when its record goes. A QPointer turns null at that moment, whereas
        // a bare pointer would be left dangling.
        QPointer<QQuickItem> row = harness.findAs<QQuickItem>(QString::fromLatin1(page.rowPrefix) + "1");
        ASSERT_TRUE(row);
        const qreal height = row->height();

        // "取消": the row slides back and stays, and so does its record.
        swipeRowAway(harness.window(), row);
        ASSERT_TRUE(tapDialogButton(harness, "取消"));
        ASSERT_TRUE(spinUntil([&] {
            // Position 0 alone is not enough: the swipe must also have dropped its completed
            // state, or the row would still count as swiped away.
            const QObject *swipe = row->property("swipe").value<QObject *>();
            return swipe->property("position").toReal() == 0.0 && !swipe->property("complete").toBool();
        }));
        settle();
        EXPECT_EQ(storedNames(), QStringList({"甲", "乙", "丙"}));
        EXPECT_EQ(shown(), QStringList({"丙", "乙", "甲"}));
        EXPECT_EQ(row->height(), height);

        // "删除": slide out, collapse, and only then the record goes.
        ToastService::instance().clearHistory();
        // Set up before the swipe so that it does not miss the start of the collapse. The function
        // passed in lets it look up, at that very moment, whether "乙" is still in the table.
        RowDismissalWatch watch(row, [&] { return storedNames().contains("乙"); });
        swipeRowAway(harness.window(), row);
        ASSERT_TRUE(tapDialogButton(harness, "删除"));
        // The collapse is short and may be over between two polls, so a row already dismissed ends
        // the wait as well.
        ASSERT_TRUE(spinUntil([&] { return watch.collapseStarted() || watch.dismissed(); }));
        harness.screenshot(QStringLiteral("%1-deleting").arg(page.rowPrefix));
        ASSERT_TRUE(spinUntil([&] { return shown() == QStringList({"丙", "甲"}); })) << shown().join(" ").toStdString();
        EXPECT_EQ(storedNames(), QStringList({"甲", "丙"}));
        EXPECT_TRUE(toasts().contains("删除成功"));
        // The row leaves to the left, so its offset is negative: a row 366 wide must have reached
        // -366 or beyond before its height begins to shrink.
        EXPECT_LE(watch.offsetAtCollapse(), -watch.width()) << "the slide ends before the collapse";
        EXPECT_TRUE(watch.storedAtCollapse()) << "nothing deleted while the row is still leaving";
        EXPECT_TRUE(watch.dismissed());
        EXPECT_EQ(watch.heightWhenDismissed(), 0.0);
        EXPECT_TRUE(watch.swipeClosedWhenDismissed()) << "never destroyed while swiped open";
        settle();
        ControllerRegistry::instance().closeScope(routeId);
        // Runs the waiting deletions while this pass is ending, so the next page starts without
        // rows or controllers of this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

// One row of the screenshot matrix: the window size and whether the system counts as dark.
struct ShotScreen {
    QSize size;
    bool dark;
};
// Three sizes, each light and dark, make six passes for each test that walks this table.
const ShotScreen ShotScreens[] = {{{390, 844}, false},  {{390, 844}, true},  {{820, 1180}, false},
                                  {{820, 1180}, true},  {{1180, 820}, false}, {{1180, 820}, true}};

QString shotName(const QString &what, const ShotScreen &screen)
{
    // For "discover-grid" on the dark 820 by 1180 screen this gives "discover-grid-dark-820x1180".
    // Size and theme are part of the name so that the passes do not overwrite each other's
    // pictures.
    return QStringLiteral("%1-%2-%3x%4").arg(what, screen.dark ? "dark" : "light").arg(screen.size.width()).arg(screen.size.height());
}

// Each page on a phone, a tablet upright and a tablet on its side, light and
// dark, for the eye: the set of screenshots the pages are judged by.
class PageShotsTest : public HomePagesTest {
protected:
    void SetUp() override
    {
        HomePagesTest::SetUp();
        auto &channels = MessageChannelRegistry::instance();
        // The import reads the clipboard through this channel. It may already be there from an
        // earlier test in the same process, so it is registered when missing.
        if (!channels.hasChannel("clipboard"))
            ClipboardChannel::registerWith(channels);
    }
    void TearDown() override
    {
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        HomePagesTest::TearDown();
    }
    void useScreen(const ShotScreen &screen)
    {
        // Has to be called before the page is loaded, so that the page is built for this size and
        // theme from the start.
        ScreenMetrics::instance().setOverrideSize(QSizeF(screen.size));
        ThemeState::instance().setSystemDarkOverride(screen.dark);
    }
    void closePage(int routeId)
    {
        // The order matters: covers in flight are finished while the page's engine still exists,
        // then the scope is closed, then the deletions that causes are carried out. Call it while
        // the harness is still in scope.
        quietCovers();
        ControllerRegistry::instance().closeScope(routeId);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(PageShotsTest, DiscoverGridAndErrorView)
{
    fake.route("/cms/api.php/provide/vod/", [](const RecordedRequest &r) {
        if (r.query("ac") == "list")
            return FakeResponse::text(R"({"class":[{"type_id":1,"type_name":"电影","type_pid":0},{"type_id":2,"type_name":"剧集","type_pid":0},{"type_id":3,"type_name":"综艺","type_pid":0},{"type_id":4,"type_name":"动漫","type_pid":0},{"type_id":6,"type_name":"动作片","type_pid":1},{"type_id":7,"type_name":"喜剧片","type_pid":1}]})");
        Json list = Json::array();
        for (int i = 0; i < 20; ++i)
            list.push_back({{"vod_id", i}, {"vod_name", "山河远方 第" + std::to_string(i + 1) + "部"}, {"vod_pic", ""},
                            {"vod_remarks", i % 3 ? "HD" : "更新至12集"}, {"vod_score", "8.1"}, {"vod_year", 2024}});
        return FakeResponse::text(QByteArray::fromStdString(Json{{"list", list}}.dump()));
    });
    // Raised before each page and used for two pages per screen, so the twelve pages get the ids
    // 601 to 612 and no scope is shared.
    int routeId = 600;
    for (const ShotScreen &screen : ShotScreens) {
        SCOPED_TRACE(shotName("discover", screen).toStdString());
        useScreen(screen);
        // Stored again in every pass, because the second half of the pass before has emptied it
        // for the error view.
        store("search", QString(R"([[{"name":"演示源","searchurl":"%1?ac=detail&wd="},{"name":"备用源","searchurl":"%1?ac=detail&wd=&b=1"}],[]])")
                            .arg(fake.url("/cms/api.php/provide/vod/")));
        {
            QmlPageHarness harness;
            ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/DiscoverPage.qml"), {{"routeId", ++routeId}}, screen.size));
            auto *discover = ControllerRegistry::instance().find<DiscoverController>();
            ASSERT_TRUE(discover && spinUntil([&] { return discover->videoList().count() == 20; }));
            settle(600);
            // An empty result from screenshot() fails the test, so a picture that could not be
            // taken does not go unnoticed.
            EXPECT_FALSE(harness.screenshot(shotName("discover-grid", screen)).isEmpty());
            auto *grid = harness.findAs<QQuickItem>("discoverGrid");
            ASSERT_TRUE(grid);
            EXPECT_TRUE(grid->isVisible());
            EXPECT_GT(grid->property("count").toInt(), 0);
            // On this page the error view exists all the time and is hidden while the grid shows,
            // so its visibility is tested and not its presence.
            EXPECT_FALSE(harness.findAs<QQuickItem>("discoverErrorView")->isVisible());
            closePage(routeId);
        }
        // Taking the sources away is what brings up the error view on the next page. It is done
        // after the first page has closed, so that page is not affected.
        store("search", "");
        {
            QmlPageHarness harness;
            ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/DiscoverPage.qml"), {{"routeId", ++routeId}}, screen.size));
            ASSERT_TRUE(harness.waitFor("discoverErrorView"));
            settle();
            EXPECT_FALSE(harness.screenshot(shotName("discover-error", screen)).isEmpty());
            EXPECT_TRUE(harness.findAs<QQuickItem>("discoverRetry")->isVisible());
            closePage(routeId);
        }
    }
}

TEST_F(PageShotsTest, HistoryAndFavouritesRowsMenuImportAndEmpty)
{
    int routeId = 700;
    for (const ShotScreen &screen : ShotScreens) {
        SCOPED_TRACE(shotName("history", screen).toStdString());
        useScreen(screen);
        // Each pass ends with both tables emptied, so five records per table are put in at its
        // start and the counts of exactly 5 hold on every screen.
        for (const auto table : {QLatin1StringView("post"), QLatin1StringView("star")})
            for (int i = 0; i < 5; ++i)
                ASSERT_TRUE(VideoTableAccess(table).insert(
                    {{"name", "山海情 " + std::to_string(i + 1)}, {"laiyuan", "演示线路"}, {"imgurl", fake.url("/img.png").toStdString()},
                     {"time", 65000 * (i + 1)}, {"jishu", i}, {"detaillist", "1"}, {"detailurl", "d"}}));
        {
            QmlPageHarness harness;
            ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/WatchHistoryPage.qml"), {{"routeId", ++routeId}}, screen.size));
            ASSERT_TRUE(harness.addOverlayRoutes());
            auto *history = ControllerRegistry::instance().find<WatchHistoryController>();
            ASSERT_TRUE(history && spinUntil([&] { return history->count() == 5; }));
            settle(500);
            EXPECT_FALSE(harness.screenshot(shotName("history-rows", screen)).isEmpty());
            // The menu is opened through the controller instead of by a click, as the pictures
            // need the state and not the gesture.
            history->setMenuOpen(true);
            settle(400);
            EXPECT_FALSE(harness.screenshot(shotName("history-menu", screen)).isEmpty());

            // The import looks for a JSON array of records on the clipboard; this one entry is
            // enough for it to open its dialog.
            QGuiApplication::clipboard()->setText(R"([{"name":"长夜长歌","time":1000,"jishu":2}])");
            // Connected before the import starts, because the first argument of the signal is the
            // dialog's id and that is needed to dismiss the dialog below.
            QSignalSpy opened(&DialogService::instance(), &DialogService::opened);
            history->importWatchRecords();
            ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); })) << toasts().join(" | ").toStdString();
            ASSERT_TRUE(harness.waitFor("dialogRoute"));
            settle(400);
            EXPECT_FALSE(harness.screenshot(shotName("history-import-dialog", screen)).isEmpty());
            // Dismissing by id closes the dialog without choosing one of its buttons.
            DialogService::instance().dismiss(opened.first().first().toInt());

            // Clears the table without the confirmation dialog. The page follows by itself, in
            // contrast to the favourites below, which are told to reload.
            ASSERT_TRUE(await(clearWatchRecordRows()));
            ASSERT_TRUE(harness.waitFor("historyEmpty"));
            settle();
            EXPECT_FALSE(harness.screenshot(shotName("history-empty", screen)).isEmpty());
            closePage(routeId);
        }
        {
            QmlPageHarness harness;
            ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Catalogue/FavouritesPage.qml"), {{"routeId", ++routeId}}, screen.size));
            auto *favourites = ControllerRegistry::instance().find<FavouritesController>();
            ASSERT_TRUE(favourites && spinUntil([&] { return favourites->count() == 5; }));
            settle(500);
            EXPECT_FALSE(harness.screenshot(shotName("favourites-rows", screen)).isEmpty());
            // All five favourites were inserted with "detaillist" set to "1", so this condition
            // removes every one of them. The controller does not learn of a direct change to the
            // table, hence the reload after it.
            ASSERT_TRUE(VideoTableAccess(QLatin1StringView("star")).deleteWhere(QLatin1StringView("detaillist"), "1"));
            await(favourites->reloadFavourites());
            ASSERT_TRUE(spinUntil([&] { return favourites->count() == 0; }));
            settle();
            EXPECT_FALSE(harness.screenshot(shotName("favourites-empty", screen)).isEmpty());
            closePage(routeId);
        }
    }
}

TEST_F(HomePagesTest, TheRecordPagesBackClosesThePageWhileASnackBarShows)
{
    // A snack bar (a delete's, an import's) still shows: one tap on the
    // title bar's back closes the page, and the snack bar stays for its time.
    const struct {
        const char *page;
        const char *back;
    } pages[] = {
        {"qrc:/Yunjian/Catalogue/WatchHistoryPage.qml", "historyBackButton"},
        {"qrc:/Yunjian/Catalogue/FavouritesPage.qml", "favouritesBackButton"},
    };
    int routeId = 900;
    for (const auto &c : pages) {
        SCOPED_TRACE(c.page);
        auto &navigator = Navigator::instance();
        // The depth is noted first and the checks are relative to it. Two pages are pushed, so one
        // step back must leave depth + 1; a tap that merely closed the snack bar would leave depth
        // + 2.
        const int depth = navigator.depth();
        ASSERT_GE(navigator.pushPage(QUrl(QStringLiteral("qrc:/Yunjian/Catalogue/HomePage.qml"))), 0);
        ASSERT_GE(navigator.pushPage(QUrl(QString::fromLatin1(c.page))), 0);
        QmlPageHarness harness;
        ASSERT_TRUE(harness.loadPage(QUrl(QString::fromLatin1(c.page)), {{"routeId", ++routeId}}));
        // Shown for 4000 ms, long enough to be up still when the back button is tapped and when
        // the result is checked.
        SnackBarService::instance().show(QStringLiteral("删除成功"), 4000);
        clickItem(harness.window(), harness.find(QString::fromLatin1(c.back)));
        EXPECT_EQ(navigator.depth(), depth + 1);
        EXPECT_TRUE(SnackBarService::instance().isShowing());
        // Closed by hand so that it does not reach into the next pass, which has to show its own.
        SnackBarService::instance().close();
        // Takes the remaining home page off the stack again. The loop also ends when pop()
        // refuses, so it cannot run forever.
        while (navigator.depth() > depth && navigator.pop()) {
        }
        ControllerRegistry::instance().closeScope(routeId);
    }
}
