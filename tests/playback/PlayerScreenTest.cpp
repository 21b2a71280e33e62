// The player screen offscreen: its layers follow the play state, the layout
// sizes the player and hides the controls, the taps toggle the controls.
#include "PlayerPageUrls.h"
#include "AsyncTest.h"
#include "QmlPageHarness.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/controllers/ControllerRegistry.h"
#include "playback/controllers/PlayerController.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/state/CastState.h"
#include "playback/state/PlayerGlobals.h"

#include <QQuickItem>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;
using yj::test::QmlPageHarness;
using yj::test::spinUntil;

namespace {

// Passed to the page as its routeId in load() and to closeScope() when the page goes. Both sides
// must use the same number, or the controllers of the closed page stay registered.
constexpr int PlayerScreenScope = 7101;

// Each test calls load(), changes flags on the globals, the cast state or the controller, and
// reads the outcome off the QML items by name. The state lives in process-wide singletons, not in
// the fixture, so whatever a test touches there has to be put back in TearDown().
class PlayerScreenTest : public ::testing::Test {
protected:
    // Resets the shared state before the page exists, so its first bindings read known values even
    // when an earlier test ended halfway.
    void SetUp() override
    {
        globals().resetForViewing();
        CastState::instance().setIsCasting(false);
    }

    void TearDown() override
    {
        // The page goes first, while the controllers it was loaded with still exist. Closing the
        // scope before that would leave live items on top of closed controllers.
        harness.reset();
        ControllerRegistry::instance().closeScope(PlayerScreenScope);
        ControllerRegistry::instance().closeAll();
        // Events run once here, so work queued by the closing page ends before the globals are
        // reset, and once more at the end for whatever the reset itself queued.
        QCoreApplication::processEvents();
        // An empty optional removes the override, so the screen size set by load() does not carry
        // over into the next test.
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        globals().resetForViewing();
        QCoreApplication::processEvents();
    }

    static PlayerGlobals &globals() { return PlayerGlobals::instance(); }

    // The screen in a window of the logical screen's size.
    PlayerController *load(QSize screen = {390, 844})
    {
        // The logical screen size is in place before the page is created, so the first layout
        // already works with it. The window gets the same size through loadPage().
        ScreenMetrics::instance().setOverrideSize(QSizeF(screen));
        harness = std::make_unique<QmlPageHarness>();
        root = qobject_cast<QQuickItem *>(
            harness->loadPage(PlayerScreenUrl, {{"routeId", PlayerScreenScope}, {"availableHeight", screen.height()}}, screen));
        // A page that does not load, or whose root is no QQuickItem, gives nullptr. Tests check
        // the result with ASSERT_TRUE before they touch an item.
        if (!root)
            return nullptr;
        // The lookup names no scope. A test that loads a second page therefore closes the first
        // page's scope beforehand, so that the controller found here belongs to the new page.
        return ControllerRegistry::instance().find<PlayerController>();
    }

    // Searches anew on each call, so the result fits the page loaded last. Gives nullptr when
    // nothing has that name or the object is no visual item.
    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(harness->find(name)); }
    // A name that finds nothing counts as hidden. isVisible() is the effective state, so an item
    // under a hidden parent is hidden too, but opacity plays no part: an item faded to 0 still
    // counts as visible, and tests that care about fading read opacity themselves.
    bool visible(const char *name) const
    {
        QQuickItem *i = item(name);
        return i && i->isVisible();
    }
    // Call it only after load() has succeeded, as the item is used without a null check.
    double playerHeight() const { return item("playerArea")->height(); }

    // Stacking order inside the player area.
    int layerIndex(const char *name) const
    {
        // Among siblings of equal z, a later child is painted over an earlier one, so a larger
        // index means higher up. Only direct children of the player area are found; any other item
        // gives -1.
        QQuickItem *area = item("playerArea");
        return int(area->childItems().indexOf(item(name)));
    }

    // The offset is in the item's own coordinates, and a negative x stands for the centre.
    // mapToScene() turns the point into the window position that QTest expects, so the click lands
    // on whatever lies topmost there, not necessarily on the named item.
    void click(const char *name, QPointF offset = {-1, -1})
    {
        QQuickItem *i = item(name);
        // Inside a helper, ASSERT_TRUE returns from the helper only. The test is marked as failed
        // but goes on after the call.
        ASSERT_TRUE(i);
        const QPointF local = offset.x() < 0 ? QPointF(i->width() / 2, i->height() / 2) : offset;
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, i->mapToScene(local).toPoint());
    }

    // Declared before the harness and therefore destroyed after it, so the factory outlives the
    // page.
    FakeVideoPlayerFactory fakes;
    std::unique_ptr<QmlPageHarness> harness;
    // Points into the page loaded last and is not cleared when the harness is reset, so use it
    // only between a load() and the next reset.
    QQuickItem *root = nullptr;
};

} // namespace

// Runs one page through a table of states. Each row starts from the same baseline, applies its
// change and checks only the layers it names.
TEST_F(PlayerScreenTest, LayersFollowThePlayState)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    // The fractions tell rounding from truncation: 0.456 has to read 46, where cutting off would
    // give 45, and 0.333 reads 33.
    globals().setSystemVolume(0.456);
    globals().setScreenBrightness(0.333);
    // 65'000 ms is 1 min 5 s, shown as 00:01:05, and 1'440'000 ms is 24 min, shown as 00:24:00.
    globals().setPositionMs(65'000);
    globals().setDurationMs(1'440'000);

    struct Case {
        const char *what;
        std::function<void()> apply;
        QStringList shown;
        QStringList hidden;
    };
    // Rows that leave playback unstarted still have the loading layer up. The failure row relies
    // on this: it expects the overlay and the loading layer together.
    const QList<Case> cases{
        {"loading until playback starts", [] {},
         {"loadingLayer"},
         {"failureOverlay", "castOverlay", "volumeIndicator", "brightnessIndicator", "speedBadge", "positionPreview",
          "shortVideoHint", "tipHint", "danmakuLayer"}},
        {"playing hides the loading layer", [] { globals().setPlaybackStarted(true); }, {}, {"loadingLayer"}},
        {"every line failed", [] { globals().setAllLinesFailed(true); }, {"failureOverlay", "loadingLayer", "playFailureView"}, {}},
        {"casting", [] { CastState::instance().setIsCasting(true); }, {"castOverlay"}, {}},
        {"volume", [pc] { pc->setVolumeIndicatorHidden(false); }, {"volumeIndicator"}, {"brightnessIndicator"}},
        {"brightness", [pc] { pc->setBrightnessIndicatorHidden(false); }, {"brightnessIndicator"}, {"volumeIndicator"}},
        {"speed", [pc] { pc->setSpeedBadgeHidden(false); }, {"speedBadge"}, {"positionPreview"}},
        {"seek preview", [pc] { pc->setFollowPosition(false); }, {"positionPreview"}, {"speedBadge"}},
        {"start tip", [pc] { pc->setTipVisible(true); }, {"tipHint"}, {"shortVideoHint"}},
        {"short video wins over the tip", [pc] { pc->setTipVisible(true); pc->setIsShortVideo(true); },
         {"shortVideoHint"}, {"tipHint"}},
        {"short video alone", [pc] { pc->setIsShortVideo(true); }, {"shortVideoHint"}, {"tipHint"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back each flag that a row may change, so rows don't add up. After the row with both
        // tip and short video, for example, the tip is off again before the short video is tried
        // alone.
        globals().setPlaybackStarted(false);
        globals().setAllLinesFailed(false);
        CastState::instance().setIsCasting(false);
        pc->setVolumeIndicatorHidden(true);
        pc->setBrightnessIndicatorHidden(true);
        pc->setSpeedBadgeHidden(true);
        pc->setFollowPosition(true);
        pc->setTipVisible(false);
        pc->setIsShortVideo(false);
        c.apply();
        QCoreApplication::processEvents();
        // The temporary byte array made by toUtf8() lives until the end of the full expression,
        // long enough for the lookup inside visible().
        for (const QString &name : c.shown)
            EXPECT_TRUE(visible(name.toUtf8())) << name.toStdString();
        for (const QString &name : c.hidden)
            EXPECT_FALSE(visible(name.toUtf8())) << name.toStdString();
    }

    // texts of the indicators and strips
    EXPECT_EQ(item("volumeIndicator")->property("text").toString(), "音量: 46");
    // The texts are read whether or not the item is showing. After the last row only the short
    // video flag is still set, yet the other strips keep their text.
    EXPECT_EQ(item("brightnessIndicator")->property("text").toString(), "亮度: 33");
    EXPECT_EQ(item("speedBadge")->property("text").toString(), "2倍加速中...");
    EXPECT_EQ(item("positionPreview")->property("text").toString(), "00:01:05 / 00:24:00");
    EXPECT_EQ(item("shortVideoHint")->property("text").toString(),
              "检测到视频长度小于6分钟，如时长不对请切换非【官方】源观看");
    EXPECT_EQ(item("tipHint")->property("text").toString(), "如果播放有声音黑屏请切换线路解决");

    // the failure overlay lies above the loading layer and the gesture halves
    EXPECT_GT(layerIndex("failureOverlay"), layerIndex("loadingLayer"));
    EXPECT_GT(layerIndex("failureOverlay"), layerIndex("gestureRight"));
    EXPECT_GT(layerIndex("gestureLeft"), layerIndex("loadingLayer"));
    EXPECT_GT(layerIndex("topLayer"), layerIndex("bottomBar"));
}

// Locking overrides the control flags: the test never sets them again, and still both bars come
// back on unlocking.
TEST_F(PlayerScreenTest, ControlsHideWhileLockedAndSideButtonsShowOnlyInFullscreen)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    globals().setPlaybackStarted(true);
    globals().setTopControlsVisible(true);
    globals().setBottomControlsVisible(true);
    pc->setControlsOpacity(1.0);
    // The two parts hide in different ways, the bottom bar through visibility and the top layer
    // through opacity, so both are checked. The wait covers a fade, which has to arrive at exactly
    // 1.0.
    ASSERT_TRUE(spinUntil([&] { return visible("bottomBar") && item("topLayer")->opacity() == 1.0; }));
    // portrait: no side buttons
    EXPECT_FALSE(visible("lockButton"));
    EXPECT_FALSE(visible("sideActionButton"));

    globals().setScreenLocked(true);
    EXPECT_TRUE(spinUntil([&] { return !visible("bottomBar") && item("topLayer")->opacity() == 0.0; }));
    globals().setScreenLocked(false);
    EXPECT_TRUE(spinUntil([&] { return visible("bottomBar") && item("topLayer")->opacity() == 1.0; }));

    // Only the flag changes, the window stays 390x844. The side buttons thus follow the fullscreen
    // flag and not the shape of the screen.
    globals().setIsFullscreen(true);
    EXPECT_TRUE(visible("lockButton"));
    EXPECT_TRUE(visible("sideActionButton"));
    EXPECT_EQ(item("sideActionButton")->property("icon").toString(), "rotate");
    globals().setScreenLocked(true);
    globals().setIsPlaying(true);
    // Unlocked, the button offered rotation; with the lock and the playing flag both set it offers
    // pause.
    EXPECT_EQ(item("sideActionButton")->property("icon").toString(), "pause");
    EXPECT_EQ(item("lockButton")->property("icon").toString(), "lock");
    // the side buttons stay with the top controls while locked
    EXPECT_TRUE(visible("lockButton"));
    globals().setTopControlsVisible(false);
    EXPECT_FALSE(visible("lockButton"));
    EXPECT_FALSE(visible("sideActionButton"));

    // a tap on the lock button unlocks (the controller flips the flag)
    globals().setTopControlsVisible(true);
    pc->setControlsOpacity(1.0);
    // Lets the buttons settle in their places first, since click() computes the position from the
    // current geometry.
    QCoreApplication::processEvents();
    click("lockButton");
    EXPECT_FALSE(globals().screenLocked());
}

TEST_F(PlayerScreenTest, LayoutSizesThePlayerAndHidesTheControls)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    // portrait: w × 9/16, not fullscreen, controls hidden by the layout
    EXPECT_DOUBLE_EQ(playerHeight(), 390.0 * 9 / 16);
    // Nothing was set by the test here: these values come from the layout that load() has already
    // run.
    EXPECT_FALSE(globals().isFullscreen());
    EXPECT_FALSE(globals().topControlsVisible());
    EXPECT_FALSE(globals().bottomControlsVisible());

    // screen and availableHeight go in, fullscreen and height are what must come out.
    struct Case {
        QSizeF screen;
        double availableHeight;
        bool fullscreen;
        double height;
    };
    // The rows are successive rotations of one page. Its window stays 390 wide, so the 820 wide
    // portrait row still gives 390 × 9/16 = 219.375, while the wide landscape row gives 820 / 2.5
    // = 328. The last row returns to 390x844, which the enlarged check below builds on.
    const QList<Case> cases{
        {{844, 390}, 390, true, 390},              // phone landscape: all the height there is
        {{1180, 820}, 820, true, 820 / 2.5},       // wide landscape: 2/5 of the screen
        {{820, 1180}, 1180, false, 390.0 * 9 / 16}, // wide portrait: still w × 9/16 (w is the item's width)
        {{390, 844}, 844, false, 390.0 * 9 / 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.screen.width()).arg(c.screen.height()).toStdString());
        // Both flags are switched on before each rotation, so finding them off afterwards shows
        // that this layout run hid them.
        globals().setTopControlsVisible(true);
        globals().setBottomControlsVisible(true);
        // Set ahead of the screen size, so that a layout started by the rotation already finds the
        // matching height.
        root->setProperty("availableHeight", c.availableHeight);
        ScreenMetrics::instance().setOverrideSize(c.screen); // a rotation
        QCoreApplication::processEvents();
        EXPECT_EQ(globals().isFullscreen(), c.fullscreen);
        EXPECT_FALSE(globals().topControlsVisible());
        EXPECT_FALSE(globals().bottomControlsVisible());
        EXPECT_DOUBLE_EQ(playerHeight(), c.height);
    }

    // enlarged: the whole logical screen height
    pc->setEnlarged(true);
    EXPECT_DOUBLE_EQ(playerHeight(), 844);
    EXPECT_DOUBLE_EQ(item("loadingLayer")->height(), 844);
    pc->setEnlarged(false);
    EXPECT_DOUBLE_EQ(playerHeight(), 390.0 * 9 / 16);
}

TEST_F(PlayerScreenTest, DanmakuHostTakesItsShareOfTheHeight)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    const double portrait = 390.0 * 9 / 16;
    // With a portrait height of 219.375, divisor 4 gives 54.84375 and divisor 2 gives 109.6875.
    // The divisor 2 comes last on purpose of the next check, which expects 844 / 2 = 422 once
    // enlarged.
    for (const auto &[divisor, height] : QList<std::pair<int, double>>{{4, portrait / 4}, {1, portrait}, {2, portrait / 2}}) {
        pc->setDanmakuAreaDivisor(divisor);
        EXPECT_DOUBLE_EQ(item("danmakuHost")->height(), height) << divisor;
        EXPECT_DOUBLE_EQ(item("danmakuHost")->width(), 390);
    }
    pc->setEnlarged(true);
    EXPECT_DOUBLE_EQ(item("danmakuHost")->height(), 844 / 2.0);
    pc->setEnlarged(false);

    // landscape: from the logical screen height, not enlarged
    harness.reset();
    ControllerRegistry::instance().closeScope(PlayerScreenScope);
    QCoreApplication::processEvents();
    pc = load({844, 390});
    ASSERT_TRUE(pc);
    // The expected 390 / 4 = 97.5 holds only in fullscreen and not enlarged, so both are required
    // before measuring.
    ASSERT_TRUE(globals().isFullscreen());
    ASSERT_FALSE(pc->enlarged());
    pc->setDanmakuAreaDivisor(4);
    EXPECT_DOUBLE_EQ(item("danmakuHost")->height(), 390 / 4.0);
    EXPECT_DOUBLE_EQ(item("danmakuHost")->width(), 844);

    // the danmaku layer itself only while the video plays and danmaku are on
    EXPECT_FALSE(visible("danmakuLayer"));
}

TEST_F(PlayerScreenTest, TapsToggleTheControls)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    globals().setPlaybackStarted(true);

    // the gesture halves negate each flag on its own, once the double-tap
    // interval passed
    globals().setTopControlsVisible(false);
    // The flags start out opposite, which tells negating each one from setting both alike: top off
    // and bottom on must become top on and bottom off.
    globals().setBottomControlsVisible(true);
    click("gestureLeft");
    EXPECT_TRUE(spinUntil([] { return globals().topControlsVisible(); }));
    EXPECT_FALSE(globals().bottomControlsVisible());
    // The opacity goes with the bottom flag here: 0 while only the top one is on, 1 after the next
    // tap swaps them.
    EXPECT_EQ(pc->controlsOpacity(), 0.0);
    click("gestureRight");
    EXPECT_TRUE(spinUntil([] { return !globals().topControlsVisible(); }));
    EXPECT_TRUE(globals().bottomControlsVisible());
    EXPECT_EQ(pc->controlsOpacity(), 1.0);

    // a tap on the top layer while only one flag is on hides both...
    click("topLayer", {200, 24});
    // Checked without waiting: unlike the gesture halves, the top layer acts at once and does not
    // sit out the double-tap interval.
    EXPECT_FALSE(globals().topControlsVisible());
    EXPECT_FALSE(globals().bottomControlsVisible());
    // ...and with both off shows both
    click("topLayer", {200, 24});
    EXPECT_TRUE(globals().topControlsVisible());
    EXPECT_TRUE(globals().bottomControlsVisible());
    EXPECT_EQ(pc->controlsOpacity(), 1.0);
}

TEST_F(PlayerScreenTest, ProgressSliderMarksTheDragAndSeeksOnRelease)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    globals().setPlaybackStarted(true);
    globals().setDurationMs(600'000);
    globals().setTopControlsVisible(true);
    globals().setBottomControlsVisible(true);
    // Waits until the bar has faded in fully before the slider is grabbed.
    ASSERT_TRUE(spinUntil([&] { return item("bottomBar")->opacity() == 1.0; }));

    QQuickItem *slider = item("progressSlider");
    ASSERT_TRUE(slider);
    QQuickWindow *window = harness->window();
    const QPoint start = slider->mapToScene({8, slider->height() / 2}).toPoint();
    const QPoint middle = slider->mapToScene({slider->width() / 2, slider->height() / 2}).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // Moves in fifths of the way, so the slider sees a drag and not one jump; the fifth step lands
    // exactly on the middle.
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(window, start + (middle - start) * step / 5);
    EXPECT_TRUE(globals().progressDragging());
    // Remembers how many calls the player had before the release, so that only later ones are
    // searched for the seek.
    const int callsBefore = globals().videoController() ? int(qobject_cast<FakeVideoPlayer *>(globals().videoController())->calls().size()) : 0;
    QTest::mouseRelease(window, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(globals().progressDragging());

    // the seek went to the player at about the middle of the duration
    auto *player = qobject_cast<FakeVideoPlayer *>(globals().videoController());
    ASSERT_TRUE(player);
    const QStringList calls = player->calls().mid(callsBefore);
    const auto seek = std::find_if(calls.cbegin(), calls.cend(), [](const QString &c) { return c.startsWith("seekTo "); });
    // Has to stop the test when no seek was found, as the iterator is dereferenced next.
    ASSERT_NE(seek, calls.cend()) << calls.join(", ").toStdString();
    // "seekTo " is 7 characters long, so the rest is the target in milliseconds.
    const qint64 target = seek->mid(7).toLongLong();
    // Half of 600'000 is 300'000. The tolerance of a tenth of that leaves room for whole-pixel
    // positions and the handle's width.
    EXPECT_NEAR(double(target), 300'000.0, 30'000.0);
}

TEST_F(PlayerScreenTest, ScreenshotsOfTheControls)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    globals().setVideoName("山海情");
    globals().setEpisodeName("第3集");
    globals().setPlaybackStarted(true);
    globals().setPositionMs(65'000);
    globals().setDurationMs(1'440'000);
    // Set after load(), because the layout hides the controls while the page loads. The same goes
    // for the fullscreen page below.
    globals().setTopControlsVisible(true);
    globals().setBottomControlsVisible(true);
    pc->setControlsOpacity(1.0);
    pc->setTipVisible(true);
    pc->setVolumeIndicatorHidden(false);
    // Gives running fades time to end, so the picture shows the final state.
    QTest::qWait(400);
    EXPECT_FALSE(harness->screenshot("player-screen-controls").isEmpty());
    // What the shot shows: the title, the times and the bar.
    EXPECT_TRUE(visible("bottomBar"));
    EXPECT_TRUE(item("playerTitle")->property("text").toString().contains("山海情"));
    EXPECT_EQ(item("positionText")->property("text").toString(), "00:01:05");
    EXPECT_EQ(item("durationText")->property("text").toString(), "00:24:00");

    harness.reset();
    ControllerRegistry::instance().closeScope(PlayerScreenScope);
    QCoreApplication::processEvents();
    pc = load({844, 390});
    ASSERT_TRUE(pc);
    globals().setPlaybackStarted(true);
    globals().setTopControlsVisible(true);
    globals().setBottomControlsVisible(true);
    pc->setControlsOpacity(1.0);
    // No longer following the position brings up the seek preview, so it is in the fullscreen
    // picture.
    pc->setFollowPosition(false);
    QTest::qWait(400);
    EXPECT_FALSE(harness->screenshot("player-screen-fullscreen").isEmpty());
    EXPECT_TRUE(visible("bottomBar"));
    EXPECT_TRUE(visible("playerTopBar"));
}
