#pragma once

// A scripted stand-in for the video player, for tests of the controllers.
//
//     yj::FakeVideoPlayerFactory fakes;                 // installed until it goes out of scope
//     fakes.setScript(yj::FakeVideoScript{}
//                         .initialisesAfter(50)          // or .failsAfter(50, "boom")
//                         .withDuration(600'000)
//                         .positionAt(100, 1'000)        // 100 ms after play(): position 1 s
//                         .bufferingAt(200, true)
//                         .completesAt(500));
//     ... the controller creates and initialises its player ...
//     FakeVideoPlayer *p = fakes.last();
//     p->calls();        // {"initialize", "setVolume 1", "play", "seekTo 3001", ...}
//     p->reportPosition(90'000);                         // drive it by hand as well
//
// Timeline steps start when play() is first called after a successful
// initialisation (the controller plays right after initialising); their
// delays go through yj::Clock's scale. The fake keeps the player's rules
// (see VideoPlayer.h): completion sets position = duration, commands after
// dispose() fail, and so on.

#include "playback/player/VideoPlayer.h"
#include "playback/player/VideoPlayerFactory.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace yj {

class FakeVideoPlayer;

struct FakeVideoScript {
    int initDelayMs = 0;
    bool initSucceeds = true;
    QString initError = QStringLiteral("视频加载失败: 模拟错误");
    qint64 durationMs = 0;
    QSizeF size{320, 180};
    bool pauseFails = false;   // pause() answers false (the "pause failed" log)
    bool disposeFails = false; // dispose() answers false

    struct Step {
        int afterMs = 0;
        std::function<void(FakeVideoPlayer &)> apply;
    };
    QList<Step> steps;

    FakeVideoScript &initialisesAfter(int ms);
    FakeVideoScript &failsAfter(int ms, const QString &error = {});
    FakeVideoScript &withDuration(qint64 ms);
    FakeVideoScript &withSize(double width, double height);
    FakeVideoScript &at(int afterMs, std::function<void(FakeVideoPlayer &)> step);
    FakeVideoScript &positionAt(int afterMs, qint64 positionMs);
    FakeVideoScript &bufferingAt(int afterMs, bool buffering);
    FakeVideoScript &errorAt(int afterMs, const QString &error);
    FakeVideoScript &completesAt(int afterMs);
};

class FakeVideoPlayer : public VideoPlayer {
    Q_OBJECT
public:
    explicit FakeVideoPlayer(const VideoSource &source, FakeVideoScript script = {}, QObject *parent = nullptr);
    ~FakeVideoPlayer() override;

    // Every command as it arrived (before initialisation and after dispose
    // too), formatted "initialize", "play", "pause", "seekTo <ms>",
    // "setVolume <v>", "setPlaybackSpeed <v>", "dispose".
    QStringList calls() const { return m_calls; }
    int count(const QString &call) const;
    const FakeVideoScript &script() const { return m_script; }

    // Drive the reported value by hand (also what the script's steps do).
    void reportPosition(qint64 positionMs);
    void reportDuration(qint64 durationMs);
    void reportBuffering(bool buffering);
    void reportPlaying(bool playing);
    void reportSize(double width, double height);
    void reportError(const QString &error);
    void reportCompleted();

protected:
    QCoro::Task<VideoInitResult> doInitialize() override;
    bool doPlay() override;
    bool doPause() override;
    bool doSeek(qint64 positionUs) override;
    bool doSetVolume(double volume) override;
    bool doSetSpeed(double speed) override;
    bool doDispose() override;
    void commandIssued(const QString &call) override { m_calls << call; }

private:
    void startTimeline();

    FakeVideoScript m_script;
    QStringList m_calls;
    bool m_timelineStarted = false;
};

// Installs itself as the VideoPlayerFactory's maker; restores the real
// player when destroyed.
class FakeVideoPlayerFactory {
public:
    FakeVideoPlayerFactory();
    ~FakeVideoPlayerFactory();
    FakeVideoPlayerFactory(const FakeVideoPlayerFactory &) = delete;
    FakeVideoPlayerFactory &operator=(const FakeVideoPlayerFactory &) = delete;

    // The script of every player made from now on...
    void setScript(const FakeVideoScript &script) { m_script = script; }
    // ...except that queued scripts are used first, one per player, in order.
    void queueScript(const FakeVideoScript &script) { m_queue << script; }

    // Every player made, oldest first (null once deleted), and their sources.
    QList<QPointer<FakeVideoPlayer>> players() const { return m_players; }
    QList<VideoSource> sources() const { return m_sources; }
    FakeVideoPlayer *last() const { return m_players.isEmpty() ? nullptr : m_players.last().data(); }
    int created() const { return static_cast<int>(m_players.size()); }

private:
    FakeVideoScript m_script;
    QList<FakeVideoScript> m_queue;
    QList<QPointer<FakeVideoPlayer>> m_players;
    QList<VideoSource> m_sources;
};

} // namespace yj
