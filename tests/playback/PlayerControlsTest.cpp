// The player's controls without a window: the gesture surface, brightness
// and volume through the "brightness_volume" channel, fullscreen and the back
// of a phone in landscape, the top bar's back, the control bar's slider,
// timers and speeds.
#include "PlaybackFixture.h"
#include "ScopedClockScale.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/time/Clock.h"
#include "playback/controllers/ControlBarController.h"
#include "playback/controllers/DanmakuController.h"

#include <QSignalSpy>
#include <QTest>

using namespace yj;
using namespace yj::test;

namespace {

// Drives PlayerController and ControlBarController by calling their methods directly, and checks
// what comes out: calls on a fake player, messages on the brightness and volume channel, recorded
// system UI calls, toasts, pages and the shared PlayerGlobals. The set-up registers both
// controllers, waits for their first channel reads and then puts known values in place. Because
// the globals, the navigator, the screen size and the channel registry are process-wide, tests set
// the state they depend on and the tear-down resets much of it.
class PlayerControlsTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        // Has to come first: it opens the database and the settings and installs the recording
        // system UI before any controller exists.
        PlaybackFixture::SetUp();
        globals().resetForViewing();
        globals().setPlaybackSpeed(1.0);
        globals().setScreenLocked(false);
        globals().setIsFullscreen(false);
        globals().setProgressDragging(false);
        // Installed before the controllers are registered, because the player controller's start
        // already reads both values through this channel.
        MessageChannelRegistry::instance().setHandler(
            "brightness_volume", [this](const QString &method, const QVariantMap &args) -> QCoro::Task<ChannelReply> {
                // Logs the method and its first argument as a number, for example "setBrightness
                // 0.506", or the bare method when there are no arguments.
                channelCalls << method + (args.isEmpty() ? QString() : " " + QString::number(args.first().toDouble()));
                if (method == "brightness")
                    co_return brightnessAnswer;
                if (method == "volume")
                    co_return volumeAnswer;
                co_return ChannelReply::success();
            });
        // A phone held upright; tests about other devices override the size again.
        ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
        pc = ControllerRegistry::instance().put(new PlayerController);
        bar = ControllerRegistry::instance().put(new ControlBarController);
        // the start hook's read of the device values answers at once
        spinUntil([this] { return channelCalls.size() >= 2; });
        // Drops the reads made at start, so that a test counts only the calls it causes itself.
        channelCalls.clear();
        // The start may have stored the answers 0.3 and 0.7; 0.5 leaves room to move in both
        // directions.
        globals().setScreenBrightness(0.5);
        globals().setSystemVolume(0.5);
    }

    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        MessageChannelRegistry::instance().removeHandler("brightness_volume");
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        Navigator::instance().reset();
        PlaybackFixture::TearDown();
        // The base tear-down does not set these two flags itself, and a lock or fullscreen left on
        // would reach the next test in the process.
        globals().setScreenLocked(false);
        globals().setIsFullscreen(false);
    }

    // A current player that has initialised and plays (or not).
    FakeVideoPlayer *playingPlayer(bool playing = true)
    {
        // Built directly instead of through the factory, so no session or parse step is involved.
        // Initialisation is awaited before duration and playing state are reported.
        auto *p = new FakeVideoPlayer(VideoSource{media("x"), {}, VideoFormatHint::Hls});
        await(p->initialize());
        p->reportDuration(10'000);
        p->reportPlaying(playing);
        globals().setVideoController(p);
        // The playing state is set on the player and in the globals, so both agree when the test
        // begins.
        globals().setIsPlaying(playing);
        return p;
    }

    // Two pages on the navigator; the top one is the player's.
    int pushPages()
    {
        Navigator::instance().pushPage(QUrl("qrc:/Home.qml"));
        // Returns the id of the player's page, which tests compare with topId() to see whether
        // that page was closed.
        return Navigator::instance().pushPage(QUrl("qrc:/Player.qml"));
    }

    // Channel messages in the order they arrived; tests clear it before the step they measure.
    QStringList channelCalls;
    // The handler reads these two answers at every call, so a test can change them between reads
    // without installing a new handler.
    ChannelReply brightnessAnswer = ChannelReply::success(0.3);
    ChannelReply volumeAnswer = ChannelReply::success(0.7);
    // Registered in SetUp and closed through the registry in the base tear-down; the fixture does
    // not delete them.
    PlayerController *pc = nullptr;
    ControlBarController *bar = nullptr;
};

} // namespace

TEST_F(PlayerControlsTest, StartReadsBrightnessThenVolumeAndStopsAtABadAnswer)
{
    struct Case {
        ChannelReply brightness, volume;
        double expectBrightness, expectVolume;
    };
    // The second case has a good volume of 0.9, but the failed brightness read comes first, so
    // both values stay at 0.5. In the third, brightness 0.25 is already stored when the volume
    // turns out to be text, and it is kept.
    const QList<Case> cases{
        {ChannelReply::success(1.7), ChannelReply::success(-0.2), 1.0, 0.0}, // clamped
        {ChannelReply::failure("boom", ""), ChannelReply::success(0.9), 0.5, 0.5}, // stops at the first step
        {ChannelReply::success(0.25), ChannelReply::success(QStringLiteral("loud")), 0.25, 0.5},
    };
    for (const Case &c : cases) {
        // Starting every case from 0.5 makes a value that was not written recognisable.
        globals().setScreenBrightness(0.5);
        globals().setSystemVolume(0.5);
        brightnessAnswer = c.brightness;
        volumeAnswer = c.volume;
        await(pc->readBrightnessAndVolume());
        EXPECT_DOUBLE_EQ(globals().screenBrightness(), c.expectBrightness);
        EXPECT_DOUBLE_EQ(globals().systemVolume(), c.expectVolume);
    }
}

TEST_F(PlayerControlsTest, VerticalDragStepsOncePerEventAndSendsEveryValue)
{
    FakeVideoPlayer *player = playingPlayer();
    struct Case {
        double delta;
        double expected;
    };
    // The step is 0.006 whatever the size of the delta: -0.2 gives 0.506 and 0.5 gives 0.494. A
    // delta of exactly 0.1 either way is still too small to move the level.
    const QList<Case> cases{{-0.2, 0.506}, {-0.1, 0.5}, {0.1, 0.5}, {0.5, 0.494}};
    QSignalSpy updates(pc, &Controller::update);
    // The right half drives the system volume, the left half the brightness.
    for (const bool right : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QString("%1 %2").arg(right ? "right" : "left").arg(c.delta).toStdString());
            globals().setScreenBrightness(0.5);
            globals().setSystemVolume(0.5);
            channelCalls.clear();
            updates.clear();
            // Counted before the drag because the player is shared by all cases. A drag on the
            // right also sets the player's own volume to 1, and one on the left must leave it
            // alone.
            const int volumeCalls = player->count("setVolume 1");
            pc->verticalDragUpdate(right, c.delta);
            const double level = right ? globals().systemVolume() : globals().screenBrightness();
            EXPECT_NEAR(level, c.expected, 1e-9);
            // one call per event, also when the value did not change
            ASSERT_EQ(channelCalls.size(), 1);
            // The message carries the new level, not the step, formatted the same way as the
            // handler's log.
            EXPECT_EQ(channelCalls.first(), (right ? "setVolume " : "setBrightness ") + QString::number(level));
            EXPECT_EQ(right ? pc->volumeIndicatorHidden() : pc->brightnessIndicatorHidden(), false);
            EXPECT_EQ(player->count("setVolume 1") - volumeCalls, right ? 1 : 0);
            ASSERT_EQ(updates.size(), 1);
            // Both ids are published whichever side was dragged.
            EXPECT_EQ(updates.first().first().toStringList(), (QStringList{"yinliang", "liangdu"}));
        }
    }
    // A single end call hides both indicators, since it does not say which side was dragged.
    pc->verticalDragEnded();
    EXPECT_TRUE(pc->volumeIndicatorHidden());
    EXPECT_TRUE(pc->brightnessIndicatorHidden());

    // many small steps up stop at 1.0
    globals().setScreenBrightness(0.99);
    // Twenty steps of 0.006 would add 0.12 and reach 1.11; the level passes 1.0 at the second step
    // and has to be held there.
    for (int i = 0; i < 20; ++i)
        pc->verticalDragUpdate(false, -3);
    EXPECT_DOUBLE_EQ(globals().screenBrightness(), 1.0);
    EXPECT_EQ(channelCalls.last(), "setBrightness 1");
}

TEST_F(PlayerControlsTest, HorizontalDragMovesTheTargetOnlyWhilePlayingAndAlwaysSeeksAtTheEnd)
{
    struct Case {
        const char *what;
        bool playing;
        qint64 start;
        double delta;
        qint64 expected;
    };
    // A step is 1000 ms whatever the delta. Leftwards it stops at zero, so 500 gives 0 and 1001
    // gives 1. Rightwards the position is compared with the duration before the step, so 9500 may
    // land on 10500 while 10000 stays.
    const QList<Case> cases{
        {"left from 500", true, 500, -2, 0},
        {"left from 1001", true, 1001, -2, 1},
        {"left at 0", true, 0, -2, 0},
        {"right below the end passes it", true, 9'500, 2, 10'500},
        {"right at the end", true, 10'000, 2, 10'000},
        {"exactly 0.1 does nothing", true, 4'000, 0.1, 4'000},
        {"paused does not move", false, 4'000, 2, 4'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new player for each case, so the last recorded call belongs to this drag.
        FakeVideoPlayer *player = playingPlayer(c.playing);
        globals().setDurationMs(10'000);
        globals().setPositionMs(c.start);
        pc->horizontalDragUpdate(c.delta);
        // Following stops even in the cases where the target does not move, so playback cannot
        // shift the position under the finger.
        EXPECT_FALSE(pc->followPosition());
        EXPECT_EQ(globals().positionMs(), c.expected);
        pc->horizontalDragEnded();
        EXPECT_TRUE(pc->followPosition());
        // The end seeks to the target even when it never moved, as in the paused case, which seeks
        // to 4000.
        EXPECT_EQ(player->calls().last(), QString("seekTo %1").arg(c.expected));
    }
}

TEST_F(PlayerControlsTest, LockedScreenKeepsTapLongPressAndTheEndsOnly)
{
    // Shortens the Clock delays a hundredfold, so the tap hold and the hide timer pass quickly.
    ScopedClockScale fast(0.01);
    FakeVideoPlayer *player = playingPlayer();
    globals().setScreenLocked(true);
    globals().setDurationMs(10'000);
    // A position in the middle, so that a drag in either direction would show if the lock let it
    // through.
    globals().setPositionMs(4'000);
    globals().setTopControlsVisible(false);
    globals().setBottomControlsVisible(false);

    // the tap still toggles (after the double-tap hold)
    pc->gestureTap();
    // The toggle comes only after the hold for a second tap, so the test has to wait for it.
    ASSERT_TRUE(spinUntil([] { return globals().topControlsVisible(); }));
    EXPECT_TRUE(globals().bottomControlsVisible());
    EXPECT_EQ(pc->controlsOpacity(), 1.0);

    // double tap and drag updates do nothing
    const QStringList before = player->calls();
    // The recorded calls are compared as a whole, so a play, a pause, a seek or a volume change
    // would all be noticed.
    pc->gestureDoubleTap();
    pc->verticalDragUpdate(false, -5);
    pc->horizontalDragUpdate(5);
    EXPECT_EQ(player->calls(), before);
    EXPECT_EQ(channelCalls, QStringList{});
    EXPECT_DOUBLE_EQ(globals().screenBrightness(), 0.5);
    EXPECT_EQ(globals().positionMs(), 4'000);
    // An ignored drag must not switch following off either, or the position would stay frozen
    // after it.
    EXPECT_TRUE(pc->followPosition());

    // the long press still speeds up
    pc->longPressStarted();
    EXPECT_FALSE(pc->speedBadgeHidden());
    EXPECT_EQ(player->calls().last(), "setPlaybackSpeed 2");
    pc->longPressEnded();

    // the vertical end hides the indicators
    pc->setBrightnessIndicatorHidden(false);
    // The indicator was switched on by hand above, because a locked drag update does not show it.
    pc->verticalDragEnded();
    EXPECT_TRUE(pc->brightnessIndicatorHidden());

    // the horizontal end restarts the controls timer and does not seek
    Clock::clearRequested();
    // Counted beforehand, so the later comparison detects a new seek without depending on which
    // other calls were made.
    const int seeks = int(player->calls().filter("seekTo").size());
    pc->horizontalDragEnded();
    // The whole list is compared: one timer was requested, with its unscaled duration, and nothing
    // else.
    EXPECT_EQ(Clock::requested(), QList<int>{PlayerController::ControlsHideMs});
    EXPECT_EQ(player->calls().filter("seekTo").size(), seeks);
}

TEST_F(PlayerControlsTest, DoubleTapPlaysOrPausesAndDropsTheHeldTap)
{
    ScopedClockScale fast(0.01);
    FakeVideoPlayer *player = playingPlayer(true);
    globals().setTopControlsVisible(false);
    globals().setBottomControlsVisible(false);

    // With both flags off, a toggle from this held tap would show the controls, which the check
    // after the interval would notice.
    pc->gestureTap();
    EXPECT_EQ(Clock::requested().last(), PlayerController::doubleTapIntervalMs());
    EXPECT_TRUE(pc->tapPending());
    // Has to cancel the held tap as well as pause; otherwise the controls would toggle once the
    // interval ran out.
    pc->gestureDoubleTap();
    EXPECT_FALSE(pc->tapPending());
    EXPECT_EQ(player->count("pause"), 1);
    // the interval passes: the first tap of the pair never toggles
    QTest::qWait(PlayerController::doubleTapIntervalMs() / 100 * 3 + 20);
    EXPECT_FALSE(globals().topControlsVisible());

    // a single tap toggles each flag on its own once the interval passed
    globals().setTopControlsVisible(true);
    // The flags start out different, top shown and bottom hidden, and swap: each is inverted by
    // itself rather than both taking one common value.
    pc->gestureTap();
    ASSERT_TRUE(spinUntil([] { return globals().bottomControlsVisible(); }));
    EXPECT_FALSE(globals().topControlsVisible());

    // paused: the double tap plays
    globals().setIsPlaying(false);
    pc->gestureDoubleTap();
    EXPECT_EQ(player->calls().last(), "play");
}

TEST_F(PlayerControlsTest, LongPressEndsAtNormalSpeedWhateverWasChosen)
{
    FakeVideoPlayer *player = playingPlayer();
    // A page below the panel, so a depth of 1 afterwards means the panel was removed and the page
    // was not.
    Navigator::instance().pushPage(QUrl("qrc:/Player.qml"));
    bar->openSpeedPanel();
    bar->chooseSpeed(1.5);
    EXPECT_EQ(Navigator::instance().depth(), 1); // the panel closed
    EXPECT_EQ(player->calls().last(), "setPlaybackSpeed 1.5");
    EXPECT_DOUBLE_EQ(globals().playbackSpeed(), 1.5);

    // The press replaces the chosen 1.5 with 2.0 and does not remember it, so its end goes to 1.0.
    pc->longPressStarted();
    EXPECT_DOUBLE_EQ(globals().playbackSpeed(), 2.0);
    pc->longPressEnded();
    EXPECT_TRUE(pc->speedBadgeHidden());
    EXPECT_EQ(player->calls().last(), "setPlaybackSpeed 1");
    EXPECT_DOUBLE_EQ(globals().playbackSpeed(), 1.0);

    QStringList labels, selected;
    // The chips are plain maps; collecting the selected labels in a list also catches two chips
    // being marked at once.
    for (const QVariant &chip : bar->speedChips()) {
        labels << chip.toMap().value("label").toString();
        if (chip.toMap().value("selected").toBool())
            selected << chip.toMap().value("label").toString();
    }
    EXPECT_EQ(labels, (QStringList{"0.5x", "1.0x", "1.25x", "1.5x", "2.0x"}));
    EXPECT_EQ(selected, QStringList{"1.0x"});

    // the bar's close puts the speed back for the next viewing
    globals().setPlaybackSpeed(1.25);
    // Called directly, so the speed reset can be checked while the globals are still in use.
    bar->close();
    EXPECT_DOUBLE_EQ(globals().playbackSpeed(), 1.0);
}

TEST_F(PlayerControlsTest, ANewPlayerPlaysAtTheChosenSpeed)
{
    // The script goes to the factory before the session opens, so it is in place when the first
    // player is made.
    fakes.setScript(FakeVideoScript{}.withDuration(600'000));
    openVideo("剧", {{"A", {media("a1"), media("a2")}}});
    // openVideo returns once an address is current, which does not yet mean that its player exists
    // or plays.
    FakeVideoPlayer *first = waitForPlayer(media("a1"));
    ASSERT_TRUE(waitForPlaying(first));
    bar->chooseSpeed(1.5);
    playerController()->nextEpisode();
    // The second player is found by its own address, so the first one cannot be mistaken for it.
    FakeVideoPlayer *second = waitForPlayer(media("a2"));
    ASSERT_TRUE(waitForPlaying(second));
    // The recorded call shows that the speed was sent to the new player; the value below shows
    // that it took effect there.
    EXPECT_TRUE(second->calls().contains("setPlaybackSpeed 1.5")) << second->calls().join(", ").toStdString();
    EXPECT_DOUBLE_EQ(second->value().playbackSpeed, 1.5);
}

TEST_F(PlayerControlsTest, ToggleFullscreenByScreenVideoAndState)
{
    // The calls expected whenever a phone goes back to the upright page: orientation first, then
    // the system bars.
    const QStringList portrait{"orientations portraitUp,portraitDown", "systemUi manual top,bottom"};
    struct Case {
        const char *what;
        QSizeF screen;
        bool portraitVideo;
        bool fullscreen;
        // Enlarged is the controller's own state and separate from fullscreen: a tablet, or a
        // phone with a portrait video, fills the page without turning the screen.
        bool enlarged;
        QStringList uiCalls;
        bool enlargedAfter;
        bool toast;
        // True in exactly the rows where enlarged changes; turning the phone alone publishes
        // nothing.
        bool published;
    };
    const QList<Case> cases{
        {"phone to landscape", {390, 844}, false, false, false,
         {"systemUi manual ", "orientations landscapeRight"}, false, false, false},
        {"phone back to portrait", {844, 390}, false, true, false, portrait, false, false, false},
        {"phone, portrait video: enlarged in portrait", {390, 844}, true, false, false, portrait, true, false, true},
        {"phone, portrait video: shrinks again", {390, 844}, true, false, true, portrait, false, false, true},
        {"tablet portrait: enlarged with the rotation toast", {820, 1180}, false, false, false, {}, true, true, true},
        {"tablet portrait: shrinks without a toast", {820, 1180}, false, false, true, {}, false, false, true},
        {"tablet landscape: enlarged without a toast", {1180, 820}, false, true, false, {}, true, false, true},
        {"tablet, portrait video: as any video", {820, 1180}, true, false, false, {}, true, true, true},
        // a line of portrait and landscape clips: out of the normal page, the
        // button always leads back to it
        {"phone, portrait video in landscape: back to the page", {844, 390}, true, true, false, portrait, false, false, false},
        {"phone, landscape video still enlarged: back to the page", {390, 844}, false, false, true, portrait, false, false, true},
        {"phone in landscape, still enlarged: back to the page", {844, 390}, false, true, true, portrait, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenMetrics::instance().setOverrideSize(c.screen);
        pc->setIsPortraitVideo(c.portraitVideo);
        pc->setEnlarged(c.enlarged);
        globals().setIsFullscreen(c.fullscreen);
        // Cleared for each row, so a true value afterwards comes from this toggle.
        globals().setLandscapeRight(false);
        ui->clearCalls();
        ToastService::instance().clearHistory();
        QSignalSpy updates(pc, &Controller::update);
        // The button belongs to the control bar, but its effect is read from the player
        // controller, which holds the enlarged state.
        bar->toggleFullscreen();
        EXPECT_EQ(ui->calls(), c.uiCalls);
        EXPECT_EQ(pc->enlarged(), c.enlargedAfter);
        // The toast belongs to an upright tablet being enlarged. Shrinking it, or enlarging it in
        // landscape, stays silent.
        EXPECT_EQ(toasts(), c.toast ? QStringList{"请解除屏幕锁定旋转屏幕方可全屏观看!"} : QStringList{});
        EXPECT_EQ(updates.size(), c.published ? 1 : 0);
        if (c.published)
            EXPECT_EQ(updates.first().first().toStringList(), QStringList{"playone"});
        // the phone's turn to landscape marks the notch side; the layout sets fullscreen
        EXPECT_EQ(globals().landscapeRight(), c.uiCalls.contains("orientations landscapeRight"));
        // The toggle leaves this flag as it was, even in the rows that turn the screen.
        EXPECT_EQ(globals().isFullscreen(), c.fullscreen);
    }
}

TEST_F(PlayerControlsTest, BackInterceptionOnlyOnAPhoneInLandscape)
{
    // A page underneath, so that leaving the player's page has somewhere to go.
    const int home = Navigator::instance().pushPage(QUrl("qrc:/Home.qml"));
    Q_UNUSED(home)
    struct Case {
        const char *what;
        // The first two are passed in as the layout would pass them; the last two are globals that
        // the interception looks at when back is pressed.
        bool landscape, wide, fullscreen, locked;
        bool staysOnPage;
        QStringList toasts;
        QStringList uiCalls;
    };
    const QList<Case> cases{
        {"phone landscape, not fullscreen: leaves", true, false, false, false, false, {}, {}},
        {"phone landscape, locked: toast", true, false, true, true, true, {"请先解锁屏幕"}, {}},
        {"phone landscape, fullscreen: back to portrait", true, false, true, false, true, {},
         {"orientations portraitUp,portraitDown", "systemUi manual top,bottom"}},
        {"tablet landscape: no interception", true, true, true, false, false, {}, {}},
        {"phone portrait: no interception", false, false, true, false, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int page = Navigator::instance().pushPage(QUrl("qrc:/Player.qml"));
        ScreenMetrics::instance().setOverrideSize(c.landscape ? QSizeF(844, 390) : QSizeF(390, 844));
        pc->setIsPortraitVideo(false);
        pc->updateBackInterception(page, c.landscape, c.wide);
        // Installed for a phone in landscape even when it is not fullscreen; in that case the
        // interception itself lets the page go.
        EXPECT_EQ(Navigator::instance().hasBackInterception(page), c.landscape && !c.wide);
        // Set after the interception is installed, so the expected results need these flags to be
        // read at the time of the back, not stored earlier.
        globals().setIsFullscreen(c.fullscreen);
        globals().setScreenLocked(c.locked);
        ui->clearCalls();
        ToastService::instance().clearHistory();
        Navigator::instance().goBack();
        EXPECT_EQ(Navigator::instance().topId() == page, c.staysOnPage);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(ui->calls(), c.uiCalls);
        // goBack was just stopped in these rows, so the page is taken off with pop to leave the
        // home page on top for the next row.
        if (c.staysOnPage)
            Navigator::instance().pop();
        globals().setScreenLocked(false);
        // a layout in portrait removes it again
        pc->updateBackInterception(page, false, false);
        EXPECT_FALSE(Navigator::instance().hasBackInterception(page));
    }
}

TEST_F(PlayerControlsTest, TopBarBackFollowsItsRulesInOrder)
{
    FakeVideoPlayer *player = playingPlayer();
    struct Case {
        const char *what;
        QSizeF screen;
        bool fullscreen, enlarged;
        bool closes;
        QStringList uiCalls;
        bool enlargedAfter;
    };
    // The order shows in the tablet rows: both are fullscreen, but the enlarged one shrinks first
    // and the other closes without turning the screen. The phone row returns to portrait before
    // closing is considered.
    const QList<Case> cases{
        {"phone fullscreen: portrait, the page stays", {844, 390}, true, false, false,
         {"orientations portraitUp,portraitDown", "systemUi manual top,bottom"}, false},
        {"tablet landscape enlarged: first back shrinks", {1180, 820}, true, true, false, {}, false},
        {"tablet landscape: the second back closes", {1180, 820}, true, false, true, {}, false},
        {"plain row: pauses and closes", {390, 844}, false, false, true, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // New pages for each row, because a row that closes takes its page away.
        const int page = pushPages();
        ScreenMetrics::instance().setOverrideSize(c.screen);
        globals().setIsFullscreen(c.fullscreen);
        pc->setEnlarged(c.enlarged);
        ui->clearCalls();
        // The player is shared by the rows, so the pause is measured as a difference. It is paused
        // only when the page closes.
        const int pauses = player->count("pause");
        pc->topBarBack();
        EXPECT_EQ(Navigator::instance().topId() != page, c.closes);
        EXPECT_EQ(player->count("pause") - pauses, c.closes ? 1 : 0);
        EXPECT_EQ(ui->calls(), c.uiCalls);
        EXPECT_EQ(pc->enlarged(), c.enlargedAfter);
        Navigator::instance().reset();
    }
}

TEST_F(PlayerControlsTest, BarGeometry)
{
    // progress row + button row: phone landscape 56 + 48, tablet landscape enlarged 70 + 56
    EXPECT_EQ(ControlBarController::progressRowHeight(false, false, false) + ControlBarController::buttonRowHeight(false, false, false), 56);
    // Landscape phone: 56 + 48 = 104. For the enlarged tablet below, 70 + 56 = 126.
    EXPECT_EQ(ControlBarController::progressRowHeight(true, false, false) + ControlBarController::buttonRowHeight(true, false, false), 104);
    EXPECT_EQ(ControlBarController::progressRowHeight(true, true, true) + ControlBarController::buttonRowHeight(true, true, true), 126);
    EXPECT_EQ(ControlBarController::progressRowHeight(false, true, true), 56); // not fullscreen
    // insets: 12 in portrait; landscape: 16 + the notch side's inset on both sides
    EXPECT_EQ(ControlBarController::sideInset(false, true, 30, 44), 12);
    // The second flag picks which inset counts: 16 + 44 = 60 when it is true, 16 + 30 = 46 when
    // false.
    EXPECT_EQ(ControlBarController::sideInset(true, true, 30, 44), 60);
    EXPECT_EQ(ControlBarController::sideInset(true, false, 30, 44), 46);
}

TEST_F(PlayerControlsTest, SliderDragMarksTheDragAndTheEndSeeksAndShowsDanmaku)
{
    ScopedClockScale fast(0.01);
    FakeVideoPlayer *player = playingPlayer();
    auto *danmaku = ControllerRegistry::instance().findOrCreate<DanmakuController>();
    danmaku->setDanmakuShown(false); // switched off in the settings panel
    globals().setTopControlsVisible(true);
    globals().setBottomControlsVisible(true);
    // Two separate timers run here, the player's for the controls and the bar's own. Ending the
    // drag cancels the bar's, and the player's has to do the hiding.
    pc->restartControlsHideTimer();
    bar->restartBarHideTimer();
    ASSERT_TRUE(bar->barHidePending());

    // The slider's value is rounded to whole milliseconds, not cut off: 1234.6 gives 1235 and
    // 2000.4 gives 2000.
    bar->progressChanged(1234.6);
    EXPECT_TRUE(globals().progressDragging());
    EXPECT_FALSE(pc->followPosition());
    EXPECT_FALSE(danmaku->danmakuShown());
    EXPECT_EQ(globals().positionMs(), 1235);
    bar->progressChanged(2000.4);
    EXPECT_EQ(globals().positionMs(), 2000);

    // Seeks to the last dragged position and turns danmaku on, even though it was off before the
    // drag began.
    bar->progressChangeEnded();
    EXPECT_FALSE(bar->barHidePending()); // cancelled only, while still dragging
    EXPECT_FALSE(globals().progressDragging());
    EXPECT_TRUE(pc->followPosition());
    EXPECT_TRUE(danmaku->danmakuShown());
    EXPECT_EQ(player->calls().last(), "seekTo 2000");
    // the player's own controls timer still hides the controls
    EXPECT_TRUE(spinUntil([] { return !globals().bottomControlsVisible(); }));
    // Top, bottom and opacity must change together, or invisible controls would still count as
    // shown.
    EXPECT_FALSE(globals().topControlsVisible());
    EXPECT_EQ(pc->controlsOpacity(), 0.0);

    // a bar timer that fires during a drag leaves the controls up
    globals().setTopControlsVisible(true);
    globals().setBottomControlsVisible(true);
    // Started before the drag flag is set, so the timer is already running when the drag begins
    // and has to check the flag as it fires.
    bar->restartBarHideTimer();
    globals().setProgressDragging(true);
    // Waits for the scaled delay plus a 50 ms margin, so the timer has had time to fire before the
    // controls are checked.
    QTest::qWait(Clock::scaled(ControlBarController::BarHideMs) + 50);
    EXPECT_TRUE(globals().bottomControlsVisible());
    globals().setProgressDragging(false);
}

TEST_F(PlayerControlsTest, DanmakuAreaSliderSwitchesDanmakuBackOnAfterEachChange)
{
    ScopedClockScale fast(0.1);
    auto *danmaku = ControllerRegistry::instance().findOrCreate<DanmakuController>();
    danmaku->setDanmakuShown(false);
    // The slider gives fractions, but the divisor is whole: 3.2 becomes 3. Danmaku stays off at
    // first and returns after the delay.
    bar->danmakuAreaChanged(3.2);
    EXPECT_EQ(pc->danmakuAreaDivisor(), 3);
    EXPECT_FALSE(danmaku->danmakuShown());
    EXPECT_EQ(Clock::requested().last(), ControlBarController::DanmakuBackMs);
    EXPECT_TRUE(spinUntil([&] { return danmaku->danmakuShown(); }));
    // The panel's switch acts at once, without the delay used after an area change.
    bar->setDanmakuShown(false);
    EXPECT_FALSE(danmaku->danmakuShown());
}

