// The player's touch surface and the back of a phone in landscape (the
// gesture halves and the page forward their events to PlayerController).
#include "playback/controllers/PlayerController.h"

#include "frame/screen/ScreenMetrics.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/device/SystemUi.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/Clock.h"
#include "playback/controllers/ControlBarController.h"
#include "playback/controllers/PlaybackScope.h"
#include "playback/state/PlayerGlobals.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>

namespace yj {

namespace {
const QString Channel = QStringLiteral("brightness_volume");
// The same ids go to publish() when a vertical drag changes a level and when it ends, so both the
// showing and the hiding of an indicator reach them.
const QStringList LevelIndicators{QStringLiteral("yinliang"), QStringLiteral("liangdu")};
} // namespace

int PlayerController::doubleTapIntervalMs()
{
    // The interval within which the toolkit reports a second tap as a double.
    if (qGuiApp && qGuiApp->styleHints())
        return qGuiApp->styleHints()->mouseDoubleClickInterval();
    // Used when there is no application object or style hints to ask.
    return 400;
}

// Holds the tap back for the double-tap interval; applyTap() runs only if gestureDoubleTap() has
// not stopped the timer by then.
void PlayerController::gestureTap()
{
    // deleteLater() frees the old timer only once the event loop runs, so it is stopped first or
    // it could still fire beside the new one.
    if (m_tapTimer) {
        m_tapTimer->stop();
        m_tapTimer->deleteLater();
    }
    m_tapTimer = Clock::makeTimer(doubleTapIntervalMs(), this, true);
    connect(m_tapTimer, &QTimer::timeout, this, &PlayerController::applyTap);
    m_tapTimer->start();
}

void PlayerController::gestureDoubleTap()
{
    // The first tap of the pair was a part of this gesture, not a tap.
    if (m_tapTimer)
        m_tapTimer->stop();
    // Tested after the timer is stopped, so a double tap on a locked screen does not end up as a
    // single tap either.
    if (PlayerGlobals::instance().screenLocked())
        return;
    togglePlayPause();
}

void PlayerController::applyTap()
{
    // This runs from a timer, and the controller may have closed since the tap.
    if (isClosed())
        return;
    auto &g = PlayerGlobals::instance();
    // Each flag is flipped on its own, so bars that differ stay different; opacity and the hide
    // timer follow the bottom one.
    g.setTopControlsVisible(!g.topControlsVisible());
    g.setBottomControlsVisible(!g.bottomControlsVisible());
    setControlsOpacity(g.bottomControlsVisible() ? 1.0 : 0.0);
    if (g.bottomControlsVisible())
        restartControlsHideTimer();
}

void PlayerController::longPressStarted()
{
    auto &g = PlayerGlobals::instance();
    setSpeedBadgeHidden(false);
    if (VideoPlayer *player = g.videoController())
        player->setPlaybackSpeed(LongPressSpeed);
    g.setPlaybackSpeed(LongPressSpeed);
}

void PlayerController::longPressEnded()
{
    auto &g = PlayerGlobals::instance();
    setSpeedBadgeHidden(true);
    if (VideoPlayer *player = g.videoController())
        player->setPlaybackSpeed(1.0);
    // longPressStarted() keeps no earlier speed, so the end of the press sets 1.0 outright.
    g.setPlaybackSpeed(1.0);
}

// Each event moves the level by one fixed LevelStep however large its delta is, so the number of
// events sets the change. A negative delta, upwards, raises it.
void PlayerController::verticalDragUpdate(bool rightHalf, double delta)
{
    auto &g = PlayerGlobals::instance();
    if (g.screenLocked())
        return;
    double v = rightHalf ? g.systemVolume() : g.screenBrightness();
    // A delta within the threshold changes nothing, yet the level is still stored, shown and sent
    // below.
    if (delta < -DragThreshold)
        v += LevelStep;
    else if (delta > DragThreshold)
        v -= LevelStep;
    v = std::clamp(v, 0.0, 1.0);
    auto &channels = MessageChannelRegistry::instance();
    if (!rightHalf) {
        g.setScreenBrightness(v);
        setBrightnessIndicatorHidden(false);
        channels.invoke(Channel, QStringLiteral("setBrightness"), {{QStringLiteral("brightness"), v}}); // not awaited
    } else {
        g.setSystemVolume(v);
        setVolumeIndicatorHidden(false);
        channels.invoke(Channel, QStringLiteral("setVolume"), {{QStringLiteral("volume"), v}}); // not awaited
        // The player's own volume stays at full, so the system volume alone sets the loudness.
        if (VideoPlayer *player = g.videoController())
            player->setVolume(1.0);
    }
    publish(LevelIndicators);
}

// The half that was dragged is not known here, so both indicators are hidden.
void PlayerController::verticalDragEnded()
{
    setVolumeIndicatorHidden(true);
    setBrightnessIndicatorHidden(true);
    publish(LevelIndicators);
}

// Moves only the shared position, one second per event; the player itself seeks once, in
// horizontalDragEnded().
void PlayerController::horizontalDragUpdate(double delta)
{
    auto &g = PlayerGlobals::instance();
    if (g.screenLocked())
        return;
    setFollowPosition(false);
    VideoPlayer *player = g.videoController();
    const bool playing = player && !player->isDisposed() && player->value().isPlaying;
    if (!playing)
        return;
    const qint64 position = g.positionMs();
    if (delta > DragThreshold) {
        if (position < g.durationMs())
            g.setPositionMs(position + 1000);
    } else if (delta < -DragThreshold) {
        // From 1001 ms up a full second comes off and leaves at least 1 ms; anything lower snaps
        // to the start. So 1500 becomes 500, and 800 becomes 0.
        if (position >= 1001)
            g.setPositionMs(position - 1000);
        else if (position > 0)
            g.setPositionMs(0);
    }
}

void PlayerController::horizontalDragEnded()
{
    auto &g = PlayerGlobals::instance();
    // Comes before the lock test, so the hide timer restarts on a locked screen too.
    restartControlsHideTimer();
    if (g.screenLocked())
        return;
    setFollowPosition(true);
    if (VideoPlayer *player = g.videoController())
        player->seekTo(g.positionMs());
}

// True means the back press was used up here. updateBackInterception() installs this as the
// route's handler.
bool PlayerController::interceptBack()
{
    auto &g = PlayerGlobals::instance();
    if (!g.isFullscreen())
        return false;
    if (g.screenLocked()) {
        showTextToast(QStringLiteral("请先解锁屏幕"));
        return true;
    }
    ensurePlaybackController<ControlBarController>()->toggleFullscreen();
    return true;
}

// Undoes one layer per press: first the enlarged view, then the landscape orientation, and only
// then the page.
void PlayerController::topBarBack()
{
    auto &g = PlayerGlobals::instance();
    if (g.isFullscreen()) {
        if (m_enlarged) {
            setEnlarged(false);
            publishPlayerArea();
            return;
        }
        // A wide screen in landscape has no portrait step to go back to, so it falls through and
        // leaves the page.
        if (!(isWideScreen() && isLandscape())) {
            SystemUi::current().setPreferredOrientations({ScreenOrientation::PortraitUp, ScreenOrientation::PortraitDown});
            SystemUi::current().setManualMode({QStringLiteral("top"), QStringLiteral("bottom")});
            return;
        }
    }
    g.pauseVideoController();
    Navigator::instance().goBack();
}

// Keeps the handler on one route at most, with m_backRoute naming it, or 0 for none. It is
// installed only in landscape on a screen that is not wide.
void PlayerController::updateBackInterception(int routeId, bool landscape, bool wide)
{
    auto &nav = Navigator::instance();
    if (routeId <= 0)
        return;
    // When the route changes, say from 3 to 5, the handler on 3 must go before m_backRoute forgets
    // it.
    if (m_backRoute != 0 && m_backRoute != routeId)
        nav.clearBackInterception(m_backRoute);
    m_backRoute = 0;
    if (!landscape || wide) {
        nav.clearBackInterception(routeId);
        return;
    }
    m_backRoute = routeId;
    // The navigator holds the handler and may outlive this controller; the guarded pointer then
    // turns null and the handler answers false.
    QPointer<PlayerController> self(this);
    nav.setBackInterception(routeId, [self] { return self && !self->isClosed() && self->interceptBack(); });
}

} // namespace yj
