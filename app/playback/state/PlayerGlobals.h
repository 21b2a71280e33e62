#pragma once

#include "catalogue/detail/PlaybackLine.h"
#include "playback/player/VideoPlayer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// The process-wide play state that the player's views and controllers, the
// catalogue, the downloads and the account share: names, position, flags,
// lines and episodes, the indices, the current play address and the current
// video player. One set per process; a viewing start resets part of it
// (PlaySessionController), the names keep their last values.
//
// Observable values notify when set. Plain values that QML shows notify too;
// the lists notify `listsChanged` (with `lineLabels` and `episodeNames`).
//
// In QML: the singleton `PlayerGlobals`.
class PlayerGlobals : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString videoName READ videoName WRITE setVideoName NOTIFY videoNameChanged)
    Q_PROPERTY(QString episodeName READ episodeName WRITE setEpisodeName NOTIFY episodeNameChanged)
    Q_PROPERTY(QString sourceName READ sourceName WRITE setSourceName NOTIFY sourceNameChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs WRITE setPositionMs NOTIFY positionMsChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs WRITE setDurationMs NOTIFY durationMsChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool playbackStarted READ playbackStarted WRITE setPlaybackStarted NOTIFY playbackStartedChanged)
    Q_PROPERTY(bool allLinesFailed READ allLinesFailed WRITE setAllLinesFailed NOTIFY allLinesFailedChanged)
    Q_PROPERTY(bool noDetailData READ noDetailData WRITE setNoDetailData NOTIFY noDetailDataChanged)
    Q_PROPERTY(bool isFullscreen READ isFullscreen WRITE setIsFullscreen NOTIFY isFullscreenChanged)
    Q_PROPERTY(bool topControlsVisible READ topControlsVisible WRITE setTopControlsVisible NOTIFY topControlsVisibleChanged)
    Q_PROPERTY(bool bottomControlsVisible READ bottomControlsVisible WRITE setBottomControlsVisible NOTIFY bottomControlsVisibleChanged)
    Q_PROPERTY(bool screenLocked READ screenLocked WRITE setScreenLocked NOTIFY screenLockedChanged)
    Q_PROPERTY(bool sniffing READ sniffing WRITE setSniffing NOTIFY sniffingChanged)
    // The advertisement gate: while up the player shows AdGateOverlay. The
    // viewing reset and the session's close lower it; nothing raises it.
    Q_PROPERTY(bool adGateUp READ adGateUp WRITE setAdGateUp NOTIFY adGateUpChanged)
    Q_PROPERTY(yj::VideoPlayer *videoController READ videoController NOTIFY videoControllerChanged)

    Q_PROPERTY(int lineIndex READ lineIndex WRITE setLineIndex NOTIFY lineIndexChanged)
    Q_PROPERTY(int episodeIndex READ episodeIndex WRITE setEpisodeIndex NOTIFY episodeIndexChanged)
    Q_PROPERTY(QString imgurl READ imgurl WRITE setImgurl NOTIFY imgurlChanged)
    Q_PROPERTY(double systemVolume READ systemVolume WRITE setSystemVolume NOTIFY systemVolumeChanged)
    Q_PROPERTY(double screenBrightness READ screenBrightness WRITE setScreenBrightness NOTIFY screenBrightnessChanged)
    Q_PROPERTY(double playbackSpeed READ playbackSpeed WRITE setPlaybackSpeed NOTIFY playbackSpeedChanged)
    Q_PROPERTY(QString clockText READ clockText WRITE setClockText NOTIFY clockTextChanged)
    Q_PROPERTY(bool landscapeRight READ landscapeRight WRITE setLandscapeRight NOTIFY landscapeRightChanged)
    Q_PROPERTY(bool progressDragging READ progressDragging WRITE setProgressDragging NOTIFY progressDraggingChanged)

    Q_PROPERTY(QStringList lineLabels READ lineLabels NOTIFY listsChanged)
    Q_PROPERTY(QStringList episodeNames READ episodeNames NOTIFY listsChanged)

public:
    static constexpr auto Pending = "获取中";
    // The address of the stand-in player that a viewing start puts in place
    // (never initialised: it only gives pausing and disposing a target).
    static constexpr auto PlaceholderAddress = "http://127.0.0.1/placeholder.m3u8";

    static PlayerGlobals &instance();
    static PlayerGlobals *create(QQmlEngine *, QJSEngine *);

    // Observable values.
    QString videoName() const { return m_videoName; }
    QString episodeName() const { return m_episodeName; }
    QString sourceName() const { return m_sourceName; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }
    bool isPlaying() const { return m_isPlaying; }
    bool playbackStarted() const { return m_playbackStarted; }
    bool allLinesFailed() const { return m_allLinesFailed; }
    bool noDetailData() const { return m_noDetailData; }
    bool isFullscreen() const { return m_isFullscreen; }
    bool topControlsVisible() const { return m_topControlsVisible; }
    bool bottomControlsVisible() const { return m_bottomControlsVisible; }
    bool screenLocked() const { return m_screenLocked; }
    bool sniffing() const { return m_sniffing; }
    bool adGateUp() const { return m_adGateUp; }
    VideoPlayer *videoController() const { return m_videoController; }
    // Pauses the current player; a failure is logged ("======视频暂停失败").
    // A player that was disposed already is left alone.
    void pauseVideoController();
    // Pauses and disposes the current player, each failure logged
    // ("======视频销毁失败" for the dispose).
    void stopVideoController();

    void setVideoName(const QString &v);
    void setEpisodeName(const QString &v);
    void setSourceName(const QString &v);
    void setPositionMs(qint64 v);
    void setDurationMs(qint64 v);
    void setIsPlaying(bool v);
    void setPlaybackStarted(bool v);
    void setAllLinesFailed(bool v);
    void setNoDetailData(bool v);
    void setIsFullscreen(bool v);
    void setTopControlsVisible(bool v);
    void setBottomControlsVisible(bool v);
    void setScreenLocked(bool v);
    void setSniffing(bool v);
    void setAdGateUp(bool v);
    // Makes `player` the current one (PlayerGlobals takes it as its child).
    // The previous one is not touched: its owner disposed it already.
    void setVideoController(VideoPlayer *player);

    // Plain values that QML reads.
    int lineIndex() const { return m_lineIndex; }
    int episodeIndex() const { return m_episodeIndex; }
    QString imgurl() const { return m_imgurl; }
    double systemVolume() const { return m_systemVolume; }
    double screenBrightness() const { return m_screenBrightness; }
    double playbackSpeed() const { return m_playbackSpeed; }
    QString clockText() const { return m_clockText; }
    bool landscapeRight() const { return m_landscapeRight; }
    bool progressDragging() const { return m_progressDragging; }
    void setLineIndex(int v);
    void setEpisodeIndex(int v);
    void setImgurl(const QString &v);
    // Clamped to 0..1; a value that is not a number is ignored.
    void setSystemVolume(double v);
    void setScreenBrightness(double v);
    void setPlaybackSpeed(double v);
    void setClockText(const QString &v);
    void setLandscapeRight(bool v);
    void setProgressDragging(bool v);

    // The lines of the viewing and the episodes of the current line.
    const PlaybackLines &playbackLines() const { return m_playbackLines; }
    const QList<EpisodeLink> &episodes() const { return m_episodes; }
    void setPlaybackLines(PlaybackLines lines);
    void setEpisodes(QList<EpisodeLink> episodes);
    QStringList lineLabels() const;
    QStringList episodeNames() const;
    // The `xlname` of the current line (empty without lines).
    QString currentLineCode() const;

    // Plain values of the viewing, C++ only.
    QString currentPlayUrl;
    qint64 savedPositionMs = 0;
    QString detailurl;
    QVariant detailua;
    QString searchUrl = QStringLiteral("1");
    QString detaillist = QStringLiteral("1");
    QString detailxl = QStringLiteral("1");
    QString detailjs = QStringLiteral("1");
    QString detailjsurl = QStringLiteral("1");
    bool playingDownloaded = false;

    // Every play start (and the end of a viewing) takes a new generation;
    // a parse answer or a player initialisation of an older one is dropped.
    quint64 playGeneration() const { return m_playGeneration; }
    quint64 nextPlayGeneration() { return ++m_playGeneration; }

    // The viewing-start reset: flags, indices, position, lists and the five
    // web fields ("1"); a new placeholder player. The names stay.
    void resetForViewing();

signals:
    void videoNameChanged();
    void episodeNameChanged();
    void sourceNameChanged();
    void positionMsChanged();
    void durationMsChanged();
    void isPlayingChanged();
    void playbackStartedChanged();
    void allLinesFailedChanged();
    void noDetailDataChanged();
    void isFullscreenChanged();
    void topControlsVisibleChanged();
    void bottomControlsVisibleChanged();
    void screenLockedChanged();
    void sniffingChanged();
    void adGateUpChanged();
    void videoControllerChanged();
    void lineIndexChanged();
    void episodeIndexChanged();
    void imgurlChanged();
    void systemVolumeChanged();
    void screenBrightnessChanged();
    void playbackSpeedChanged();
    void clockTextChanged();
    void landscapeRightChanged();
    void progressDraggingChanged();
    void listsChanged();

private:
    PlayerGlobals() = default;

    QString m_videoName = QString::fromUtf8(Pending);
    QString m_episodeName = QString::fromUtf8(Pending);
    QString m_sourceName = QString::fromUtf8(Pending);
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    bool m_isPlaying = true;
    bool m_playbackStarted = false;
    bool m_allLinesFailed = false;
    bool m_noDetailData = false;
    bool m_isFullscreen = false;
    bool m_topControlsVisible = true;
    bool m_bottomControlsVisible = true;
    bool m_screenLocked = false;
    bool m_sniffing = false;
    bool m_adGateUp = false;
    QPointer<VideoPlayer> m_videoController;

    int m_lineIndex = 0;
    int m_episodeIndex = 0;
    QString m_imgurl;
    double m_systemVolume = 0.5;
    double m_screenBrightness = 0.5;
    double m_playbackSpeed = 1.0;
    QString m_clockText = QStringLiteral("00:00");
    bool m_landscapeRight = false;
    bool m_progressDragging = false;

    PlaybackLines m_playbackLines;
    QList<EpisodeLink> m_episodes;
    quint64 m_playGeneration = 0;
};

} // namespace yj
