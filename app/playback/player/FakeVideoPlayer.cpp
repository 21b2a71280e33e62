/*
 * Plays a scripted video without decoding anything: initialisation waits a scaled delay, then
 * succeeds or fails as the script says, and the first play queues the script's steps as timers.
 * State changes follow one pattern: copy the current value, alter some fields, publish the copy.
 * The factory hooks itself in as the maker of video players and keeps a guarded pointer to each
 * one it makes.
 */
#include "playback/player/FakeVideoPlayer.h"

#include "platform/time/Clock.h"

#include <QCoroTimer>
#include <QTimer>
#include <chrono>

namespace yj {

FakeVideoScript &FakeVideoScript::initialisesAfter(int ms)
{
    initDelayMs = ms;
    initSucceeds = true;
    return *this;
}

FakeVideoScript &FakeVideoScript::failsAfter(int ms, const QString &error)
{
    initDelayMs = ms;
    initSucceeds = false;
    // An empty error keeps the text already in initError.
    if (!error.isEmpty())
        initError = error;
    return *this;
}

FakeVideoScript &FakeVideoScript::withDuration(qint64 ms)
{
    durationMs = ms;
    return *this;
}

FakeVideoScript &FakeVideoScript::withSize(double width, double height)
{
    size = QSizeF(width, height);
    return *this;
}

FakeVideoScript &FakeVideoScript::at(int afterMs, std::function<void(FakeVideoPlayer &)> step)
{
    // Each delay counts from the start of the timeline, not from the previous step, so at(100)
    // followed by at(50) runs the second step first.
    steps.append({afterMs, std::move(step)});
    return *this;
}

FakeVideoScript &FakeVideoScript::positionAt(int afterMs, qint64 positionMs)
{
    return at(afterMs, [positionMs](FakeVideoPlayer &p) { p.reportPosition(positionMs); });
}

FakeVideoScript &FakeVideoScript::bufferingAt(int afterMs, bool buffering)
{
    return at(afterMs, [buffering](FakeVideoPlayer &p) { p.reportBuffering(buffering); });
}

FakeVideoScript &FakeVideoScript::errorAt(int afterMs, const QString &error)
{
    return at(afterMs, [error](FakeVideoPlayer &p) { p.reportError(error); });
}

FakeVideoScript &FakeVideoScript::completesAt(int afterMs)
{
    return at(afterMs, [](FakeVideoPlayer &p) { p.reportCompleted(); });
}

FakeVideoPlayer::FakeVideoPlayer(const VideoSource &source, FakeVideoScript script, QObject *parent)
    : VideoPlayer(source, parent), m_script(std::move(script))
{
}

FakeVideoPlayer::~FakeVideoPlayer() = default;

// Matches the whole formatted text: count("seekTo") does not find "seekTo 3001".
int FakeVideoPlayer::count(const QString &call) const { return static_cast<int>(m_calls.count(call)); }

QCoro::Task<VideoInitResult> FakeVideoPlayer::doInitialize()
{
    // The player may be deleted while the coroutine sleeps, so self is tested before any member is
    // touched again.
    QPointer<FakeVideoPlayer> self(this);
    const int delay = Clock::scaled(m_script.initDelayMs);
    if (delay > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
    else
        co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // never completes synchronously
    if (!self || self->isDisposed())
        co_return VideoInitResult::failure(QStringLiteral("播放器已释放"));
    if (!m_script.initSucceeds)
        co_return VideoInitResult::failure(m_script.initError, QStringLiteral("fake: scripted failure"));

    // Starting from the current value preserves what was recorded in it during the delay, such as
    // isPlaying.
    VideoPlayerValue next = value();
    next.isInitialized = true;
    next.durationUs = m_script.durationMs * 1000;
    next.size = m_script.size;
    publishValue(next);
    // Publishing can run listeners, so self is tested again. If isPlaying is already set, the
    // timeline starts here instead of waiting for another doPlay().
    if (self && value().isPlaying)
        startTimeline();
    co_return VideoInitResult::success();
}

void FakeVideoPlayer::startTimeline()
{
    // One timeline per player: pausing, seeking or replaying neither stops nor restarts the queued
    // steps.
    if (m_timelineStarted)
        return;
    m_timelineStarted = true;
    for (const auto &step : m_script.steps) {
        QPointer<FakeVideoPlayer> self(this);
        auto apply = step.apply;
        // With this as the context, Qt drops the call once the player is destroyed; the
        // isDisposed() test covers a player that is disposed but still exists.
        QTimer::singleShot(Clock::scaled(step.afterMs), this, [self, apply] {
            if (self && !self->isDisposed())
                apply(*self);
        });
    }
}

bool FakeVideoPlayer::doPlay()
{
    VideoPlayerValue next = value();
    // Playing after completion starts over, as clearing the flag alone would leave the position at
    // the end.
    if (next.isCompleted) {
        next.isCompleted = false;
        next.positionUs = 0;
    }
    next.isPlaying = true;
    publishValue(next);
    if (!isDisposed())
        startTimeline();
    return true;
}

bool FakeVideoPlayer::doPause()
{
    // A scripted failure publishes nothing, so isPlaying stays as it was.
    if (m_script.pauseFails)
        return false;
    reportPlaying(false);
    return true;
}

bool FakeVideoPlayer::doSeek(qint64 positionUs)
{
    VideoPlayerValue next = value();
    next.positionUs = positionUs;
    // With a duration of 600000 ms, a seek to 599000 ms clears completion, while one to 600000 ms
    // leaves the flag unchanged. An unknown duration clears it too.
    if (next.durationUs <= 0 || positionUs < next.durationUs)
        next.isCompleted = false;
    publishValue(next);
    return true;
}

bool FakeVideoPlayer::doSetVolume(double volume)
{
    VideoPlayerValue next = value();
    next.volume = volume;
    publishValue(next);
    return true;
}

bool FakeVideoPlayer::doSetSpeed(double speed)
{
    VideoPlayerValue next = value();
    next.playbackSpeed = speed;
    publishValue(next);
    return true;
}

bool FakeVideoPlayer::doDispose()
{
    return !m_script.disposeFails;
}

void FakeVideoPlayer::reportPosition(qint64 positionMs)
{
    VideoPlayerValue next = value();
    next.positionUs = positionMs * 1000;
    publishValue(next);
}

void FakeVideoPlayer::reportDuration(qint64 durationMs)
{
    VideoPlayerValue next = value();
    next.durationUs = durationMs * 1000;
    publishValue(next);
}

void FakeVideoPlayer::reportBuffering(bool buffering)
{
    VideoPlayerValue next = value();
    next.isBuffering = buffering;
    publishValue(next);
}

void FakeVideoPlayer::reportPlaying(bool playing)
{
    VideoPlayerValue next = value();
    next.isPlaying = playing;
    publishValue(next);
}

void FakeVideoPlayer::reportSize(double width, double height)
{
    VideoPlayerValue next = value();
    next.size = QSizeF(width, height);
    publishValue(next);
}

void FakeVideoPlayer::reportError(const QString &error)
{
    VideoPlayerValue next = value();
    next.errorDescription = error;
    next.isPlaying = false;
    next.isBuffering = false;
    publishValue(next);
}

void FakeVideoPlayer::reportCompleted()
{
    VideoPlayerValue next = value();
    next.isCompleted = true;
    next.isPlaying = false;
    next.isBuffering = false;
    // With no duration set, completion puts the position at 0.
    next.positionUs = next.durationUs;
    publishValue(next);
}

FakeVideoPlayerFactory::FakeVideoPlayerFactory()
{
    VideoPlayerFactory::setMaker([this](const VideoSource &source, QObject *parent) -> VideoPlayer * {
        // A queued script is used up by one player; the default script is copied and stays for
        // later ones.
        FakeVideoScript script = m_queue.isEmpty() ? m_script : m_queue.takeFirst();
        auto *player = new FakeVideoPlayer(source, std::move(script), parent);
        m_players << QPointer<FakeVideoPlayer>(player);
        m_sources << source;
        return player;
    });
}

// The maker captured a raw this, so it must be removed before the factory is gone.
FakeVideoPlayerFactory::~FakeVideoPlayerFactory() { VideoPlayerFactory::setMaker({}); }

} // namespace yj
