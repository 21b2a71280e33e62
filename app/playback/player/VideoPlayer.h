#pragma once

// The network video player as the player's controllers use it.
//
// A player is made for one address by VideoPlayerFactory::create (the real one
// plays through libmpv; tests install a factory of FakeVideoPlayer). Life of a
// player:
//
//     created ──initialize()──> initialised ──play/pause/seek──> ... ──> completed
//         │                         │                                   (position == duration)
//         │ (fails: result.ok false, value().errorDescription set)
//         └────────── dispose() at any time; every later command returns false
//
// Rules shared by every implementation (VideoPlayer enforces them, so a fake
// and the real player behave alike):
// - Everything runs on the UI thread; valueChanged() is emitted there, and may
//   be emitted from inside a command (setVolume in a listener re-enters once at
//   most: a command that changes nothing emits nothing).
// - initialize() runs once. A second call while the first runs fails; a call
//   after success succeeds at once. It never hangs: the real player gives up
//   after its time-out with an error.
// - play()/pause() before initialisation record the wish; it is applied when
//   initialisation succeeds. seekTo() before initialisation does nothing.
//   setVolume()/setPlaybackSpeed() before initialisation are kept and applied.
// - Commands return false only when the player cannot take them: after
//   dispose(), or (setVolume/setPlaybackSpeed) for a value that is not a
//   number. Callers log such a failure and go on.
// - Completion: when playback reaches the end, the value reports
//   isCompleted, isPlaying false and positionUs == durationUs (so
//   "position >= duration" holds), and completed() is emitted once. play()
//   after completion starts again from the beginning.
// - An error during playback sets errorDescription (and emits valueChanged);
//   it is cleared by nothing but a new player.

#include <QList>
#include <QObject>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace yj {

// What the address is expected to hold. Only recorded: the real player probes
// the stream itself (forcing a demuxer would break plain MP4 given "HLS").
enum class VideoFormatHint { Hls, Other };

// One request header, sent with every request of the stream (playlist,
// segments, keys), in this order.
using VideoHeader = QPair<QString, QString>;

struct VideoSource {
    QString url;
    QList<VideoHeader> headers;
    VideoFormatHint formatHint = VideoFormatHint::Hls;

    // Value of the first header with this name (case-insensitive), or a null
    // string when there is none.
    QString header(const QString &name) const;
};

// What the player reports to its listeners.
struct VideoPlayerValue {
    bool isInitialized = false;
    qint64 durationUs = 0;      // 0 while unknown (and for live streams)
    qint64 positionUs = 0;
    bool isPlaying = false;     // playing, or asked to play before initialisation
    bool isBuffering = false;   // stalled waiting for data
    bool isCompleted = false;   // reached the end (see the rules above)
    QString errorDescription;   // empty: no error
    QSizeF size;                // natural video size; empty while unknown
    double volume = 1.0;        // 0..1
    double playbackSpeed = 1.0;

    // Milliseconds, truncated (microseconds / 1000).
    qint64 durationMs() const { return durationUs / 1000; }
    qint64 positionMs() const { return positionUs / 1000; }
    bool hasError() const { return !errorDescription.isEmpty(); }
    // "320 * 180": width and height truncated to integers; empty while the
    // size is unknown.
    QString sizeText() const;

    bool operator==(const VideoPlayerValue &) const = default;
};

// Outcome of initialize(). On failure `error` is a short description (also
// put into value().errorDescription) and `details` what the engine said
// (the last log lines), for the log.
struct VideoInitResult {
    bool ok = false;
    QString error;
    QString details;

    explicit operator bool() const { return ok; }
    static VideoInitResult success() { return {true, {}, {}}; }
    static VideoInitResult failure(const QString &error, const QString &details = {})
    {
        return {false, error, details};
    }
};

class VideoPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("players are made by VideoPlayerFactory")

public:
    ~VideoPlayer() override;

    const VideoSource &source() const { return m_source; }
    const VideoPlayerValue &value() const { return m_value; }
    bool isDisposed() const { return m_disposed; }

    // Opens the address and reads what is needed to play it (duration, size).
    QCoro::Task<VideoInitResult> initialize();

    bool play();
    bool pause();
    // Position in milliseconds, clamped to 0..duration.
    bool seekTo(qint64 positionMs);
    // 0..1 (clamped).
    bool setVolume(double volume);
    // Greater than 0 (clamped to 0.1..16).
    bool setPlaybackSpeed(double speed);
    // Stops playback and releases the engine. Returns false when already disposed.
    bool dispose();

signals:
    // The value changed; read value().
    void valueChanged();
    // Playback reached the end (once per completion).
    void completed();
    // The engine behind the player appeared or went away (render surfaces
    // follow this; nothing else needs it).
    void renderTargetChanged();

protected:
    explicit VideoPlayer(VideoSource source, QObject *parent = nullptr);

    // Implementations. Called only while not disposed; the base has already
    // clamped the arguments and updated the wish (isPlaying, volume, speed).
    virtual QCoro::Task<VideoInitResult> doInitialize() = 0;
    virtual bool doPlay() = 0;
    virtual bool doPause() = 0;
    virtual bool doSeek(qint64 positionUs) = 0;
    virtual bool doSetVolume(double volume) = 0;
    virtual bool doSetSpeed(double speed) = 0;
    virtual bool doDispose() = 0;
    // Every public command, before anything else happens, formatted as
    // "initialize", "play", "pause", "seekTo <ms>", "setVolume <v>",
    // "setPlaybackSpeed <v>", "dispose" (the fake records them).
    virtual void commandIssued(const QString &call) { Q_UNUSED(call) }

    // Replaces the value; emits valueChanged when it differs and completed()
    // when isCompleted turns true.
    void publishValue(const VideoPlayerValue &next);
    bool isInitialising() const { return m_initialising; }

private:
    VideoSource m_source;
    VideoPlayerValue m_value;
    bool m_disposed = false;
    bool m_initialising = false;
};

} // namespace yj
