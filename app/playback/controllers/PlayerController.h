#pragma once

#include "platform/Controller.h"
#include "playback/player/VideoPlayer.h"

#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace yj {

class PlaySessionController;

// The player screen's controller: the view state that the layers over the
// video share (status, resolution, indicators, controls and their 5 s hide
// timer, the lock and the side buttons), and the video player itself: it
// makes a player for every media address (startPlayer), reacts to its
// initialisation and events (position, watch record, intro and outro skips,
// buffering hints, completion, errors) and enters the failover on errors
// (handlePlaybackError).
//
// Update ids: "playone" (player area), "yinliang", "liangdu" (indicators).
class PlayerController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QString resolutionText READ resolutionText WRITE setResolutionText NOTIFY resolutionTextChanged)
    Q_PROPERTY(QString statusText READ statusText WRITE setStatusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool volumeIndicatorHidden READ volumeIndicatorHidden WRITE setVolumeIndicatorHidden NOTIFY volumeIndicatorHiddenChanged)
    Q_PROPERTY(bool brightnessIndicatorHidden READ brightnessIndicatorHidden WRITE setBrightnessIndicatorHidden NOTIFY brightnessIndicatorHiddenChanged)
    Q_PROPERTY(bool speedBadgeHidden READ speedBadgeHidden WRITE setSpeedBadgeHidden NOTIFY speedBadgeHiddenChanged)
    Q_PROPERTY(bool followPosition READ followPosition WRITE setFollowPosition NOTIFY followPositionChanged)
    Q_PROPERTY(bool fillVideo READ fillVideo WRITE setFillVideo NOTIFY fillVideoChanged)
    Q_PROPERTY(bool enlarged READ enlarged WRITE setEnlarged NOTIFY enlargedChanged)
    Q_PROPERTY(bool tipVisible READ tipVisible WRITE setTipVisible NOTIFY tipVisibleChanged)
    Q_PROPERTY(bool isShortVideo READ isShortVideo WRITE setIsShortVideo NOTIFY isShortVideoChanged)
    Q_PROPERTY(bool isPortraitVideo READ isPortraitVideo WRITE setIsPortraitVideo NOTIFY isPortraitVideoChanged)
    Q_PROPERTY(int danmakuAreaDivisor READ danmakuAreaDivisor WRITE setDanmakuAreaDivisor NOTIFY danmakuAreaDivisorChanged)
    Q_PROPERTY(qint64 introMs READ introMs WRITE setIntroMs NOTIFY introMsChanged)
    Q_PROPERTY(qint64 outroMs READ outroMs WRITE setOutroMs NOTIFY outroMsChanged)
    Q_PROPERTY(double controlsOpacity READ controlsOpacity WRITE setControlsOpacity NOTIFY controlsOpacityChanged)

public:
    static constexpr auto LoadingText = "努力加载中...";
    static constexpr auto ResolutionPending = "分辨率获取中";
    static constexpr auto RetryUserAgent = "VIZO/iOS/2.0.13";
    static constexpr auto SlowHint = "\n加载缓慢?手动切换解析或线路试试吧";
    static constexpr int ControlsHideMs = 5000;
    static constexpr int StartTipMs = 10000;
    static constexpr int SlowHintMs = 8000;
    static constexpr int ProgressTickMs = 1000;
    static constexpr qint64 ShortVideoMs = 420000;
    static constexpr qint64 RestoreThresholdMs = 3000;

    explicit PlayerController(QObject *parent = nullptr);
    ~PlayerController() override;

    QCoro::Task<void> start() override;
    void close() override;

    // Observable view state.
    QString resolutionText() const { return m_resolutionText; }
    QString statusText() const { return m_statusText; }
    bool volumeIndicatorHidden() const { return m_volumeIndicatorHidden; }
    bool brightnessIndicatorHidden() const { return m_brightnessIndicatorHidden; }
    bool speedBadgeHidden() const { return m_speedBadgeHidden; }
    bool followPosition() const { return m_followPosition; }
    bool fillVideo() const { return m_fillVideo; }
    bool enlarged() const { return m_enlarged; }
    bool tipVisible() const { return m_tipVisible; }
    bool isShortVideo() const { return m_isShortVideo; }
    bool isPortraitVideo() const { return m_isPortraitVideo; }
    int danmakuAreaDivisor() const { return m_danmakuAreaDivisor; }
    qint64 introMs() const { return m_introMs; }
    qint64 outroMs() const { return m_outroMs; }
    double controlsOpacity() const { return m_controlsOpacity; }
    void setResolutionText(const QString &v);
    void setStatusText(const QString &v);
    void setVolumeIndicatorHidden(bool v);
    void setBrightnessIndicatorHidden(bool v);
    void setSpeedBadgeHidden(bool v);
    void setFollowPosition(bool v);
    Q_INVOKABLE void setFillVideo(bool v);
    void setEnlarged(bool v);
    void setTipVisible(bool v);
    void setIsShortVideo(bool v);
    void setIsPortraitVideo(bool v);
    void setDanmakuAreaDivisor(int v);
    void setIntroMs(qint64 v);
    void setOutroMs(qint64 v);
    void setControlsOpacity(double v);

    // Plain state of the current play start.
    bool introSkipped = false;
    bool outroSkipped = false;
    bool progressTickPending = false;
    QVariantList danmakuRows;

    // Screen actions.
    // A tap on the top layer: shows both control bars when both are hidden,
    // otherwise hides both.
    Q_INVOKABLE void toggleControls();
    // Hides the controls 5 s from now (not while the progress bar is dragged).
    Q_INVOKABLE void restartControlsHideTimer();
    Q_INVOKABLE void toggleScreenLock();
    // Locked: play/pause. Unlocked: turn to the other landscape side.
    Q_INVOKABLE void sideButtonAction();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void seekTo(qint64 ms);
    Q_INVOKABLE void nextEpisode();
    // The screen's layout step: fullscreen in landscape, controls hidden.
    Q_INVOKABLE void layoutChanged(bool landscape, bool wideLandscape);

    // Reads the screen brightness and the system volume from the device.
    QCoro::Task<void> readBrightnessAndVolume();

    // Rebuilds the player area (update id "playone").
    void publishPlayerArea() { publish({QStringLiteral("playone")}); }

    // The touch surface: the two gesture halves forward every event here.
    // A tap is held for the double-tap interval: a second tap within it makes
    // a double tap (play or pause) and the held tap is dropped.
    static constexpr double DragThreshold = 0.1;
    static constexpr double LevelStep = 0.006;
    static constexpr double LongPressSpeed = 2.0;
    Q_INVOKABLE void gestureTap();
    Q_INVOKABLE void gestureDoubleTap();
    Q_INVOKABLE void longPressStarted();
    Q_INVOKABLE void longPressEnded();
    // `delta`: the update's primary delta in logical pixels (down / right
    // positive); one step of 0.006 (level) or 1 s (position) per event.
    Q_INVOKABLE void verticalDragUpdate(bool rightHalf, double delta);
    Q_INVOKABLE void verticalDragEnded();
    Q_INVOKABLE void horizontalDragUpdate(double delta);
    Q_INVOKABLE void horizontalDragEnded();
    // The tap itself: each control flag negated on its own.
    void applyTap();
    bool tapPending() const { return m_tapTimer && m_tapTimer->isActive(); }
    // How long a tap waits for a second one.
    static int doubleTapIntervalMs();

    // The back of a phone in landscape: true keeps the page (locked: a toast;
    // fullscreen: back to portrait). The page's layout installs it on its
    // route only while the screen is landscape and not wide.
    Q_INVOKABLE bool interceptBack();
    // The top bar's back: the plain row pauses and leaves; in fullscreen it
    // first shrinks an enlarged player, then leaves a wide landscape screen
    // (paused), else turns back to portrait.
    Q_INVOKABLE void topBarBack();
    Q_INVOKABLE void updateBackInterception(int routeId, bool landscape, bool wide);

    // The video player.
    // A new player for the media address becomes the current one and is
    // initialised (headers from the user-agent rules; the retry uses the
    // other user agent and format hint).
    void startPlayer(PlaySessionController *session, const QString &address, bool retry = false);
    // Pauses and disposes the current player; clears the start flags.
    void resetPlayback();
    // The common failure entry: keeps the position and moves to the next
    // interface or line (nothing once every line failed).
    Q_INVOKABLE void handlePlaybackError();
    void nextEpisode(PlaySessionController *session);
    // At most once a second: position, duration, watch record, danmaku.
    void progressTick(qint64 positionMs, qint64 durationMs);
    // The intro and outro points of the video from the JSON-file store.
    QCoro::Task<void> loadSkipSetting();

signals:
    void resolutionTextChanged();
    void statusTextChanged();
    void volumeIndicatorHiddenChanged();
    void brightnessIndicatorHiddenChanged();
    void speedBadgeHiddenChanged();
    void followPositionChanged();
    void fillVideoChanged();
    void enlargedChanged();
    void tipVisibleChanged();
    void isShortVideoChanged();
    void isPortraitVideoChanged();
    void danmakuAreaDivisorChanged();
    void introMsChanged();
    void outroMsChanged();
    void controlsOpacityChanged();

private:
    QCoro::Task<void> initialisePlayer(QPointer<VideoPlayer> player, QString address, bool retry);
    void onPlayerInitialised(VideoPlayer *player, const QString &address);
    void onPlayerInitError(const QString &error, const QString &details, const QString &address, bool retry);
    void attachPlayerListener(VideoPlayer *player);
    void detachPlayerListener();
    void onPlayerEvent();
    void handlePlayerValue(VideoPlayer *player, const VideoPlayerValue &value);
    void resetPlayerFlags();
    void showStartTip();
    void showSlowHint();
    PlaySessionController *session() const;
    void restartTimer(QPointer<QTimer> &timer, int ms, void (PlayerController::*slot)());
    void hideControlsNow();
    void endStartTip();
    void appendSlowHint();
    void endProgressTick();

    QString m_resolutionText = QString::fromUtf8(ResolutionPending);
    QString m_statusText = QString::fromUtf8(LoadingText);
    bool m_volumeIndicatorHidden = true;
    bool m_brightnessIndicatorHidden = true;
    bool m_speedBadgeHidden = true;
    bool m_followPosition = true;
    bool m_fillVideo = false;
    bool m_enlarged = false;
    bool m_tipVisible = false;
    bool m_isShortVideo = false;
    bool m_isPortraitVideo = false;
    int m_danmakuAreaDivisor = 2;
    qint64 m_introMs = 0;
    qint64 m_outroMs = 0;
    double m_controlsOpacity = 1.0;

    QPointer<QTimer> m_controlsTimer;
    QPointer<QTimer> m_tipTimer;
    QPointer<QTimer> m_slowHintTimer;
    QPointer<QTimer> m_progressTimer;
    QPointer<QTimer> m_tapTimer;
    int m_backRoute = 0; // the route whose back this controller intercepts

    QPointer<PlaySessionController> m_session;
    QPointer<VideoPlayer> m_listened;
    QMetaObject::Connection m_listener;
    bool m_inEvent = false;
    // Reports that arrived while an event was being handled, in order.
    QList<std::pair<QPointer<VideoPlayer>, VideoPlayerValue>> m_pendingEvents;
    bool m_errorHandled = false;
    bool m_completionHandled = false;
};

} // namespace yj
