// The player screen driven by mouse events offscreen: the real gesture
// handlers, a side panel above them, and the system back of a phone in
// fullscreen.
#include "PlayerPageUrls.h"
#include "AsyncTest.h"
#include "QmlPageHarness.h"
#include "frame/core/FrameSettings.h"
#include "frame/screen/PageObservers.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/SystemUi.h"
#include "platform/navigation/Navigator.h"
#include "playback/controllers/ControlBarController.h"
#include "playback/controllers/PlayerController.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/state/PlayerGlobals.h"

#include <functional>

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;
using yj::test::QmlPageHarness;
using yj::test::spinUntil;

namespace {


// Unlike a test that only sets flags, this fixture gives the page its real surroundings: a route
// on the navigator, a simulated phone that can turn, and a fake player already playing. Input goes
// through the window, and the results are read from the globals, the items and the fake's call
// list.
class PlayerTouchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        globals().resetForViewing();
        globals().setPlaybackSpeed(1.0);
        // The drag tests compare against this 0.5: above it means the gesture took effect, exactly
        // 0.5 means it never arrived.
        globals().setScreenBrightness(0.5);
        MessageChannelRegistry::instance().setHandler(
            "brightness_volume", [](const QString &, const QVariantMap &) -> QCoro::Task<ChannelReply> {
                co_return ChannelReply::failure("none"); // keeps the values in place
            });
        // a simulated phone that turns with the orientation lock
        FrameSettings::instance().setValue(QString::fromLatin1(DesktopSystemUi::SettingKey), "390x844");
        // Created after the setting is stored, so the simulated size is there whenever this object
        // reads it.
        SystemUi::setCurrent(std::make_shared<DesktopSystemUi>());
        // A page below the player gives the back key somewhere to go. The returned id of the
        // player route is handed to the page in load() and later tells whether the player is still
        // on top.
        Navigator::instance().pushPage(QUrl("qrc:/Home.qml"));
        routeId = Navigator::instance().pushPage(QUrl("qrc:/PlayerPage.qml"));
    }

    void TearDown() override
    {
        // Takes things down from the top: first the page, then the routes, then the controllers.
        // The handler, the screen size and the simulated phone follow only after the pending
        // events have run, so closing code still finds them.
        harness.reset();
        Navigator::instance().reset();
        ControllerRegistry::instance().closeAll();
        QCoreApplication::processEvents();
        MessageChannelRegistry::instance().removeHandler("brightness_volume");
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        SystemUi::setCurrent(nullptr);
        // Also drops the simulated phone size written in SetUp().
        FrameSettings::instance().resetToDefaults();
        globals().resetForViewing();
        // Cleared by hand in addition to resetForViewing(), since tests here may end in landscape
        // or locked.
        globals().setIsFullscreen(false);
        globals().setScreenLocked(false);
        QCoreApplication::processEvents();
    }

    static PlayerGlobals &globals() { return PlayerGlobals::instance(); }

    // Loads the page and then puts a playing video into it, so gestures have something to pause,
    // speed up or seek. Gives nullptr when the page did not load.
    PlayerController *load(QSize screen = {390, 844})
    {
        ScreenMetrics::instance().setOverrideSize(QSizeF(screen));
        harness = std::make_unique<QmlPageHarness>();
        root = qobject_cast<QQuickItem *>(
            harness->loadPage(PlayerScreenUrl, {{"routeId", routeId}, {"availableHeight", screen.height()}}, screen));
        if (!root)
            return nullptr;
        auto *pc = ControllerRegistry::instance().find<PlayerController>();
        // a playing video
        auto *player = new FakeVideoPlayer(VideoSource{"http://127.0.0.1:1/v.m3u8", {}, VideoFormatHint::Hls});
        // The fake is initialized and reports its duration of 10 minutes and its playing state
        // before the globals get it. The flags that follow must agree with it, or a double tap
        // would not lead to a pause.
        test::await(player->initialize());
        player->reportDuration(600'000);
        player->reportPlaying(true);
        globals().setVideoController(player);
        globals().setIsPlaying(true);
        globals().setPlaybackStarted(true);
        return pc;
    }

    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(harness->find(name)); }
    bool visible(const char *name) const
    {
        QQuickItem *i = item(name);
        return i && i->isVisible();
    }
    // Computed anew on each call, which matters after a rotation has moved the items. A missing
    // item gives the point (0, 0), so check that the item is visible before clicking there.
    QPoint centre(const char *name) const
    {
        QQuickItem *i = item(name);
        return i ? i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint() : QPoint();
    }
    // Looked up through the globals each time, as the current player may be replaced. Gives
    // nullptr when there is none or it is no fake.
    FakeVideoPlayer *player() const { return qobject_cast<FakeVideoPlayer *>(globals().videoController()); }

    int routeId = 0;
    FakeVideoPlayerFactory fakes;
    std::unique_ptr<QmlPageHarness> harness;
    QQuickItem *root = nullptr;
};

} // namespace

TEST_F(PlayerTouchTest, DoubleTapPlaysOrPausesWithoutTogglingTheControls)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    // The layout has hidden the controls, so a stray single tap would show up as the flag turning
    // on.
    ASSERT_FALSE(globals().topControlsVisible());
    QTest::mouseDClick(harness->window(), Qt::LeftButton, {}, centre("gestureLeft"));
    // The video is playing, so the double tap must result in exactly one pause; two would mean
    // both taps were counted.
    EXPECT_TRUE(spinUntil([&] { return player()->count("pause") == 1; }));
    // well past the double-tap interval: the controls never came up
    QTest::qWait(PlayerController::doubleTapIntervalMs() + 100);
    EXPECT_FALSE(globals().topControlsVisible());
    EXPECT_FALSE(globals().bottomControlsVisible());
}

// Follows one held press from start to end: the badge and the double speed while it lasts, normal
// speed after it.
TEST_F(PlayerTouchTest, LongPressShowsTheBadgeAndEndsAtNormalSpeed)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    // Starts from a speed other than 1 to show what the release does: 1.5 becomes 2 during the
    // press and then 1, not 1.5 again.
    globals().setPlaybackSpeed(1.5);
    const QPoint at = centre("gestureRight");
    QTest::mousePress(harness->window(), Qt::LeftButton, {}, at);
    // The button stays down while events run, until the hold is long enough to count as a long
    // press.
    ASSERT_TRUE(spinUntil([&] { return visible("speedBadge"); }));
    EXPECT_EQ(item("speedBadge")->property("text").toString(), "2倍加速中...");
    EXPECT_DOUBLE_EQ(globals().playbackSpeed(), 2.0);
    QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(visible("speedBadge"));
    EXPECT_DOUBLE_EQ(globals().playbackSpeed(), 1.0);
    // The last call shows that the player itself was told, and not only the global value changed.
    EXPECT_EQ(player()->calls().last(), "setPlaybackSpeed 1");
    // the press was no tap
    QTest::qWait(PlayerController::doubleTapIntervalMs() + 100);
    EXPECT_FALSE(globals().topControlsVisible());
}

TEST_F(PlayerTouchTest, DragUpOnTheLeftHalfShowsTheBrightness)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    QQuickWindow *w = harness->window();
    const QPoint start = centre("gestureLeft");
    QTest::mousePress(w, Qt::LeftButton, {}, start);
    // Ten moves of 5 pixels, 50 in all. The offset is subtracted because y grows downwards in the
    // window.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(w, start - QPoint(0, 5 * i));
    EXPECT_TRUE(visible("brightnessIndicator"));
    // the first move past the drag distance chooses the axis; each later move is one step
    EXPECT_GT(globals().screenBrightness(), 0.5);
    // The expected text is built from the brightness actually reached, so the test does not depend
    // on the size or number of steps. At 0.55 it would be "亮度: 55".
    EXPECT_EQ(item("brightnessIndicator")->property("text").toString(),
              "亮度: " + QString::number(qRound(globals().screenBrightness() * 100)));
    // Released where the last move ended, so the release adds no further movement.
    QTest::mouseRelease(w, Qt::LeftButton, {}, start - QPoint(0, 50));
    EXPECT_FALSE(visible("brightnessIndicator"));
    EXPECT_FALSE(globals().topControlsVisible()); // a drag is no tap
}

TEST_F(PlayerTouchTest, AnOpenSidePanelKeepsTouchesFromTheGestureHalves)
{
    PlayerController *pc = load({844, 390});
    ASSERT_TRUE(pc);
    // The panels are overlay routes of the navigator. This makes the harness show them above the
    // page, in the same window.
    ASSERT_TRUE(harness->addOverlayRoutes());
    auto *bar = ControllerRegistry::instance().find<ControlBarController>();
    ASSERT_TRUE(bar);
    bar->openSpeedPanel();
    ASSERT_TRUE(harness->waitFor("speedPanel"));
    // a drag on the left half, under the barrier, does not reach the half;
    // the barrier's press closes the panel
    QQuickWindow *w = harness->window();
    // The same drag that raises the brightness when no panel is open, so an unchanged 0.5 means
    // that the barrier caught it.
    const QPoint start = centre("gestureLeft");
    QTest::mousePress(w, Qt::LeftButton, {}, start);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(w, start - QPoint(0, 5 * i));
    QTest::mouseRelease(w, Qt::LeftButton, {}, start - QPoint(0, 50));
    EXPECT_DOUBLE_EQ(globals().screenBrightness(), 0.5);
    EXPECT_FALSE(visible("brightnessIndicator"));
    // With the panel gone the player route is on top again; the press closed the panel and nothing
    // beneath it.
    EXPECT_EQ(Navigator::instance().topId(), routeId);
    // nor was it a tap
    QTest::qWait(PlayerController::doubleTapIntervalMs() + 100);
    EXPECT_FALSE(globals().topControlsVisible());
}

// Goes through the back key twice: the first press is taken by the page's interception and only
// turns the phone, the second one leaves the page.
TEST_F(PlayerTouchTest, EscapeOnAPhoneInFullscreenReturnsToPortraitAndKeepsThePage)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    // The harness loads the player screen alone, so the item that turns the key into a back step
    // is added to the window separately.
    ASSERT_TRUE(harness->addToWindow(QUrl("qrc:/Yunjian/Frame/views/SystemBackKey.qml")));
    globals().setBottomControlsVisible(true);
    pc->setControlsOpacity(1.0);
    // The button can be clicked only once the bar is up, as the layout hid the controls during the
    // load.
    ASSERT_TRUE(spinUntil([&] { return visible("fullscreenButton"); }));
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre("fullscreenButton"));
    // the screen turned; the layout set fullscreen and installed the back
    ASSERT_TRUE(spinUntil([] { return globals().isFullscreen(); }));
    // The orientation lock makes the simulated phone swap its sides, from 390x844 to 844x390.
    EXPECT_EQ(ScreenMetrics::instance().logicalScreenSize(), QSizeF(844, 390));
    EXPECT_TRUE(Navigator::instance().hasBackInterception(routeId));

    QTest::keyClick(harness->window(), Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([] { return !globals().isFullscreen(); }));
    EXPECT_EQ(ScreenMetrics::instance().logicalScreenSize(), QSizeF(390, 844));
    EXPECT_EQ(Navigator::instance().topId(), routeId);
    // The interception must go together with fullscreen. If it stayed, the next Escape would be
    // swallowed and the page could not be left.
    EXPECT_FALSE(Navigator::instance().hasBackInterception(routeId));
    // in portrait the back leaves
    QTest::keyClick(harness->window(), Qt::Key_Escape);
    EXPECT_NE(Navigator::instance().topId(), routeId);
}

TEST_F(PlayerTouchTest, ScreenshotsOfTheControlsAndPanels)
{
    // Fills in the texts and brings up the controls. Call it after load(), whose layout hides
    // them.
    auto show = [this](PlayerController *pc) {
        globals().setVideoName("山海情");
        globals().setEpisodeName("第36集");
        globals().setClockText("21:07");
        globals().setPositionMs(65'000);
        globals().setDurationMs(1'440'000);
        globals().setTopControlsVisible(true);
        globals().setBottomControlsVisible(true);
        pc->setControlsOpacity(1.0);
    };
    PlaybackLines lines;
    QList<EpisodeLink> episodes;
    // One line has 45 episodes, one has no name and only 8, and one has a name but no episodes, so
    // the line panel also has to cope with an empty name and an empty list.
    for (int i = 1; i <= 45; ++i)
        episodes.append({QString("第%1集").arg(i), QString("http://127.0.0.1:1/%1.m3u8").arg(i)});
    lines.append(PlaybackLine{"极速线路", episodes});
    lines.append(PlaybackLine{QString(), episodes.mid(0, 8)});
    lines.append(PlaybackLine{"备用线路", {}});

    // phone portrait with controls
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    show(pc);
    QTest::qWait(400);
    EXPECT_FALSE(harness->screenshot("controls-phone-portrait").isEmpty());
    // Each further layout needs a fresh page: the old one and its controllers go first, so load()
    // finds the new controller.
    harness.reset();
    ControllerRegistry::instance().closeAll();
    QCoreApplication::processEvents();

    // phone fullscreen with both rows, insets of a notch on the right
    ScreenMetrics::instance().setSafeArea(QMarginsF(0, 0, 34, 0));
    pc = load({844, 390});
    ASSERT_TRUE(pc);
    ASSERT_TRUE(harness->addOverlayRoutes());
    globals().setLandscapeRight(true);
    globals().setPlaybackLines(lines);
    globals().setEpisodes(episodes);
    // The index counts from 0, so 35 is episode 36, the one named in show(). It falls into the
    // group 31-45, and the grid checked below therefore holds 45 - 30 = 15 entries.
    globals().setEpisodeIndex(35);
    show(pc);
    QTest::qWait(400);
    EXPECT_DOUBLE_EQ(item("bottomBar")->height(), 104);
    // The row starts at the bar's margin of 16 plus the inset of 34, at x = 50.
    EXPECT_EQ(item("progressRow")->x(), 16 + 34);
    EXPECT_FALSE(harness->screenshot("controls-phone-fullscreen").isEmpty());

    auto *bar = ControllerRegistry::instance().find<ControlBarController>();
    ASSERT_TRUE(bar);
    // The functions hold a plain pointer to the controller, so they may run only until closeAll()
    // further down.
    const QList<std::pair<const char *, std::function<void()>>> panels{
        {"speedPanel", [bar] { bar->openSpeedPanel(); }},
        {"danmakuSettingsPanel", [bar] { bar->openDanmakuSettings(); }},
        {"lineSwitchPanel", [bar] { bar->openLinePanel(); }},
        {"episodePanel", [bar] { bar->openEpisodePanel(); }},
        {"skipPanel", [bar] { bar->openSkipPanel(); }},
    };
    // Taken before a panel opens. The page may have observers of its own, so only the difference
    // counts.
    const int observers = PageObservers::instance().count();
    for (const auto &[name, open] : panels) {
        open();
        ASSERT_TRUE(harness->waitFor(name)) << name;
        // the episode panel follows window changes while it is open
        EXPECT_EQ(PageObservers::instance().count(), observers + (QString(name) == "episodePanel" ? 1 : 0)) << name;
        // Lets the opening movement finish before the picture is taken.
        QTest::qWait(450);
        EXPECT_FALSE(harness->screenshot(QString("panel-") + name).isEmpty());
        if (QString(name) == "episodePanel") {
            QQuickItem *grid = item("episodeGrid");
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->property("count").toInt(), 15); // 31-45
            EXPECT_EQ(grid->property("columns").toInt(), 6);
        }
        // Each panel is closed before the next one opens, so the observer count compared in the
        // next round starts from the baseline again.
        EXPECT_TRUE(Navigator::instance().closeTopOverlay()) << name;
        EXPECT_TRUE(spinUntil([&] { return !visible(name); })) << name;
    }

    // Objects waiting in deleteLater() are deleted here explicitly, since plain event processing
    // outside a running event loop can leave them queued. Without it the episode panel's observer
    // might still be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PageObservers::instance().count(), observers); // removed at disposal

    // locked: only the side buttons
    globals().setScreenLocked(true);
    QTest::qWait(400);
    EXPECT_FALSE(harness->screenshot("controls-phone-locked").isEmpty());
    globals().setScreenLocked(false);
    harness.reset();
    ControllerRegistry::instance().closeAll();
    QCoreApplication::processEvents();
    // TearDown() does not touch the safe area, so the test removes its notch itself; otherwise
    // later layouts would be shifted by it.
    ScreenMetrics::instance().setSafeArea({});

    // tablet landscape, enlarged: bigger rows
    pc = load({1180, 820});
    ASSERT_TRUE(pc);
    pc->setEnlarged(true);
    show(pc);
    QTest::qWait(400);
    // The enlarged tablet bar is 126 high, against 104 on the phone in fullscreen.
    EXPECT_DOUBLE_EQ(item("bottomBar")->height(), 126);
    EXPECT_FALSE(harness->screenshot("controls-tablet-enlarged").isEmpty());
}

TEST_F(PlayerTouchTest, ProgressSliderClampsToItsRangeWhileTheTextsShowTheTruth)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    globals().setBottomControlsVisible(true);
    // position and duration go in; value and to are what the slider must then hold, and
    // positionText is the time shown beside it.
    struct Case {
        qint64 position, duration;
        double value, to;
        QString positionText;
    };
    // The slider is limited, the text is not: at 90'000 of 60'000 ms the slider stands at 60'000,
    // while the text says 00:01:30. With no duration the slider's range is empty and the text
    // still counts.
    const QList<Case> cases{
        {0, 0, 0, 0, "00:00:00"},              // no duration yet: 0 .. 0
        {5'000, 0, 0, 0, "00:00:05"},
        {90'000, 60'000, 60'000, 60'000, "00:01:30"}, // past the end: at the end
        {30'000, 60'000, 30'000, 60'000, "00:00:30"},
    };
    for (const Case &c : cases) {
        globals().setDurationMs(c.duration);
        globals().setPositionMs(c.position);
        // Runs after both values are set, so the slider is judged by the pair and not by a new
        // duration with the old position.
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(item("progressSlider")->property("to").toDouble(), c.to) << c.position;
        EXPECT_DOUBLE_EQ(item("progressSlider")->property("value").toDouble(), c.value) << c.position;
        EXPECT_EQ(item("positionText")->property("text").toString(), c.positionText);
    }
}

// A line that mixes landscape and portrait clips, as a person goes through
// it with the fullscreen button: every press out of the normal page leads
// back to it.
TEST_F(PlayerTouchTest, TheFullscreenButtonAlwaysLeadsBackToThePageOnAMixedLine)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    // Raises the bottom controls first, because each turn of the screen hides them. The button's
    // position is read only at the click, so it is right in both orientations.
    const auto pressFullscreen = [&] {
        globals().setBottomControlsVisible(true);
        ASSERT_TRUE(spinUntil([&] { return visible("fullscreenButton"); }));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre("fullscreenButton"));
    };
    // All of it must hold at once: neither fullscreen nor enlarged, the phone upright and the
    // player at its normal height. The exact comparison works because 390 × 9/16 = 219.375 has an
    // exact binary form.
    const auto onThePage = [&] {
        return !globals().isFullscreen() && !pc->enlarged()
               && ScreenMetrics::instance().logicalScreenSize() == QSizeF(390, 844)
               && item("playerArea")->height() == 390.0 * 9 / 16;
    };

    // a landscape clip goes to landscape; the next clip is a portrait one
    pc->setIsPortraitVideo(false);
    pressFullscreen();
    ASSERT_TRUE(spinUntil([] { return globals().isFullscreen(); }));
    // The clip type changes while the screen is already in landscape. The next press must go by
    // the mode the screen is in, not enlarge the player for the new portrait clip.
    pc->setIsPortraitVideo(true);
    pressFullscreen();
    EXPECT_TRUE(spinUntil(onThePage)) << "enlarged: " << pc->enlarged();

    // a portrait clip is enlarged in portrait; the next clip is a landscape one
    pressFullscreen();
    // For a portrait clip the same button enlarges the player instead of turning the phone.
    ASSERT_TRUE(spinUntil([&] { return pc->enlarged(); }));
    pc->setIsPortraitVideo(false);
    // The reverse mix: leaving the enlarged state has priority over turning to landscape for the
    // new clip.
    pressFullscreen();
    EXPECT_TRUE(spinUntil(onThePage)) << "fullscreen: " << globals().isFullscreen();
}

// The first press on the fullscreen button right after a seek by dragging
// the progress slider is taken, by mouse and by finger.
TEST_F(PlayerTouchTest, TheFullscreenButtonTakesTheFirstPressAfterASliderSeek)
{
    PlayerController *pc = load();
    ASSERT_TRUE(pc);
    QQuickWindow *w = harness->window();
    // Static, so the touch device is created once and then kept for the rest of the process.
    static QPointingDevice *finger = QTest::createTouchDevice();
    // Both rounds use one page. Each has to end in portrait, where the next one starts.
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "finger" : "mouse");
        globals().setBottomControlsVisible(true);
        pc->setControlsOpacity(1.0);
        ASSERT_TRUE(spinUntil([&] { return visible("fullscreenButton"); }));
        // The call list keeps growing, and the second round already holds the first one's seek, so
        // only an increase proves a new seek.
        const int seeks = player()->calls().filter("seekTo").size();
        QQuickItem *slider = item("progressSlider");
        // Starts at 30% of the width and moves 80 pixels to the right in ten steps, enough to be a
        // drag.
        const QPoint start = slider->mapToScene(QPointF(slider->width() * 0.3, slider->height() / 2)).toPoint();
        if (touch) {
            // The temporary sequence sends its event when it is destroyed at the end of the
            // statement, so press, moves and release arrive one by one. The same id 0 makes them
            // one finger.
            QTest::touchEvent(w, finger).press(0, start, w);
            for (int step = 1; step <= 10; ++step)
                QTest::touchEvent(w, finger).move(0, start + QPoint(8 * step, 0), w);
            QTest::touchEvent(w, finger).release(0, start + QPoint(80, 0), w);
        } else {
            QTest::mousePress(w, Qt::LeftButton, {}, start);
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(w, start + QPoint(8 * step, 0));
            QTest::mouseRelease(w, Qt::LeftButton, {}, start + QPoint(80, 0));
        }
        // Waits for the seek alone and sends no other input, so the press that follows really is
        // the first one after the drag.
        ASSERT_TRUE(spinUntil([&] { return player()->calls().filter("seekTo").size() > seeks; }));
        ASSERT_TRUE(visible("fullscreenButton"));
        if (touch) {
            QTest::touchEvent(w, finger).press(0, centre("fullscreenButton"), w);
            QTest::touchEvent(w, finger).release(0, centre("fullscreenButton"), w);
        } else {
            QTest::mouseClick(w, Qt::LeftButton, {}, centre("fullscreenButton"));
        }
        EXPECT_TRUE(spinUntil([] { return globals().isFullscreen(); }));
        // back to portrait for the next way
        globals().setBottomControlsVisible(true);
        // The turn to landscape hid the controls, so the button has to come up again before it can
        // be clicked.
        ASSERT_TRUE(spinUntil([&] { return visible("fullscreenButton"); }));
        // The way back uses the mouse in both rounds; only the press after the seek is under test.
        QTest::mouseClick(w, Qt::LeftButton, {}, centre("fullscreenButton"));
        ASSERT_TRUE(spinUntil([] { return !globals().isFullscreen(); }));
    }
}
