/*
 * Drives the player's bottom bar: it hides the controls after a pause, turns slider drags into
 * position changes and seeks, switches fullscreen, sets the speed and opens the side panels. State
 * shared with the rest of the player lives in PlayerGlobals, and the player and danmaku
 * controllers are reached through the registry. The drag flag there ties the parts together: while
 * it is set, no new hide starts and a hide that fires does nothing. A drag therefore has to finish
 * through progressChangeEnded, which clears the flag, lets the player drive the position again and
 * seeks. Fullscreen changes on a phone mostly just request an orientation and leave the fullscreen
 * flag to the rebuilt layout.
 */
#include "playback/controllers/ControlBarController.h"

#include "frame/screen/ScreenMetrics.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/SystemUi.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/Clock.h"
#include "playback/controllers/DanmakuController.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/controllers/LineListController.h"
#include "playback/controllers/PlaybackScope.h"
#include "playback/controllers/PlayerController.h"
#include "playback/state/PlayerGlobals.h"

#include <cmath>

namespace yj {

namespace {
// Runs during static initialisation; the bool exists only to give the declare call a place to run.
const bool declaredControlBarController = ControllerRegistry::declare<ControlBarController>();

QUrl panelPage(const char *file) { return QUrl(QStringLiteral("qrc:/Yunjian/Playback/panels/") + QLatin1String(file)); }

void portraitWithBars(SystemUi &ui)
{
    ui.setPreferredOrientations({ScreenOrientation::PortraitUp, ScreenOrientation::PortraitDown});
    ui.setManualMode({QStringLiteral("top"), QStringLiteral("bottom")});
}
} // namespace

int showSidePanel(const QUrl &content, double widthFraction)
{
    return Navigator::instance().openOverlay(RouteKind::SidePanel, content,
                                             {{QStringLiteral("widthFraction"), widthFraction}});
}

ControlBarController::ControlBarController(QObject *parent) : Controller(parent)
{
    // The chips carry their own selected mark, so a speed change from anywhere has to make QML
    // read the whole list again.
    connect(&PlayerGlobals::instance(), &PlayerGlobals::playbackSpeedChanged, this,
            &ControlBarController::speedChipsChanged);
}

void ControlBarController::close()
{
    if (m_hideTimer)
        m_hideTimer->stop();
    if (m_danmakuTimer)
        m_danmakuTimer->stop();
    // Resets the shared value only; the player itself is not told.
    PlayerGlobals::instance().setPlaybackSpeed(1.0);
}

// ---- hide timer and slider ------------------------------------------------------

void ControlBarController::restartBarHideTimer()
{
    // The old timer is retired before the drag check, so a call during a drag still cancels the
    // pending hide. deleteLater keeps the object alive until control is back in the event loop.
    if (m_hideTimer) {
        m_hideTimer->stop();
        m_hideTimer->deleteLater();
    }
    if (PlayerGlobals::instance().progressDragging())
        return;
    m_hideTimer = Clock::makeTimer(BarHideMs, this, true);
    connect(m_hideTimer, &QTimer::timeout, this, &ControlBarController::hideBarNow);
    m_hideTimer->start();
}

void ControlBarController::hideBarNow()
{
    auto &g = PlayerGlobals::instance();
    // The drag is tested again here because progressChanged does not stop a timer that is already
    // running, so the slider may have been grabbed since the start.
    if (isClosed() || g.progressDragging())
        return;
    g.setBottomControlsVisible(false);
    g.setTopControlsVisible(false);
    // Looked up with find and tested for null, so hiding also works when no player controller is
    // registered.
    if (auto *player = ControllerRegistry::instance().find<PlayerController>())
        player->setControlsOpacity(0.0);
}

void ControlBarController::progressChanged(double value)
{
    auto &g = PlayerGlobals::instance();
    g.setProgressDragging(true);
    // Stops playback from writing the position while the finger moves it, otherwise the two would
    // fight over the slider.
    ensurePlaybackController<PlayerController>()->setFollowPosition(false);
    ensurePlaybackController<DanmakuController>()->setDanmakuShown(false);
    // Rounding NaN or infinity to an integer has no defined result, so such a value leaves the
    // position as it was, though the drag still counts as begun. 1234.6 becomes 1235 ms.
    if (std::isfinite(value))
        g.setPositionMs(std::llround(value));
}

void ControlBarController::progressChangeEnded()
{
    auto &g = PlayerGlobals::instance();
    restartBarHideTimer(); // still dragging: this only cancels the bar's own hide
    g.setProgressDragging(false);
    ensurePlaybackController<PlayerController>()->setFollowPosition(true);
    ensurePlaybackController<DanmakuController>()->setDanmakuShown(true);
    // Only the end of the drag seeks, to the last position progressChanged stored; the changes in
    // between never touch the video.
    if (VideoPlayer *player = g.videoController())
        player->seekTo(g.positionMs());
}

// ---- fullscreen -------------------------------------------------------------------

void ControlBarController::toggleFullscreen()
{
    auto &g = PlayerGlobals::instance();
    auto &ui = SystemUi::current();
    auto *player = ensurePlaybackController<PlayerController>();
    const bool wide = isWideScreen();
    if (!wide && (g.isFullscreen() || player->enlarged())) {
        // A phone out of the normal page goes back to it, whichever way it
        // left: a line of portrait and landscape clips can be in landscape
        // with the player still enlarged from a portrait clip, and turning
        // only that back would alternate between the two forever.
        const bool wasEnlarged = player->enlarged();
        // wasEnlarged has to be read before this point, since the enlarged state is cleared below.
        // The player area is republished only if that state really changed.
        portraitWithBars(ui);
        player->setEnlarged(false);
        if (wasEnlarged)
            player->publishPlayerArea();
        // Leaving landscape rebuilds the player, whose layout clears the
        // fullscreen flag.
        return;
    }
    // Reached on a phone in its normal page, or on a wide screen in any state. A wide screen never
    // changes orientation here; it only toggles the enlarged player.
    if (!player->isPortraitVideo() || wide) {
        if (!wide) {
            // An empty list, where portraitWithBars names the top and bottom bars.
            ui.setManualMode({});
            if (auto *panel = ControllerRegistry::instance().find<DetailPanelController>())
                panel->setBackToTopVisible(false);
            ui.setPreferredOrientations({ScreenOrientation::LandscapeRight});
            // Must match the orientation requested above, because sideInset picks the safe area of
            // the notch side from such a flag.
            g.setLandscapeRight(true);
            // The turn rebuilds the player, whose layout sets the fullscreen flag.
            return;
        }
        if (player->enlarged()) {
            player->setEnlarged(false);
        } else {
            player->setEnlarged(true);
            // The player is enlarged even when the screen is not in landscape; the toast then asks
            // the viewer to unlock rotation.
            if (!isLandscape())
                showTextToast(QStringLiteral("请解除屏幕锁定旋转屏幕方可全屏观看!"));
        }
        player->publishPlayerArea();
        return;
    }
    // A portrait video on a phone: enlarged in portrait, never turned.
    portraitWithBars(ui);
    player->setEnlarged(true);
    player->publishPlayerArea();
}

// ---- speeds -----------------------------------------------------------------------

QList<double> ControlBarController::speeds() { return {0.5, 1.0, 1.25, 1.5, 2.0}; }

QString ControlBarController::speedLabel(double speed)
{
    // Six significant digits without trailing zeros: 1.25 gives "1.25x", while 1.0 gives "1" and
    // needs the ".0" added to read "1.0x".
    QString text = QString::number(speed, 'g', 6);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

QVariantList ControlBarController::speedChips() const
{
    const double current = PlayerGlobals::instance().playbackSpeed();
    QVariantList chips;
    // Exact comparison is enough because a chip hands its own value back to chooseSpeed. A speed
    // outside the list leaves no chip selected.
    for (double s : speeds())
        chips.append(QVariantMap{{QStringLiteral("value"), s},
                                 {QStringLiteral("label"), speedLabel(s)},
                                 {QStringLiteral("selected"), s == current}});
    return chips;
}

void ControlBarController::chooseSpeed(double speed)
{
    auto &g = PlayerGlobals::instance();
    // Without a player the speed is still stored, so the chips follow the choice.
    if (VideoPlayer *player = g.videoController())
        player->setPlaybackSpeed(speed);
    g.setPlaybackSpeed(speed);
    // Closes whichever overlay is on top, so this expects to be called from the speed panel while
    // it is the top one.
    Navigator::instance().closeTopOverlay();
}

// ---- danmaku --------------------------------------------------------------------

void ControlBarController::setDanmakuShown(bool on) { ensurePlaybackController<DanmakuController>()->setDanmakuShown(on); }

void ControlBarController::danmakuAreaChanged(double value)
{
    setDanmakuShown(false);
    // Clamped before rounding, so the divisor stays within 1 to 4: 0.3 gives 1, 2.6 gives 3 and 9
    // gives 4. A value that is not finite keeps the old divisor, but danmaku still blink off and
    // on.
    if (std::isfinite(value))
        ensurePlaybackController<PlayerController>()->setDanmakuAreaDivisor(int(std::lround(std::clamp(value, 1.0, 4.0))));
    // Each change shows danmaku again 50 ms later (a timer per change).
    QPointer<ControlBarController> self(this);
    QTimer *later = Clock::makeTimer(DanmakuBackMs, this, true);
    connect(later, &QTimer::timeout, this, [self, later] {
        later->deleteLater();
        if (self && !self->isClosed())
            self->setDanmakuShown(true);
    });
    later->start();
    // Holds the newest timer only, which close stops; an earlier one that fires later is held back
    // by the isClosed test in its handler.
    m_danmakuTimer = later;
}

// ---- the bar's buttons ------------------------------------------------------------

void ControlBarController::openSpeedPanel() { showSidePanel(panelPage("SpeedPanel.qml"), SpeedPanelWidth); }

void ControlBarController::openDanmakuSettings()
{
    showSidePanel(panelPage("DanmakuSettingsPanel.qml"), DanmakuPanelWidth);
}

void ControlBarController::openLinePanel()
{
    // Rebuilt before the panel opens, so its first frame already has the current lines.
    ensurePlaybackController<LineListController>()->rebuildLineChips();
    showSidePanel(panelPage("LineSwitchPanel.qml"), LinePanelWidth);
}

void ControlBarController::openEpisodePanel() { showSidePanel(panelPage("EpisodePanel.qml"), EpisodePanelWidth); }

void ControlBarController::openSkipPanel() { showSidePanel(panelPage("IntroOutroSkipPanel.qml"), SkipPanelWidth); }

void ControlBarController::repair() { ensurePlaybackController<PlayerController>()->handlePlaybackError(); }

// ---- geometry ---------------------------------------------------------------------

int ControlBarController::progressRowHeight(bool fullscreen, bool wide, bool enlarged)
{
    // The taller row needs all three flags; any one missing gives 56.
    return fullscreen && wide && enlarged ? 70 : 56;
}

int ControlBarController::buttonRowHeight(bool landscape, bool wide, bool enlarged)
{
    // Zero height means that portrait has no separate button row.
    if (!landscape)
        return 0;
    return wide && enlarged ? 56 : 48;
}

double ControlBarController::sideInset(bool landscape, bool landscapeRight, double leftSafe, double rightSafe)
{
    if (!landscape)
        return 12;
    // With landscapeRight false and a left safe area of 44, both sides get 60.
    return 16 + (landscapeRight ? rightSafe : leftSafe);
}

} // namespace yj
