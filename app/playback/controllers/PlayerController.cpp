/*
 * Runs the life of a video player on the watch page, from a media address to the next episode or
 * the failover. startPlayer makes a player current and initialises it asynchronously; success
 * attaches the listener, whose reports drive the status, progress, skips and completion, while a
 * failure is retried once and then goes to handlePlaybackError. Much of the state lives in
 * PlayerGlobals and is shared with the session and the parse controller, so code that resumes
 * after a wait or a nested call first checks that its player is still the current one. One
 * restartable timer per purpose paces the controls, tip, hint and progress.
 */
#include "playback/controllers/PlayerController.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/store/JsonFileStore.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/SystemUi.h"
#include "platform/media/PlaybackFocus.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/Clock.h"
#include "platform/PropertyUpdate.h"
#include "playback/PlaySessionController.h"
#include "playback/controllers/DanmakuController.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/controllers/ParseController.h"
#include "playback/controllers/PlaybackScope.h"
#include "playback/player/VideoPlayerFactory.h"
#include "playback/state/PlayerGlobals.h"
#include "playback/state/SkipSetting.h"

#include <QScopeGuard>
#include <QTime>
#include <QUrl>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace yj {

namespace {

// The constant exists for its initialiser: declaring the controller type happens while the file's
// statics are set up, with no explicit call.
const bool declaredPlayerController = ControllerRegistry::declare<PlayerController>();

const QStringList PlayOne{QStringLiteral("playone")};

// A channel answer that is a number, as a real.
std::optional<double> numberOf(const ChannelReply &reply)
{
    // A failed call and a value of another type, such as a string or a bool, both give no number,
    // so the caller leaves the stored level as it is.
    if (!reply.ok)
        return std::nullopt;
    switch (reply.value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        break;
    default:
        return std::nullopt;
    }
    const double v = reply.value.toDouble();
    // NaN has to be refused here, since clamp would hand it through unchanged. Finite values are
    // forced into 0 to 1, so 1.4 becomes 1.0.
    if (!std::isfinite(v))
        return std::nullopt;
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

PlayerController::PlayerController(QObject *parent) : Controller(parent)
{
    // Another player (the offline one) starts: the watch page's video stops
    // where it is, so two videos never sound together.
    connect(&PlaybackFocus::instance(), &PlaybackFocus::focusTaken, this, [this](QObject *holder) {
        // Taking the focus for this controller's own video must not pause that video, hence the
        // comparison with the holder.
        if (holder != this && !isClosed())
            PlayerGlobals::instance().pauseVideoController();
    });
}

PlayerController::~PlayerController() { detachPlayerListener(); }

void PlayerController::setResolutionText(const QString &v) { updateProperty(this, m_resolutionText, v, &PlayerController::resolutionTextChanged); }
void PlayerController::setStatusText(const QString &v) { updateProperty(this, m_statusText, v, &PlayerController::statusTextChanged); }
void PlayerController::setVolumeIndicatorHidden(bool v) { updateProperty(this, m_volumeIndicatorHidden, v, &PlayerController::volumeIndicatorHiddenChanged); }
void PlayerController::setBrightnessIndicatorHidden(bool v)
{
    updateProperty(this, m_brightnessIndicatorHidden, v, &PlayerController::brightnessIndicatorHiddenChanged);
}
void PlayerController::setSpeedBadgeHidden(bool v) { updateProperty(this, m_speedBadgeHidden, v, &PlayerController::speedBadgeHiddenChanged); }
void PlayerController::setFollowPosition(bool v) { updateProperty(this, m_followPosition, v, &PlayerController::followPositionChanged); }
void PlayerController::setEnlarged(bool v) { updateProperty(this, m_enlarged, v, &PlayerController::enlargedChanged); }
void PlayerController::setTipVisible(bool v) { updateProperty(this, m_tipVisible, v, &PlayerController::tipVisibleChanged); }
void PlayerController::setIsShortVideo(bool v) { updateProperty(this, m_isShortVideo, v, &PlayerController::isShortVideoChanged); }
void PlayerController::setIsPortraitVideo(bool v) { updateProperty(this, m_isPortraitVideo, v, &PlayerController::isPortraitVideoChanged); }
void PlayerController::setDanmakuAreaDivisor(int v) { updateProperty(this, m_danmakuAreaDivisor, v, &PlayerController::danmakuAreaDivisorChanged); }
void PlayerController::setIntroMs(qint64 v) { updateProperty(this, m_introMs, v, &PlayerController::introMsChanged); }
void PlayerController::setOutroMs(qint64 v) { updateProperty(this, m_outroMs, v, &PlayerController::outroMsChanged); }
void PlayerController::setControlsOpacity(double v) { updateProperty(this, m_controlsOpacity, v, &PlayerController::controlsOpacityChanged); }


// Unlike the plain setters, this one also publishes the player area, so an unchanged value returns
// early and causes no rebuild.
void PlayerController::setFillVideo(bool v)
{
    if (m_fillVideo == v)
        return;
    m_fillVideo = v;
    emit fillVideoChanged();
    publish(PlayOne);
}

// ---- lifecycle -------------------------------------------------------------

QCoro::Task<void> PlayerController::start()
{
    setFollowPosition(true);
    readBrightnessAndVolume(); // not awaited
    restartControlsHideTimer();
    PlayerGlobals::instance().setLandscapeRight(false);
    co_return;
}

// Leaves the shared state as a next viewing expects it: loading text, orientation flag cleared, no
// timer running, no listener and no focus held. A route of 0 means that no back interception was
// installed.
void PlayerController::close()
{
    if (m_backRoute != 0)
        Navigator::instance().clearBackInterception(m_backRoute);
    setStatusText(QString::fromUtf8(LoadingText));
    PlayerGlobals::instance().setLandscapeRight(false);
    for (QTimer *t : {m_controlsTimer.data(), m_tipTimer.data(), m_slowHintTimer.data(), m_progressTimer.data(),
                      m_tapTimer.data()}) {
        if (t)
            t->stop();
    }
    detachPlayerListener();
    PlaybackFocus::instance().release(this);
}

// Callers do not wait for this, so the controller may be gone when an answer arrives; the QPointer
// guards each publish, while the globals are written either way. The volume is asked for only
// after the brightness gave a number.
QCoro::Task<void> PlayerController::readBrightnessAndVolume()
{
    QPointer<PlayerController> self(this);
    const QString channel = QStringLiteral("brightness_volume");
    const ChannelReply brightness = co_await MessageChannelRegistry::instance().invoke(channel, QStringLiteral("brightness"));
    const auto b = numberOf(brightness);
    if (!b)
        co_return;
    PlayerGlobals::instance().setScreenBrightness(*b);
    if (self)
        self->publish({QStringLiteral("liangdu")});
    const ChannelReply volume = co_await MessageChannelRegistry::instance().invoke(channel, QStringLiteral("volume"));
    const auto v = numberOf(volume);
    if (!v)
        co_return;
    PlayerGlobals::instance().setSystemVolume(*v);
    if (self)
        self->publish({QStringLiteral("yinliang")});
}

// ---- timers ----------------------------------------------------------------

void PlayerController::restartTimer(QPointer<QTimer> &timer, int ms, void (PlayerController::*slot)())
{
    // The old timer is stopped at once so it cannot fire before its deferred deletion. Deleting it
    // later also allows a restart from within that timer's own timeout. The caller's pointer is
    // passed by reference and ends up on the new timer.
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
    timer = Clock::makeTimer(ms, this, true);
    connect(timer, &QTimer::timeout, this, slot);
    timer->start();
}

// ---- screen actions --------------------------------------------------------

void PlayerController::toggleControls()
{
    auto &g = PlayerGlobals::instance();
    // Only when both bars are hidden does a tap show them; with one bar visible it hides both.
    // Hiding leaves the timer running, as its firing merely sets the same hidden state again.
    if (!g.topControlsVisible() && !g.bottomControlsVisible()) {
        g.setTopControlsVisible(true);
        g.setBottomControlsVisible(true);
        setControlsOpacity(1.0);
        restartControlsHideTimer();
    } else {
        g.setTopControlsVisible(false);
        g.setBottomControlsVisible(false);
        setControlsOpacity(0.0);
    }
}

void PlayerController::restartControlsHideTimer()
{
    // The stop comes before the drag check, so a call during a drag cancels the pending hide
    // without arming a new one.
    if (m_controlsTimer)
        m_controlsTimer->stop();
    if (PlayerGlobals::instance().progressDragging())
        return;
    restartTimer(m_controlsTimer, ControlsHideMs, &PlayerController::hideControlsNow);
}

void PlayerController::hideControlsNow()
{
    auto &g = PlayerGlobals::instance();
    // A drag may have begun after the timer was armed, so the flag is checked again when it fires.
    if (g.progressDragging())
        return;
    g.setBottomControlsVisible(false);
    g.setTopControlsVisible(false);
    setControlsOpacity(0.0);
}

void PlayerController::toggleScreenLock()
{
    auto &g = PlayerGlobals::instance();
    g.setScreenLocked(!g.screenLocked());
    showTextToast(g.screenLocked() ? QStringLiteral("屏幕已锁定") : QStringLiteral("屏幕已解锁"));
}

void PlayerController::sideButtonAction()
{
    auto &g = PlayerGlobals::instance();
    if (g.screenLocked()) {
        togglePlayPause();
        return;
    }
    if (g.landscapeRight()) {
        // The flag is changed together with the orientation request, because the next press picks
        // its side from the flag alone.
        SystemUi::current().setPreferredOrientations({ScreenOrientation::LandscapeLeft});
        g.setLandscapeRight(false);
    } else {
        SystemUi::current().setPreferredOrientations({ScreenOrientation::LandscapeRight});
        g.setLandscapeRight(true);
    }
}

void PlayerController::togglePlayPause()
{
    auto &g = PlayerGlobals::instance();
    VideoPlayer *player = g.videoController();
    if (!player)
        return;
    if (g.isPlaying()) {
        g.pauseVideoController();
    } else {
        // The focus is taken before playing, so that another holder can give way before this video
        // sounds.
        PlaybackFocus::instance().take(this);
        player->play();
    }
}

void PlayerController::seekTo(qint64 ms)
{
    if (VideoPlayer *player = PlayerGlobals::instance().videoController())
        player->seekTo(ms);
}

void PlayerController::layoutChanged(bool landscape, bool wideLandscape)
{
    Q_UNUSED(wideLandscape)
    auto &g = PlayerGlobals::instance();
    g.setIsFullscreen(landscape);
    g.setTopControlsVisible(false);
    g.setBottomControlsVisible(false);
}

// ---- the video player ------------------------------------------------------

PlaySessionController *PlayerController::session() const
{
    // The remembered session is used while it exists and is open; otherwise the currently active
    // one answers, which may be null, so callers check the result.
    if (m_session && !m_session->isSessionClosed())
        return m_session;
    return PlaySessionController::active();
}

void PlayerController::startPlayer(PlaySessionController *session, const QString &address, bool retry)
{
    if (session)
        m_session = session;
    VideoSource source;
    source.url = address;
    // A user-agent rule for the address applies to both attempts, so the retry then differs only
    // in its format hint. Without a rule the first attempt has an empty user agent and the retry
    // sends RetryUserAgent.
    if (const auto rule = ConfigGlobals::instance().userAgentFor(address)) {
        source.headers = {{QStringLiteral("User-Agent"), rule->ua}, {QStringLiteral("Referer"), QUrl(address).host()}};
    } else {
        source.headers = {{QStringLiteral("User-Agent"), retry ? QString::fromLatin1(RetryUserAgent) : QString()}};
    }
    source.formatHint = retry ? VideoFormatHint::Other : VideoFormatHint::Hls;

    auto &g = PlayerGlobals::instance();
    VideoPlayer *player = VideoPlayerFactory::create(source, &g);
    // Every new player runs at the chosen speed (the speed panel marks it);
    // a player starts at 1.0.
    if (g.playbackSpeed() != 1.0)
        player->setPlaybackSpeed(g.playbackSpeed());
    // The player must be the current one before initialisation starts, because initialisePlayer
    // drops any result whose player is not the global one.
    g.setVideoController(player);
    initialisePlayer(player, address, retry);
}

// Runs unawaited from startPlayer, so the address is taken by value: a reference could dangle once
// the caller returns. The generation is read before the wait and compared after it, which reveals
// a newer play start even if the player pointer still matches.
QCoro::Task<void> PlayerController::initialisePlayer(QPointer<VideoPlayer> player, QString address, bool retry)
{
    QPointer<PlayerController> self(this);
    const quint64 generation = PlayerGlobals::instance().playGeneration();
    const VideoInitResult result = co_await player->initialize();
    auto &g = PlayerGlobals::instance();
    // A newer play start, or the end of the viewing, overtook this one.
    if (!self || self->isClosed() || !player || g.videoController() != player.data()
        || generation != g.playGeneration())
        co_return;
    if (result.ok)
        self->onPlayerInitialised(player, address);
    else
        self->onPlayerInitError(result.error, result.details, address, retry);
}

void PlayerController::onPlayerInitError(const QString &error, const QString &details, const QString &address,
                                         bool retry)
{
    // The first failure starts a new player for the same address with retry set; a failure of that
    // one goes to the failover. An address is therefore initialised at most twice per start.
    if (!retry) {
        qInfo().noquote() << QStringLiteral("======视频ua错误重试...  ") + error + QLatin1Char(' ') + details;
        startPlayer(session(), address, true);
        return;
    }
    qInfo().noquote() << QStringLiteral("======视频onerror ") + error + QLatin1Char(' ') + details;
    handlePlaybackError();
}

void PlayerController::onPlayerInitialised(VideoPlayer *player, const QString &address)
{
    auto &g = PlayerGlobals::instance();
    // The skip setting loads without being waited for: this start goes on
    // with the intro known before it.
    const qint64 intro = m_introMs;
    qInfo().noquote() << QStringLiteral("=======初始化完成 ") + address;
    player->setVolume(std::clamp(g.systemVolume(), 0.0, 1.0));
    // Under a page whose own player holds the focus, a start of ours (the
    // next episode, a failover) stays paused until the user plays it.
    if (!PlaybackFocus::instance().heldByOther(this)) {
        PlaybackFocus::instance().take(this);
        player->play();
    }
    attachPlayerListener(player);
    publish(PlayOne);
    loadSkipSetting(); // not awaited: the steps below see the previous intro
    showStartTip();
    if (intro != 0)
        player->seekTo(intro);

    // A saved position of 3000 ms or less is ignored. With an intro of 90000, a saved 600000 is
    // applied after the intro seek and wins, while a saved 60000 lies inside the intro and the
    // start stays at 90000. The session's mark is cleared by a playback error or a manual
    // interface choice, so the replacement player returns to the saved point.
    const qint64 saved = g.savedPositionMs;
    if (saved <= RestoreThresholdMs)
        return;
    PlaySessionController *s = session();
    const bool restored = s && s->restoredPosition;
    if (intro < saved) {
        if (!restored) {
            qInfo("======执行调整播放记录");
            player->seekTo(saved);
        } else {
            player->seekTo(0);
        }
    }
    // Marks the saved position as dealt with, even when the intro took precedence over it.
    if (s)
        s->restoredPosition = true;
}

// Resets everything that belongs to one player: the old connection, queued reports, and the error
// and completion latches. Detaching first keeps a single connection, so a report is not handled
// twice.
void PlayerController::attachPlayerListener(VideoPlayer *player)
{
    resetPlayerFlags();
    detachPlayerListener();
    m_listened = player;
    m_pendingEvents.clear();
    m_errorHandled = false;
    m_completionHandled = false;
    m_listener = connect(player, &VideoPlayer::valueChanged, this, &PlayerController::onPlayerEvent);
}

// Clearing m_listened matters as much as disconnecting: onPlayerEvent compares queued reports with
// it and drops those of a detached player.
void PlayerController::detachPlayerListener()
{
    if (m_listener)
        disconnect(m_listener);
    m_listener = {};
    m_listened = nullptr;
}

// A player that initialised ends the failover display: the failure view, sniffing state, interface
// picker and loading toasts all go. The outro latch is cleared here for every new player, whereas
// the intro latch is cleared in nextEpisode.
void PlayerController::resetPlayerFlags()
{
    auto &g = PlayerGlobals::instance();
    g.setAllLinesFailed(false);
    g.setSniffing(false);
    if (auto *panel = ControllerRegistry::instance().find<DetailPanelController>())
        panel->setParseListVisible(false);
    ToastService::instance().closeAllLoading();
    outroSkipped = false;
}

void PlayerController::showStartTip()
{
    setTipVisible(true);
    restartTimer(m_tipTimer, StartTipMs, &PlayerController::endStartTip);
}

void PlayerController::endStartTip() { setTipVisible(false); }

void PlayerController::showSlowHint() { restartTimer(m_slowHintTimer, SlowHintMs, &PlayerController::appendSlowHint); }

void PlayerController::appendSlowHint() { setStatusText(m_statusText + QString::fromUtf8(SlowHint)); }

void PlayerController::onPlayerEvent()
{
    VideoPlayer *player = m_listened;
    auto &g = PlayerGlobals::instance();
    if (!player || player != g.videoController() || isClosed())
        return;
    // Commands issued while an event is handled report back through this
    // listener. Such a report (a completion, an error) waits for the current
    // event to end and is handled after it, in the order of the reports.
    if (m_inEvent) {
        m_pendingEvents.append({QPointer<VideoPlayer>(player), player->value()});
        return;
    }
    m_inEvent = true;
    // The guard runs on every way out of the handler. If the flag stayed set, all later reports
    // would be queued and none handled.
    const auto done = qScopeGuard([this] {
        m_inEvent = false;
        m_pendingEvents.clear();
    });
    player->setVolume(1.0);
    // The value is copied because handling it can change the player's state or replace the player;
    // the copy is also what the queued reports are compared with.
    VideoPlayerValue last = player->value();
    handlePlayerValue(player, last);
    while (!m_pendingEvents.isEmpty()) {
        const auto [from, value] = m_pendingEvents.takeFirst();
        if (!from || from.data() != m_listened || from.data() != g.videoController() || isClosed())
            continue; // reported by a player that has been replaced since
        if (value == last)
            continue; // nothing new since the state just handled
        last = value;
        handlePlayerValue(from.data(), value);
    }
}

void PlayerController::handlePlayerValue(VideoPlayer *player, const VideoPlayerValue &v)
{
    auto &g = PlayerGlobals::instance();
    QPointer<VideoPlayer> guard(player);
    // Moving to the next episode may replace or destroy the player in the middle of this method.
    // The QPointer notices destruction, the comparison notices replacement.
    auto stillCurrent = [&] { return guard && guard.data() == g.videoController() && !isClosed(); };
    if (!v.isInitialized)
        return;

    const double w = v.size.width();
    const double h = v.size.height();
    // Equal sides, including an unknown 0 by 0 size, leave the previous orientation untouched.
    if (w < h)
        setIsPortraitVideo(true);
    else if (w > h)
        setIsPortraitVideo(false);
    if (w > 0 && h > 0)
        setResolutionText(v.sizeText());

    g.setClockText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    setStatusText(v.isBuffering ? QStringLiteral("缓冲中...") : QString());

    const qint64 d = v.durationMs();
    const qint64 p = v.positionMs();
    // Without a known duration there is no progress tick, no watch record from here and no intro
    // or outro skip.
    if (d > 0) {
        setIsShortVideo(d < ShortVideoMs);
        if (m_followPosition)
            progressTick(p, d);
        // The latch is set before the seek and stays set for the episode, so dragging back into
        // the intro plays it. With an intro of 90000, a report at 2000 jumps to 90000.
        if (m_introMs > 0 && p < m_introMs && !introSkipped) {
            introSkipped = true;
            player->seekTo(m_introMs);
            showTextToast(QStringLiteral("已自动跳过片头"));
        }
        // The outro point is a position counted from the start, not a length: with 2500000, the
        // first report at or past that point moves on. The latch stops a repeat on the last
        // episode, where the same player stays current.
        if (m_outroMs > 0 && p >= m_outroMs && !outroSkipped) {
            outroSkipped = true;
            nextEpisode(session());
            showTextToast(QStringLiteral("已自动跳过片尾"));
            if (!stillCurrent())
                return;
        }
    }

    // Buffering leaves isPlaying as it was, so togglePlayPause still pauses during a stall of a
    // playing video. A report that is neither buffering nor playing clears isPlaying only past
    // position 0.
    if (v.isBuffering) {
        setStatusText(QStringLiteral("视频缓冲中..."));
        g.setPlaybackStarted(false);
        // Every buffering report writes the status afresh, so every one
        // restarts the hint's 8 s: a hint wiped by a later report of the same
        // stall comes back once that stall has gone on for 8 s more.
        showSlowHint();
    } else if (v.isPlaying) {
        g.setPlaybackStarted(true);
        g.setAllLinesFailed(false);
        g.setIsPlaying(true);
    } else if (p > 0) {
        g.setIsPlaying(false);
    }

    if (d > 0 && p >= d) {
        // A finished player can report its end position several times; the latch lets only the
        // first one advance. On the last episode this keeps the toast from repeating.
        if (!m_completionHandled) {
            m_completionHandled = true;
            qInfo("======视频播放完成");
            nextEpisode(session());
            if (!stillCurrent())
                return;
        }
    } else {
        m_completionHandled = false; // played again from an earlier point
    }

    // One error report per attached player enters the failover; later reports still carrying the
    // error are ignored until a new player is attached.
    if (v.hasError() && !m_errorHandled) {
        m_errorHandled = true;
        qInfo().noquote() << QStringLiteral("======视频出错: ") + v.errorDescription;
        handlePlaybackError();
    }
}

// The first report passes and arms a 1 s timer, and reports before it ends are dropped. With
// reports at 0, 400, 800 and 1200 ms of real time, those at 0 and 1200 get through, so the global
// position can trail the player by about a second.
void PlayerController::progressTick(qint64 positionMs, qint64 durationMs)
{
    if (progressTickPending || !m_followPosition)
        return;
    restartTimer(m_progressTimer, ProgressTickMs, &PlayerController::endProgressTick);
    auto &g = PlayerGlobals::instance();
    g.setPositionMs(positionMs);
    g.setDurationMs(durationMs);
    if (PlaySessionController *s = session())
        s->saveWatchRecord(); // not awaited
    ensurePlaybackController<DanmakuController>()->feedServerDanmaku(positionMs);
    progressTickPending = true;
}

void PlayerController::endProgressTick() { progressTickPending = false; }

void PlayerController::nextEpisode() { nextEpisode(session()); }

void PlayerController::nextEpisode(PlaySessionController *s)
{
    auto &g = PlayerGlobals::instance();
    g.pauseVideoController();
    const auto &episodes = g.episodes();
    // An empty list has size 0, so the limit is -1 and it takes this branch as well. The video is
    // already paused by then and stays on the current episode.
    if (g.episodeIndex() >= episodes.size() - 1) {
        showTextToast(QStringLiteral("已经是最后一集了"));
        return;
    }
    const int next = g.episodeIndex() + 1;
    // Index, name and positions are switched before playEpisodeUrl, so the new start sees the new
    // episode. A saved position of 0 lies below the restore threshold, so nothing is restored for
    // it.
    g.setEpisodeIndex(next);
    g.setEpisodeName(episodes.at(next).name);
    g.savedPositionMs = 0;
    // The position of the previous episode is neither saved for this one
    // nor restored after a failure of this one.
    g.setPositionMs(0);
    // Lets the intro of the new episode be skipped again.
    introSkipped = false;
    const QString url = episodes.at(next).url;
    if (s)
        s->playEpisodeUrl(url);
    if (auto *panel = ControllerRegistry::instance().find<DetailPanelController>())
        panel->rebuildEpisodeList();
}

void PlayerController::resetPlayback()
{
    qInfo("======执行了重置");
    auto &g = PlayerGlobals::instance();
    g.setAllLinesFailed(false);
    g.setPlaybackStarted(false);
    // The listener goes before the player is stopped, so nothing the player reports while stopping
    // is taken for a playback event.
    detachPlayerListener();
    g.stopVideoController();
}

void PlayerController::handlePlaybackError()
{
    auto &g = PlayerGlobals::instance();
    // The position is kept from the last progress tick, and clearing the mark lets the next player
    // seek there: a failure at 125000 resumes at 125000 unless the intro reaches further.
    g.savedPositionMs = g.positionMs();
    if (PlaySessionController *s = session())
        s->restoredPosition = false;
    qInfo("======视频播放错误");
    g.pauseVideoController();
    // Once every line has failed, a further error stops here instead of starting the failover
    // round again.
    if (g.allLinesFailed())
        return;
    auto *parse = ensurePlaybackController<ParseController>();
    // With entries loaded the next interface is tried first; without them there is nothing to
    // switch to within the line, so the line itself is changed.
    if (!parse->parseEntries().isEmpty())
        parse->autoSwitchParseInterface();
    else
        parse->autoSwitchLine();
}

QCoro::Task<void> PlayerController::loadSkipSetting()
{
    QPointer<PlayerController> self(this);
    // A video name is outside text: its key never names one of the
    // application's own settings (skipSettingKey).
    const QString key = skipSettingKey(PlayerGlobals::instance().videoName());
    qint64 intro = 0;
    qint64 outro = 0;
    // An unusable key, a missing value and unreadable text all leave both points at 0, which turns
    // the skips off, since handlePlayerValue requires them to be above 0. Writing the zeros also
    // removes the points of the previous video.
    if (JsonFileStore::isSafeKey(key)) {
        const std::optional<QString> text = co_await readStoreValue(key);
        if (text) {
            if (const auto points = parseSkipSetting(*text)) {
                intro = points->first;
                outro = points->second;
            }
        }
    }
    if (!self)
        co_return;
    self->setIntroMs(intro);
    self->setOutroMs(outro);
}

} // namespace yj
