/*
 * Holds the play state that QML and C++ share in one process-wide object, together with the video
 * player in use. The property setters hand member, new value and change signal to
 * updateProperty(); volume, brightness and speed are filtered first. resetForViewing() clears
 * flags, indices and lists and puts a fresh, uninitialised player in place. Players are exchanged
 * through setVideoController(), which also disposes and deletes the former one if it is a child of
 * this object.
 */
#include "playback/state/PlayerGlobals.h"

#include "playback/player/VideoPlayerFactory.h"
#include "platform/PropertyUpdate.h"

#include <QJSEngine>
#include <algorithm>
#include <cmath>

namespace yj {

PlayerGlobals &PlayerGlobals::instance()
{
    static PlayerGlobals *g = new PlayerGlobals;
    return *g;
}

PlayerGlobals *PlayerGlobals::create(QQmlEngine *, QJSEngine *)
{
    auto *g = &instance();
    // Keeps a QML engine from deleting the object that instance() goes on returning.
    QJSEngine::setObjectOwnership(g, QJSEngine::CppOwnership);
    return g;
}

void PlayerGlobals::setVideoName(const QString &v) { updateProperty(this, m_videoName, v, &PlayerGlobals::videoNameChanged); }
void PlayerGlobals::setEpisodeName(const QString &v) { updateProperty(this, m_episodeName, v, &PlayerGlobals::episodeNameChanged); }
void PlayerGlobals::setSourceName(const QString &v) { updateProperty(this, m_sourceName, v, &PlayerGlobals::sourceNameChanged); }
void PlayerGlobals::setPositionMs(qint64 v) { updateProperty(this, m_positionMs, v, &PlayerGlobals::positionMsChanged); }
void PlayerGlobals::setDurationMs(qint64 v) { updateProperty(this, m_durationMs, v, &PlayerGlobals::durationMsChanged); }
void PlayerGlobals::setIsPlaying(bool v) { updateProperty(this, m_isPlaying, v, &PlayerGlobals::isPlayingChanged); }
void PlayerGlobals::setPlaybackStarted(bool v) { updateProperty(this, m_playbackStarted, v, &PlayerGlobals::playbackStartedChanged); }
void PlayerGlobals::setAllLinesFailed(bool v) { updateProperty(this, m_allLinesFailed, v, &PlayerGlobals::allLinesFailedChanged); }
void PlayerGlobals::setNoDetailData(bool v) { updateProperty(this, m_noDetailData, v, &PlayerGlobals::noDetailDataChanged); }
void PlayerGlobals::setIsFullscreen(bool v) { updateProperty(this, m_isFullscreen, v, &PlayerGlobals::isFullscreenChanged); }
void PlayerGlobals::setTopControlsVisible(bool v) { updateProperty(this, m_topControlsVisible, v, &PlayerGlobals::topControlsVisibleChanged); }
void PlayerGlobals::setBottomControlsVisible(bool v) { updateProperty(this, m_bottomControlsVisible, v, &PlayerGlobals::bottomControlsVisibleChanged); }
void PlayerGlobals::setScreenLocked(bool v) { updateProperty(this, m_screenLocked, v, &PlayerGlobals::screenLockedChanged); }
void PlayerGlobals::setSniffing(bool v) { updateProperty(this, m_sniffing, v, &PlayerGlobals::sniffingChanged); }
void PlayerGlobals::setAdGateUp(bool v) { updateProperty(this, m_adGateUp, v, &PlayerGlobals::adGateUpChanged); }
void PlayerGlobals::setLineIndex(int v) { updateProperty(this, m_lineIndex, v, &PlayerGlobals::lineIndexChanged); }
void PlayerGlobals::setEpisodeIndex(int v) { updateProperty(this, m_episodeIndex, v, &PlayerGlobals::episodeIndexChanged); }
void PlayerGlobals::setImgurl(const QString &v) { updateProperty(this, m_imgurl, v, &PlayerGlobals::imgurlChanged); }
void PlayerGlobals::setClockText(const QString &v) { updateProperty(this, m_clockText, v, &PlayerGlobals::clockTextChanged); }
void PlayerGlobals::setLandscapeRight(bool v) { updateProperty(this, m_landscapeRight, v, &PlayerGlobals::landscapeRightChanged); }
void PlayerGlobals::setProgressDragging(bool v) { updateProperty(this, m_progressDragging, v, &PlayerGlobals::progressDraggingChanged); }

void PlayerGlobals::setSystemVolume(double value)
{
    // NaN would pass through std::clamp unchanged; infinities are dropped too instead of becoming
    // 0 or 1. Finite input is limited: 1.4 is stored as 1.0, -0.2 as 0.0.
    if (!std::isfinite(value))
        return;
    const double v = std::clamp(value, 0.0, 1.0);
    updateProperty(this, m_systemVolume, v, &PlayerGlobals::systemVolumeChanged);
}

void PlayerGlobals::setScreenBrightness(double value)
{
    // Input that is not finite keeps the old brightness, as with the volume.
    if (!std::isfinite(value))
        return;
    const double v = std::clamp(value, 0.0, 1.0);
    updateProperty(this, m_screenBrightness, v, &PlayerGlobals::screenBrightnessChanged);
}

void PlayerGlobals::setPlaybackSpeed(double v)
{
    // Zero, negative and non-finite speeds keep the old value; no upper limit applies here.
    if (!std::isfinite(v) || v <= 0.0)
        return;
    updateProperty(this, m_playbackSpeed, v, &PlayerGlobals::playbackSpeedChanged);
}


void PlayerGlobals::pauseVideoController()
{
    // Null before the first player is set, and again once the current one is deleted, because the
    // QPointer clears itself.
    VideoPlayer *player = m_videoController;
    if (player && !player->isDisposed() && !player->pause())
        qInfo("======视频暂停失败");
}

void PlayerGlobals::stopVideoController()
{
    VideoPlayer *player = m_videoController;
    if (!player || player->isDisposed())
        return;
    // Pausing comes first because pauseVideoController() skips a disposed player. A failed pause
    // is only logged and the dispose still follows.
    pauseVideoController();
    if (!player->dispose())
        qInfo("======视频销毁失败");
}

void PlayerGlobals::setVideoController(VideoPlayer *player)
{
    if (m_videoController == player)
        return;
    // Only a player without a parent is adopted; one with another owner stays with it and is not
    // deleted here when replaced.
    if (player && !player->parent())
        player->setParent(this);
    // The member changes before the signal, so listeners read the new player. The QPointer turns
    // null if one of them deletes the old player meanwhile.
    QPointer<VideoPlayer> previous = m_videoController;
    m_videoController = player;
    emit videoControllerChanged();
    // A replaced player of ours is released; it was paused and disposed
    // already when playback moved on (dispose again is a no-op).
    if (previous && previous->parent() == this) {
        if (!previous->isDisposed())
            previous->dispose();
        // Deferred, so that calls still running in the old player can return before it is
        // destroyed.
        previous->deleteLater();
    }
}

void PlayerGlobals::setPlaybackLines(PlaybackLines lines)
{
    m_playbackLines = std::move(lines);
    emit listsChanged();
}

void PlayerGlobals::setEpisodes(QList<EpisodeLink> episodes)
{
    m_episodes = std::move(episodes);
    emit listsChanged();
}

QStringList PlayerGlobals::lineLabels() const
{
    QStringList out;
    for (qsizetype i = 0; i < m_playbackLines.size(); ++i)
        out << lineChipLabel(m_playbackLines.at(i), int(i));
    return out;
}

QStringList PlayerGlobals::episodeNames() const
{
    QStringList out;
    for (const EpisodeLink &e : m_episodes)
        out << e.name;
    return out;
}

QString PlayerGlobals::currentLineCode() const
{
    // setLineIndex() checks no range and the lines can be replaced separately, so index 2 with two
    // lines gives an empty code.
    if (m_lineIndex < 0 || m_lineIndex >= m_playbackLines.size())
        return {};
    return m_playbackLines.at(m_lineIndex).xlname;
}

void PlayerGlobals::resetForViewing()
{
    setPlaybackStarted(false);
    setAllLinesFailed(false);
    setNoDetailData(false);
    setSniffing(false);
    setAdGateUp(false);
    setLineIndex(0);
    setEpisodeIndex(0);
    setPositionMs(0);
    // Cleared directly, so that listsChanged is emitted once for both lists.
    m_playbackLines.clear();
    m_episodes.clear();
    emit listsChanged();
    searchUrl = detaillist = detailxl = detailjs = detailjsurl = QStringLiteral("1");
    playingDownloaded = false;
    VideoSource placeholder;
    placeholder.url = QString::fromLatin1(PlaceholderAddress);
    // The player comes last, so listeners of videoControllerChanged find the other fields already
    // reset. With `this` as parent, the placeholder is deleted when the next player replaces it.
    setVideoController(VideoPlayerFactory::create(placeholder, this));
}

} // namespace yj
