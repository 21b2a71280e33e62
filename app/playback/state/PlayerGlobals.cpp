#include "playback/state/PlayerGlobals.h"

#include "playback/player/VideoPlayerFactory.h"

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
    QJSEngine::setObjectOwnership(g, QJSEngine::CppOwnership);
    return g;
}

#define YJ_SET(member, signal)     \
    do {                           \
        if (member == v)           \
            return;                \
        member = v;                \
        emit signal();             \
    } while (false)

void PlayerGlobals::setVideoName(const QString &v) { YJ_SET(m_videoName, videoNameChanged); }
void PlayerGlobals::setEpisodeName(const QString &v) { YJ_SET(m_episodeName, episodeNameChanged); }
void PlayerGlobals::setSourceName(const QString &v) { YJ_SET(m_sourceName, sourceNameChanged); }
void PlayerGlobals::setPositionMs(qint64 v) { YJ_SET(m_positionMs, positionMsChanged); }
void PlayerGlobals::setDurationMs(qint64 v) { YJ_SET(m_durationMs, durationMsChanged); }
void PlayerGlobals::setIsPlaying(bool v) { YJ_SET(m_isPlaying, isPlayingChanged); }
void PlayerGlobals::setPlaybackStarted(bool v) { YJ_SET(m_playbackStarted, playbackStartedChanged); }
void PlayerGlobals::setAllLinesFailed(bool v) { YJ_SET(m_allLinesFailed, allLinesFailedChanged); }
void PlayerGlobals::setNoDetailData(bool v) { YJ_SET(m_noDetailData, noDetailDataChanged); }
void PlayerGlobals::setIsFullscreen(bool v) { YJ_SET(m_isFullscreen, isFullscreenChanged); }
void PlayerGlobals::setTopControlsVisible(bool v) { YJ_SET(m_topControlsVisible, topControlsVisibleChanged); }
void PlayerGlobals::setBottomControlsVisible(bool v) { YJ_SET(m_bottomControlsVisible, bottomControlsVisibleChanged); }
void PlayerGlobals::setScreenLocked(bool v) { YJ_SET(m_screenLocked, screenLockedChanged); }
void PlayerGlobals::setSniffing(bool v) { YJ_SET(m_sniffing, sniffingChanged); }
void PlayerGlobals::setLineIndex(int v) { YJ_SET(m_lineIndex, lineIndexChanged); }
void PlayerGlobals::setEpisodeIndex(int v) { YJ_SET(m_episodeIndex, episodeIndexChanged); }
void PlayerGlobals::setImgurl(const QString &v) { YJ_SET(m_imgurl, imgurlChanged); }
void PlayerGlobals::setClockText(const QString &v) { YJ_SET(m_clockText, clockTextChanged); }
void PlayerGlobals::setLandscapeRight(bool v) { YJ_SET(m_landscapeRight, landscapeRightChanged); }
void PlayerGlobals::setProgressDragging(bool v) { YJ_SET(m_progressDragging, progressDraggingChanged); }

void PlayerGlobals::setSystemVolume(double value)
{
    if (!std::isfinite(value))
        return;
    const double v = std::clamp(value, 0.0, 1.0);
    YJ_SET(m_systemVolume, systemVolumeChanged);
}

void PlayerGlobals::setScreenBrightness(double value)
{
    if (!std::isfinite(value))
        return;
    const double v = std::clamp(value, 0.0, 1.0);
    YJ_SET(m_screenBrightness, screenBrightnessChanged);
}

void PlayerGlobals::setPlaybackSpeed(double v)
{
    if (!std::isfinite(v) || v <= 0.0)
        return;
    YJ_SET(m_playbackSpeed, playbackSpeedChanged);
}

#undef YJ_SET

void PlayerGlobals::setVideoController(VideoPlayer *player)
{
    if (m_videoController == player)
        return;
    if (player && !player->parent())
        player->setParent(this);
    QPointer<VideoPlayer> previous = m_videoController;
    m_videoController = player;
    emit videoControllerChanged();
    // A replaced player of ours is released; it was paused and disposed
    // already when playback moved on (dispose again is a no-op).
    if (previous && previous->parent() == this) {
        if (!previous->isDisposed())
            previous->dispose();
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
    setLineIndex(0);
    setEpisodeIndex(0);
    setPositionMs(0);
    m_playbackLines.clear();
    m_episodes.clear();
    emit listsChanged();
    searchUrl = detaillist = detailxl = detailjs = detailjsurl = QStringLiteral("1");
    playingDownloaded = false;
    VideoSource placeholder;
    placeholder.url = QString::fromLatin1(PlaceholderAddress);
    setVideoController(VideoPlayerFactory::create(placeholder, this));
}

} // namespace yj
