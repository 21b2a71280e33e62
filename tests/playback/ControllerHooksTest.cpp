// The player screen's controller (controls, their 5 s timer, lock and side
// buttons, brightness and volume at start) and the start and close steps of
// the watch page's other controllers.
#include "PlaybackFixture.h"
#include "ScopedClockScale.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/device/BrightnessVolumePlugin.h"
#include "playback/controllers/CastController.h"
#include "playback/controllers/ControlBarController.h"
#include "playback/controllers/DanmakuController.h"
#include "DanmakuServiceFake.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/controllers/LineListController.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

// Checks what playback controllers leave in the shared player state when they start, run and
// close. A test puts a controller into the registry, which runs its start step, then calls it or
// changes the globals it reads; closeAll runs the close step. State a start step reads must
// therefore be set before the put. Effects that arrive through a timer, a channel or the network
// need the event loop, so those tests wait with spinUntil or a signal spy, mostly under a
// shortened clock.
class ControllerHooks : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        // A drag keeps the controls from hiding and a lock changes what the side button does, so
        // both flags have to be false before a test begins.
        globals().setProgressDragging(false);
        globals().setScreenLocked(false);
    }
    template <typename T>
    T *put()
    {
        // The registry gets the bare pointer and the tests never delete it; they keep using the
        // returned pointer while the controller is registered.
        return ControllerRegistry::instance().put(new T);
    }
    static void setControls(bool top, bool bottom)
    {
        globals().setTopControlsVisible(top);
        globals().setBottomControlsVisible(bottom);
    }
};

} // namespace

TEST_F(ControllerHooks, ToggleControlsTable)
{
    auto *pc = put<PlayerController>();
    const struct {
        bool top, bottom;
        // The expected state of both bars after the toggle. They appear only when both were
        // hidden; a single visible bar already counts as shown, so {true, false} ends with both
        // hidden rather than both visible.
        bool shown;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << c.bottom);
        setControls(c.top, c.bottom);
        pc->toggleControls();
        EXPECT_EQ(globals().topControlsVisible(), c.shown);
        EXPECT_EQ(globals().bottomControlsVisible(), c.shown);
        EXPECT_EQ(pc->controlsOpacity(), c.shown ? 1.0 : 0.0);
    }
}

TEST_F(ControllerHooks, ControlsHideFiveSecondsAfterTheLastRestart)
{
    // Held by pointer so that this scale can end in the middle of the test and a faster one take
    // its place.
    auto fast = std::make_unique<ScopedClockScale>(0.2); // 5 s = 1 s
    auto *pc = put<PlayerController>();
    EXPECT_TRUE(Clock::requested().contains(PlayerController::ControlsHideMs)); // started by the start hook
    setControls(false, false);
    pc->toggleControls();
    // A predicate that is never true turns spinUntil into a plain wait that keeps the event loop
    // running; here it lasts a tenth of the scaled hide time.
    spinUntil([] { return false; }, 100);
    ASSERT_TRUE(globals().topControlsVisible());
    QElapsedTimer sinceRestart;
    pc->restartControlsHideTimer(); // restarted: the 5 s count again
    sinceRestart.start();
    ASSERT_TRUE(spinUntil([] { return !PlayerGlobals::instance().topControlsVisible(); }));
    // Measured from the restart, not from the first start (timers may fire a
    // little early, never much); a slower machine only makes it later.
    EXPECT_GE(sinceRestart.elapsed(), Clock::scaled(PlayerController::ControlsHideMs) * 9 / 10);
    EXPECT_FALSE(globals().bottomControlsVisible());
    EXPECT_EQ(pc->controlsOpacity(), 0.0);
    // The reset has to come first: in a plain assignment the new scale would be constructed before
    // the old one was destroyed, and their lifetimes would overlap.
    fast.reset();
    fast = std::make_unique<ScopedClockScale>(0.02); // 5 s = 100 ms

    // While the progress bar is dragged the controls stay, also when the
    // drag began after the timer started.
    setControls(false, false);
    // The toggle starts the hide timer and the drag begins afterwards, so the flag has to be
    // looked at when the timer fires, not just when it starts.
    pc->toggleControls();
    globals().setProgressDragging(true);
    // Three times the scaled 100 ms, long enough for a hide to have happened if the drag did not
    // hold it back.
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(globals().topControlsVisible());
    pc->restartControlsHideTimer();
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(globals().topControlsVisible());
    globals().setProgressDragging(false);
    // The hide expected next comes from this restart; the test does not rely on the end of the
    // drag to start the timer again.
    pc->restartControlsHideTimer();
    EXPECT_TRUE(spinUntil([] { return !PlayerGlobals::instance().topControlsVisible(); }));
}

TEST_F(ControllerHooks, LayoutLockAndSideButtons)
{
    fakes.setScript(FakeVideoScript{}.withDuration(600000));
    openVideo("剧", {{"A", {media("a1")}}});
    FakeVideoPlayer *p = waitForPlayer(media("a1"));
    ASSERT_TRUE(waitForPlaying(p));
    auto *pc = playerController();

    // Both bars start visible so that the change to fullscreen has something to hide.
    setControls(true, true);
    pc->layoutChanged(true, false);
    EXPECT_TRUE(globals().isFullscreen());
    EXPECT_FALSE(globals().topControlsVisible());
    EXPECT_FALSE(globals().bottomControlsVisible());
    pc->layoutChanged(false, false);
    EXPECT_FALSE(globals().isFullscreen());

    // Unlocked: the side button turns to the other landscape side.
    ui->clearCalls();
    // The side flag starts out false, so the first press goes right and the second comes back
    // left. The recorded calls show that each press also requests the orientation, not just flips
    // the flag.
    pc->sideButtonAction();
    EXPECT_TRUE(globals().landscapeRight());
    pc->sideButtonAction();
    EXPECT_FALSE(globals().landscapeRight());
    EXPECT_EQ(ui->calls(), (QStringList{"orientations landscapeRight", "orientations landscapeLeft"}));

    // Locked: it pauses and plays.
    pc->toggleScreenLock();
    EXPECT_TRUE(globals().screenLocked());
    p->reportPosition(5000);
    // The locked button chooses between pause and play by the playing state, so the test makes
    // sure of it before the first press.
    ASSERT_TRUE(globals().isPlaying());
    pc->sideButtonAction();
    EXPECT_EQ(p->count("pause"), 1);
    EXPECT_FALSE(globals().isPlaying());
    // Opening the video has already played it, so the second press is measured against the count
    // so far.
    const int plays = p->count("play");
    pc->sideButtonAction();
    EXPECT_EQ(p->count("play"), plays + 1);
    pc->toggleScreenLock();
    EXPECT_EQ(toasts(), (QStringList{"屏幕已锁定", "屏幕已解锁"}));
}

TEST_F(ControllerHooks, PlayerControllerStartAndClose)
{
    auto &channels = MessageChannelRegistry::instance();
    // The start step reads brightness and volume through this channel, so the handler and its two
    // values have to be in place before the controller is put.
    BrightnessVolumePlugin::registerWith(channels);
    auto &device = BrightnessVolumePlugin::instance();
    device.reset();
    await(device.handle("setBrightness", {{"value", 0.3}}));
    await(device.handle("setVolume", {{"value", 0.8}}));
    // Set to the opposite of the expected value, so that the check after the put proves a reset
    // and not a default.
    globals().setLandscapeRight(true);

    auto *pc = put<PlayerController>();
    EXPECT_TRUE(pc->followPosition());
    EXPECT_FALSE(globals().landscapeRight());
    // The volume arrives through the event loop. Brightness is checked without a wait of its own,
    // so it has to be there no later than the volume.
    ASSERT_TRUE(spinUntil([] { return qFuzzyCompare(PlayerGlobals::instance().systemVolume(), 0.8); }));
    EXPECT_DOUBLE_EQ(globals().screenBrightness(), 0.3);

    pc->setStatusText("视频缓冲中...");
    globals().setLandscapeRight(true);
    ControllerRegistry::instance().closeAll();
    // The controller is read after closeAll, so closing must leave the object alive at least until
    // control returns to the event loop.
    EXPECT_EQ(pc->statusText(), "努力加载中...");
    EXPECT_FALSE(globals().landscapeRight());
    channels.removeHandler("brightness_volume");
}

TEST_F(ControllerHooks, DetailPanelScrollsAfterTwoSecondsWhileLoading)
{
    ScopedClockScale fast(0.02);
    // An empty episode list stands for a page still loading and selects the delayed scroll, 2000
    // ms or 40 ms at this scale.
    globals().setEpisodes({});
    auto *panel = put<DetailPanelController>();
    QSignalSpy scrolls(panel, &DetailPanelController::scrollRequested);
    // Changed after the start step, so the index has to be read when the timer fires; one captured
    // at the start would miss the 3.
    globals().setEpisodeIndex(3); // the resume got there meanwhile
    ASSERT_TRUE(scrolls.wait(yj::test::EventCeilingMs));
    EXPECT_EQ(scrolls.first().value(0).toInt(), 3);
    EXPECT_EQ(scrolls.first().value(1).toInt(), 250);
    EXPECT_TRUE(Clock::requested().contains(2000));

    panel->setStripOffset(299);
    // The limit is inclusive: 299 is not yet far, 300 is, and scrolling back to 12 clears the
    // state again.
    EXPECT_FALSE(panel->stripScrolledFar());
    panel->setStripOffset(300);
    EXPECT_TRUE(panel->stripScrolledFar());
    panel->setStripOffset(12);
    EXPECT_FALSE(panel->stripScrolledFar());
}

TEST_F(ControllerHooks, DetailPanelScrollsAtOnceWhenEpisodesExist)
{
    globals().setEpisodes({{"1", "u1"}, {"2", "u2"}});
    globals().setEpisodeIndex(1);
    auto *panel = put<DetailPanelController>();
    QSignalSpy scrolls(panel, &DetailPanelController::scrollRequested);
    // The signal may already have been counted, and wait only sees later ones, so the count is
    // tested first.
    ASSERT_TRUE(scrolls.count() == 1 || scrolls.wait(yj::test::EventCeilingMs));
    EXPECT_EQ(scrolls.first().value(0).toInt(), 1);
}

TEST_F(ControllerHooks, ComposerSendsOnceWhenItLosesTheFocusWithText)
{
    DanmakuServiceFake service(fake);
    auto *danmaku = put<DanmakuController>();
    QSignalSpy cleared(danmaku, &DanmakuController::composerCleared);
    danmaku->composerFocusChanged(true);
    danmaku->composerFocusChanged(false); // empty: nothing

    globals().setPositionMs(12345);
    danmaku->setComposedText("好看");
    danmaku->composerFocusChanged(true); // still typing
    danmaku->composerFocusChanged(false);
    danmaku->composerFocusChanged(false);
    // The text is gone before any request has been waited for. That early clearing is what makes
    // the second focus loss find nothing and keeps the send single.
    EXPECT_TRUE(danmaku->composedText().isEmpty());
    EXPECT_EQ(cleared.count(), 1);
    ASSERT_TRUE(spinUntil([&] { return service.sends().size() == 1; }));
    spinUntil([] { return false; }, 100); // no second send follows
    ASSERT_EQ(service.sends().size(), 1);
    const auto body = nlohmann::ordered_json::parse(service.sends()[0].body.toStdString());
    EXPECT_EQ(body["text"], "好看");
    EXPECT_EQ(body["time"], 12345);
    EXPECT_EQ(body["color"], "white"); // no colour chosen yet
}

TEST_F(ControllerHooks, CastStartPausesAndControlBarCloseResetsSpeed)
{
    openVideo("剧", {{"A", {media("a1")}}});
    FakeVideoPlayer *p = waitForPlayer(media("a1"));
    ASSERT_TRUE(waitForPlaying(p));
    // Counted before the put, so that just the pause made by the start step of casting is
    // measured.
    const int pauses = p->count("pause");
    put<CastController>();
    EXPECT_EQ(p->count("pause"), pauses + 1);
    EXPECT_EQ(p->count("play"), 1); // nothing resumes it

    put<ControlBarController>();
    globals().setPlaybackSpeed(1.5);
    ControllerRegistry::instance().closeAll();
    EXPECT_EQ(globals().playbackSpeed(), 1.0);
}

TEST_F(ControllerHooks, LineChipsAndParseEntriesFollowTheViewing)
{
    openVideo("剧", {{"甲", {media("a1")}}, {"乙", {media("b1")}}});
    ASSERT_TRUE(waitForPlayer(media("a1")));
    auto *chips = put<LineListController>();
    ASSERT_EQ(chips->lineChips().size(), 2);
    EXPECT_EQ(chips->lineChips()[0].toMap().value("label").toString(), "甲");
    EXPECT_TRUE(chips->lineChips()[0].toMap().value("selected").toBool());
    EXPECT_FALSE(chips->lineChips()[1].toMap().value("selected").toBool());
    // The selection is read right after the call, so the switch has to update the chips without
    // waiting for the new line to load.
    chips->switchLine(1); // the fullscreen line panel
    EXPECT_TRUE(chips->lineChips()[1].toMap().value("selected").toBool());
    EXPECT_EQ(globals().lineLabels(), (QStringList{"甲", "乙"}));
    EXPECT_EQ(globals().episodeNames(), QStringList{"第1集"});
}
