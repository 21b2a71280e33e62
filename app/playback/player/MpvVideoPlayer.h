#pragma once

// The real network video player, on libmpv. Headless (no picture, no sound)
// or drawn by a VideoSurface of the scene; see VideoPlayerOptions.
//
// Only http and https addresses are opened: the address comes from parse
// interfaces and source sites, and libmpv would otherwise read local files
// or run its special protocols for them. Header names and values lose any
// line break (no header injection).

#include "playback/player/VideoPlayer.h"
#include "playback/player/VideoPlayerFactory.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace yj {

class MpvCore;
class HttpCancelToken;

// Hands the outcome of an initialisation to the waiting coroutine. It lives as
// long as that coroutine needs it, even when the player is gone.
class MpvInitGate : public QObject {
    Q_OBJECT
public:
    bool isSettled() const { return m_settled; }
    const VideoInitResult &result() const { return m_result; }
    // First call wins; the waiting coroutine resumes from the event loop.
    void settle(const VideoInitResult &result);

signals:
    void settled();

private:
    bool m_settled = false;
    VideoInitResult m_result;
};

class MpvVideoPlayer : public VideoPlayer {
    Q_OBJECT
public:
    MpvVideoPlayer(const VideoSource &source, const VideoPlayerOptions &options, QObject *parent = nullptr);
    ~MpvVideoPlayer() override;

    // The engine, for VideoSurface: null before initialize() and after dispose().
    std::shared_ptr<MpvCore> core() const { return m_core; }
    bool isHeadless() const { return m_output == VideoPlayerOptions::Output::Headless; }
    // Crop the picture to fill the surface instead of fitting it inside.
    void setCropToFill(bool crop);

    // Header lines as handed to the engine ("Name: value"), after cleaning.
    static QStringList headerLines(const QList<VideoHeader> &headers);
    // Whether the player opens this address at all.
    static bool isPlayableAddress(const QString &url);

protected:
    QCoro::Task<VideoInitResult> doInitialize() override;
    bool doPlay() override;
    bool doPause() override;
    bool doSeek(qint64 positionUs) override;
    bool doSetVolume(double volume) override;
    bool doSetSpeed(double speed) override;
    bool doDispose() override;

private:
    void drainEvents();
    // An end of file well short of the known duration becomes a play error.
    void checkEarlyEnd();
    // Buffering that brings too few bytes for a whole window: a play error.
    void checkStall();
    void cancelCheck();
    qint64 cachedBytesAhead() const;
    void onRenderContextReady();
    void startLoading();
    void onFileLoaded();
    void failInit(const QString &error);
    void releaseCore();
    void publishState(bool immediately);
    VideoPlayerValue stateValue() const;
    bool setFlag(const char *name, bool on);
    bool setDouble(const char *name, double value);
    QString logTail() const;

    VideoPlayerOptions::Output m_output;
    VideoPlayerOptions m_options;
    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<MpvInitGate> m_gate;
    // Ends the playlist check when the player is disposed or deleted.
    std::shared_ptr<HttpCancelToken> m_checkCancel;
    QTimer m_initTimer;
    QTimer m_surfaceTimer;
    QTimer m_positionTimer;
    // While the player waits for data: the transfer's progress over the
    // stall window (VideoPlayerOptions::stallWindowMs).
    QTimer m_stallTimer;
    QElapsedTimer m_stallSince;
    qint64 m_stallBytes = 0;
    QElapsedTimer m_sincePublish;

    bool m_loadStarted = false;
    bool m_loaded = false;
    bool m_paused = true;
    bool m_cacheStall = false;
    bool m_eof = false;
    bool m_crop = false;
    double m_duration = 0;
    double m_timePos = 0;
    qint64 m_displayWidth = 0;
    qint64 m_displayHeight = 0;
    QSizeF m_streamSize;
    QString m_playError;
    QStringList m_log;
};

} // namespace yj
