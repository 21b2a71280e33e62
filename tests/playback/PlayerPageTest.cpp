// The player page "/kan" offscreen with scripted players: the detail under
// the player, the loading layer, the failure view and the no-data view.
#include "PlayerPageUrls.h"
#include "AsyncTest.h"
#include "QmlPageHarness.h"
#include "TempAppFolders.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"
#include "frame/routes/AppRoutes.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/ToastService.h"
#include "playback/PlaySessionController.h"
#include "playback/controllers/PlayerController.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/state/PlayerGlobals.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;
using yj::test::FakeResponse;
using yj::test::LoopbackFake;
using yj::test::QmlPageHarness;
using yj::test::spinUntil;

namespace {

constexpr int PlayerPageScope = 7201;

class PlayerPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folders.openVideoDatabase());
        ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
        fake.route("/error.php", FakeResponse::text("ok"));
        fake.route("/api.php/provide/vod/", FakeResponse::html(provideAnswer()));
        FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
        ToastService::instance().clearHistory();
    }

    void TearDown() override
    {
        harness.reset();
        ControllerRegistry::instance().closeScope(PlayerPageScope);
        ControllerRegistry::instance().closeAll();
        QCoreApplication::processEvents();
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
    }

    QByteArray provideAnswer() const
    {
        QByteArray a, b;
        for (int i = 1; i <= 24; ++i)
            a += (i > 1 ? "#" : "") + QStringLiteral("第%1集$%2").arg(i).arg(fake.url(QStringLiteral("/a%1.m3u8").arg(i))).toUtf8();
        for (int i = 1; i <= 6; ++i)
            b += (i > 1 ? "#" : "") + QStringLiteral("第%1集$%2").arg(i).arg(fake.url(QStringLiteral("/b%1.m3u8").arg(i))).toUtf8();
        return R"({"list":[{"vod_play_from":"极速线路$$$备用线路","vod_play_url":")" + a + "$$$" + b + R"("}]})";
    }

    QVariantMap arguments(const QVariant &name) const
    {
        return {{"name", name},
                {"imgurl", ""},
                {"laiyuan", "示例资源"},
                {"detailurl", fake.url("/api.php/provide/vod/?ac=detail&ids=1")},
                {"detailua", "YJ-Test-UA"},
                {"searchUrl", "1"}};
    }

    // Registers the session with the route's arguments, as the navigator
    // would have handed them, and shows the page.
    bool open(const QVariantMap &args)
    {
        auto *session = new PlaySessionController;
        session->setRouteArguments(args);
        ControllerRegistry::instance().put(session, PlayerPageScope);
        harness = std::make_unique<QmlPageHarness>();
        return harness->loadPage(PlayerPageUrl, {{"routeId", PlayerPageScope}, {"routeArgs", args}}) != nullptr;
    }

    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(harness->find(name)); }
    bool visible(const char *name) const
    {
        QQuickItem *i = item(name);
        return i && i->isVisible();
    }
    void click(const char *name)
    {
        QQuickItem *i = item(name);
        ASSERT_TRUE(i) << name;
        QTest::mouseClick(harness->window(), Qt::LeftButton, {},
                          i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }
    static PlayerGlobals &globals() { return PlayerGlobals::instance(); }

    test::TempAppFolders folders;
    LoopbackFake fake;
    FakeVideoPlayerFactory fakes;
    std::unique_ptr<QmlPageHarness> harness;
};

} // namespace

TEST_F(PlayerPageTest, RouteOpensThePlayerPage)
{
    const auto table = AppRoutes::table();
    const auto kan = std::find_if(table.cbegin(), table.cend(), [](const RouteDefinition &r) { return r.name == "/kan"; });
    ASSERT_NE(kan, table.cend());
    EXPECT_EQ(kan->page, PlayerPageUrl);
}

TEST_F(PlayerPageTest, LoadsTheDetailUnderThePlayerAndPlays)
{
    fakes.setScript(FakeVideoScript{}.initialisesAfter(1500).withDuration(1'440'000).positionAt(100, 65'000));
    ASSERT_TRUE(open(arguments("山海情")));
    ASSERT_TRUE(harness->waitFor("lineChip1"));
    ASSERT_TRUE(harness->waitFor("episode0"));
    EXPECT_FALSE(visible("noDataView"));
    EXPECT_EQ(item("lineChip0")->property("text").toString(), "极速线路(24)");
    EXPECT_TRUE(item("lineChip0")->property("checked").toBool());
    EXPECT_TRUE(item("episode0")->property("checked").toBool());
    EXPECT_EQ(item("episodeStrip")->property("count").toInt(), 24);

    // the detail panel starts right under the 16:9 player
    QQuickItem *panel = item("videoDetailPanel");
    ASSERT_TRUE(panel);
    EXPECT_DOUBLE_EQ(panel->mapToScene({0, 0}).y(), 390.0 * 9 / 16);

    // while the player initialises: the loading layer with the status text
    auto *pc = ControllerRegistry::instance().find<PlayerController>();
    ASSERT_TRUE(pc);
    ASSERT_TRUE(spinUntil([&] { return fakes.created() > 0 && pc->statusText() == "视频加载中..."; }));
    EXPECT_TRUE(visible("loadingLayer"));
    EXPECT_EQ(item("loadingStatusText")->property("text").toString(), pc->statusText());
    QTest::qWait(150);
    EXPECT_FALSE(harness->screenshot("player-page-loading").isEmpty());

    // playing: the loading layer goes; the controls show over the (black) video
    ASSERT_TRUE(spinUntil([&] { return globals().playbackStarted(); }));
    EXPECT_FALSE(visible("loadingLayer"));
    pc->toggleControls();
    ASSERT_TRUE(globals().topControlsVisible() && globals().bottomControlsVisible());
    EXPECT_TRUE(spinUntil([&] { return item("playerTitle")->property("text").toString() == "山海情 第1集"; }));
    QTest::qWait(400); // the controls fade in, for the screenshot
    EXPECT_FALSE(harness->screenshot("player-page-controls").isEmpty());

    // another line: its episodes, the chip selected, its first episode plays
    fakes.setScript(FakeVideoScript{}.withDuration(1'440'000).positionAt(50, 1'000));
    click("lineChip1");
    ASSERT_TRUE(spinUntil([&] { return item("episodeStrip")->property("count").toInt() == 6; }));
    EXPECT_EQ(globals().lineIndex(), 1);
    EXPECT_TRUE(item("lineChip1")->property("checked").toBool());
    EXPECT_FALSE(item("lineChip0")->property("checked").toBool());
    ASSERT_TRUE(spinUntil([&] { return fakes.sources().last().url.endsWith("/b1.m3u8") && globals().playbackStarted(); }));
}

TEST_F(PlayerPageTest, FailureViewOverTheLoadingLayerWithItsTwoButtons)
{
    fakes.setScript(FakeVideoScript{}.withDuration(1'440'000).positionAt(50, 1'000));
    ASSERT_TRUE(open(arguments("山海情")));
    ASSERT_TRUE(harness->waitFor("lineChip1"));
    ASSERT_TRUE(spinUntil([&] { return globals().playbackStarted(); }));

    // every line failed while the loading layer shows
    globals().setPlaybackStarted(false);
    globals().setAllLinesFailed(true);
    ASSERT_TRUE(harness->waitFor("playFailureView"));
    EXPECT_TRUE(visible("loadingLayer"));
    EXPECT_TRUE(visible("failureOverlay"));
    EXPECT_EQ(item("failureTitle")->property("text").toString(), "播放失败");
    EXPECT_EQ(item("failureHint")->property("text").toString(), "失败了？点击换源试试");
    QTest::qWait(100);
    EXPECT_FALSE(harness->screenshot("player-page-failure").isEmpty());

    // "换源" on the first of two lines, not in fullscreen: change below the video
    click("switchSourceButton");
    EXPECT_TRUE(ToastService::instance().history().contains("请在视频下方换源"))
        << ToastService::instance().history().join(", ").toStdString();

    // "重试": the same episode again, with a new player, and the view goes
    const int before = fakes.created();
    click("retryEpisodeButton");
    ASSERT_TRUE(spinUntil([&] { return fakes.created() > before; }));
    EXPECT_TRUE(fakes.sources().last().url.endsWith("/a1.m3u8"));
    EXPECT_TRUE(spinUntil([&] { return !visible("failureOverlay") && globals().playbackStarted(); }));
}

// Once every line has failed the poster no longer says that the resolution
// is being fetched.
TEST_F(PlayerPageTest, NoResolutionPendingOnThePosterOnceEveryLineFailed)
{
    fakes.setScript(FakeVideoScript{}.failsAfter(50, "无法打开"));
    ASSERT_TRUE(open(arguments("山海情")));
    ASSERT_TRUE(harness->waitFor("resolutionText"));
    EXPECT_TRUE(spinUntil([&] { return item("resolutionText")->property("text").toString() == "分辨率获取中"; }));
    ASSERT_TRUE(spinUntil([&] { return globals().allLinesFailed(); }));
    ASSERT_TRUE(harness->waitFor("playFailureView"));
    EXPECT_EQ(item("resolutionText")->property("text").toString(), QString());
    EXPECT_FALSE(visible("resolutionBadge"));
}

// "换源" in fullscreen opens the line chooser over the page; a tap on a chip
// plays that line and closes the dialog. The card is 250 wide on a phone and
// 300 on a wide screen.
TEST_F(PlayerPageTest, FullscreenSwitchSourceOpensTheLineChooserAndItsChipsSwitch)
{
    fakes.setScript(FakeVideoScript{}.withDuration(1'440'000).positionAt(50, 1'000));
    ASSERT_TRUE(open(arguments("山海情")));
    ASSERT_TRUE(harness->addOverlayRoutes());
    ASSERT_TRUE(harness->waitFor("lineChip1"));
    ASSERT_TRUE(spinUntil([&] { return globals().playbackStarted(); }));

    globals().setIsFullscreen(true);
    globals().setPlaybackStarted(false);
    globals().setAllLinesFailed(true);
    ASSERT_TRUE(harness->waitFor("switchSourceButton"));
    click("switchSourceButton");
    ASSERT_TRUE(harness->waitFor("lineDialogChip1"));
    QQuickItem *dialog = item("lineChooserDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->width(), 250);
    ScreenMetrics::instance().setOverrideSize(QSizeF(1180, 820));
    EXPECT_EQ(dialog->width(), 300);
    ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
    ASSERT_TRUE(spinUntil([&] { return dialog->width() == 250; }));
    EXPECT_EQ(item("lineDialogChip0")->property("label").toString(), "极速线路");
    QTest::qWait(50);
    EXPECT_FALSE(harness->screenshot("player-page-line-chooser").isEmpty());

    const int before = fakes.created();
    click("lineDialogChip1");
    ASSERT_TRUE(spinUntil([&] { return fakes.created() > before; }));
    EXPECT_TRUE(fakes.sources().last().url.endsWith("/b1.m3u8"));
    EXPECT_EQ(globals().lineIndex(), 1);
    EXPECT_TRUE(spinUntil([&] { return harness->find("lineChooserDialog") == nullptr; })); // closed
    globals().setIsFullscreen(false);
}

TEST_F(PlayerPageTest, NoDataViewRetriesAndOffersOtherSources)
{
    // the first answer holds no video; the retry's answer comes late but has lines
    fake.route("/two/api.php/provide/vod/", FakeResponse::html(R"({"list":[]})"));
    QVariantMap args = arguments("山海情");
    args["detailurl"] = fake.url("/two/api.php/provide/vod/?ac=detail&ids=1");
    ASSERT_TRUE(open(args));
    ASSERT_TRUE(harness->waitFor("noDataView"));
    EXPECT_TRUE(globals().noDetailData());
    EXPECT_FALSE(visible("videoDetailPanel"));
    EXPECT_EQ(item("noDataRetryButton")->property("text").toString(), "重试一下");
    QTest::qWait(100);
    EXPECT_FALSE(harness->screenshot("player-page-no-data").isEmpty());

    // "重试一下" clears the flag at once: the detail panel takes the place
    // before the reload answers...
    fake.route("/two/api.php/provide/vod/", FakeResponse::html(provideAnswer()).withDelay(500));
    click("noDataRetryButton");
    EXPECT_FALSE(globals().noDetailData());
    EXPECT_TRUE(visible("videoDetailPanel"));
    EXPECT_FALSE(visible("noDataView"));
    // ...and fills with the lines when it does
    ASSERT_TRUE(harness->waitFor("lineChip1"));
    EXPECT_FALSE(globals().noDetailData());

    // a reload that again finds nothing brings the view back
    fake.route("/two/api.php/provide/vod/", FakeResponse::html(R"({"list":[]})"));
    ControllerRegistry::instance().find<PlaySessionController>()->retry();
    ASSERT_TRUE(harness->waitFor("noDataView"));

    // "点击选择其他源": the player pauses and the page goes back to the search
    auto *player = qobject_cast<FakeVideoPlayer *>(globals().videoController());
    ASSERT_TRUE(player);
    const int pausesBefore = player->count("pause");
    click("openSourceSearchLink");
    EXPECT_GT(player->count("pause"), pausesBefore);
}

// 第3集 picked in the strip, then 第1集 in the fullscreen episode panel: back
// in portrait the strip marks 第1集, the episode that plays.
TEST_F(PlayerPageTest, AFullscreenEpisodePickIsMarkedInTheStrip)
{
    fakes.setScript(FakeVideoScript{}.withDuration(1'440'000).positionAt(50, 1'000));
    ASSERT_TRUE(open(arguments("山海情")));
    ASSERT_TRUE(harness->addOverlayRoutes());
    ASSERT_TRUE(harness->waitFor("episode2"));
    click("episode2");
    ASSERT_TRUE(spinUntil([&] { return fakes.sources().last().url.endsWith("/a3.m3u8"); }));
    ASSERT_TRUE(spinUntil([&] { return item("episode2") && item("episode2")->property("current").toBool(); }));

    // the phone turns to landscape; the bar's "选集" opens the panel
    ScreenMetrics::instance().setOverrideSize(QSizeF(844, 390));
    ASSERT_TRUE(spinUntil([] { return globals().isFullscreen(); }));
    globals().setBottomControlsVisible(true);
    ASSERT_TRUE(harness->waitFor("episodesButton"));
    click("episodesButton");
    ASSERT_TRUE(harness->waitFor("episodeItem0"));
    click("episodeItem0");
    ASSERT_TRUE(spinUntil([&] { return fakes.sources().last().url.endsWith("/a1.m3u8"); }));
    EXPECT_TRUE(spinUntil([&] { return harness->find("episodePanel") == nullptr; })); // closed
    ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
    ASSERT_TRUE(spinUntil([] { return !globals().isFullscreen(); }));

    EXPECT_EQ(globals().episodeName(), "第1集");
    ASSERT_TRUE(spinUntil([&] { return item("episode0") && item("episode0")->property("current").toBool(); }));
    EXPECT_FALSE(item("episode2")->property("current").toBool());
}
