/*
 * Keeps the state rules common to the players: a public command checks m_disposed and the
 * initialised flag, limits its argument and then calls the matching do...() hook. Before
 * initialisation, play, pause, volume and speed are only stored in m_value, where the
 * implementation has to pick them up. State changes go through publishValue(), which compares,
 * stores and then emits. On success initialize() publishes nothing, so doInitialize() must have
 * set isInitialized itself.
 */
#include "playback/player/VideoPlayer.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace yj {

QString VideoSource::header(const QString &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString VideoPlayerValue::sizeText() const
{
    // Truncation comes before the test, so a width of 0.9 counts as unknown, as does the -1 of a
    // default QSizeF.
    const auto w = static_cast<qint64>(size.width());
    const auto h = static_cast<qint64>(size.height());
    if (w <= 0 || h <= 0)
        return {};
    return QString::number(w) + QStringLiteral(" * ") + QString::number(h);
}

VideoPlayer::VideoPlayer(VideoSource source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
}

VideoPlayer::~VideoPlayer() = default;

QCoro::Task<VideoInitResult> VideoPlayer::initialize()
{
    commandIssued(QStringLiteral("initialize"));
    if (m_disposed)
        co_return VideoInitResult::failure(QStringLiteral("播放器已释放"));
    if (m_value.isInitialized)
        co_return VideoInitResult::success();
    if (m_initialising)
        co_return VideoInitResult::failure(QStringLiteral("播放器正在初始化"));

    m_initialising = true;
    // The player may be deleted while doInitialize() is suspended. From then on only locals of the
    // coroutine may be touched, so members are used again only after this pointer is checked.
    QPointer<VideoPlayer> self(this);
    VideoInitResult result = co_await doInitialize();
    if (!self)
        co_return VideoInitResult::failure(QStringLiteral("播放器已释放"), result.details);

    m_initialising = false;
    if (!result.ok) {
        if (result.error.isEmpty())
            result.error = QStringLiteral("视频加载失败");
        // Copied after the wait, so a volume or speed set meanwhile is kept; the wish to play is
        // dropped.
        VideoPlayerValue next = m_value;
        next.isInitialized = false;
        next.isPlaying = false;
        next.errorDescription = result.error;
        publishValue(next);
    }
    co_return result;
}

bool VideoPlayer::play()
{
    commandIssued(QStringLiteral("play"));
    if (m_disposed)
        return false;
    if (!m_value.isInitialized) {
        VideoPlayerValue next = m_value;
        next.isPlaying = true;
        publishValue(next);
        return true;
    }
    return doPlay();
}

bool VideoPlayer::pause()
{
    commandIssued(QStringLiteral("pause"));
    if (m_disposed)
        return false;
    if (!m_value.isInitialized) {
        VideoPlayerValue next = m_value;
        next.isPlaying = false;
        publishValue(next);
        return true;
    }
    return doPause();
}

bool VideoPlayer::seekTo(qint64 positionMs)
{
    commandIssued(QStringLiteral("seekTo %1").arg(positionMs));
    if (m_disposed)
        return false;
    if (!m_value.isInitialized)
        return true;
    // With a duration of 3000000 us, seeking to 5000 ms gives 3000000 and -20 ms gives 0. An
    // unknown duration (0) sets no upper limit.
    qint64 us = std::max<qint64>(0, positionMs) * 1000;
    if (m_value.durationUs > 0)
        us = std::min(us, m_value.durationUs);
    return doSeek(us);
}

bool VideoPlayer::setVolume(double volume)
{
    commandIssued(QStringLiteral("setVolume %1").arg(volume));
    // std::clamp would let NaN through, since every comparison with it is false, so it is refused
    // first.
    if (m_disposed || !std::isfinite(volume))
        return false;
    volume = std::clamp(volume, 0.0, 1.0);
    if (!m_value.isInitialized) {
        VideoPlayerValue next = m_value;
        next.volume = volume;
        publishValue(next);
        return true;
    }
    return doSetVolume(volume);
}

bool VideoPlayer::setPlaybackSpeed(double speed)
{
    commandIssued(QStringLiteral("setPlaybackSpeed %1").arg(speed));
    // Zero and negative speeds are refused rather than raised to 0.1, while 20 is accepted and
    // becomes 16.
    if (m_disposed || !std::isfinite(speed) || speed <= 0.0)
        return false;
    speed = std::clamp(speed, 0.1, 16.0);
    if (!m_value.isInitialized) {
        VideoPlayerValue next = m_value;
        next.playbackSpeed = speed;
        publishValue(next);
        return true;
    }
    return doSetSpeed(speed);
}

bool VideoPlayer::dispose()
{
    commandIssued(QStringLiteral("dispose"));
    if (m_disposed)
        return false;
    // Set before doDispose(), so a listener that issues a command during the teardown is already
    // turned away.
    m_disposed = true;
    const bool ok = doDispose();
    VideoPlayerValue next = m_value;
    next.isPlaying = false;
    next.isBuffering = false;
    publishValue(next);
    return ok;
}

void VideoPlayer::publishValue(const VideoPlayerValue &next)
{
    // Ends re-entry: a listener that sets the same volume again stops here without another signal.
    if (next == m_value)
        return;
    // Has to be worked out before m_value is overwritten, or the change could no longer be seen.
    const bool justCompleted = next.isCompleted && !m_value.isCompleted;
    m_value = next;
    // A listener of valueChanged() may delete the player, and completed() must not be emitted from
    // a dead object.
    QPointer<VideoPlayer> self(this);
    emit valueChanged();
    if (self && justCompleted)
        emit completed();
}

} // namespace yj
