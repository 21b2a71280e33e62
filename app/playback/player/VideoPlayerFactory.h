#pragma once

// Where the player's controllers get their video players. The application
// makes libmpv players; a test replaces the maker (see FakeVideoPlayerFactory)
// and every controller then gets its fakes.

#include "playback/player/VideoPlayer.h"

#include <functional>

namespace yj {

// How the real player shows its picture and how long it waits.
struct VideoPlayerOptions {
    enum class Output {
        Auto,     // Surface, except on the offscreen and minimal platforms (tests)
        Surface,  // rendered into a VideoSurface of the scene (OpenGL)
        Headless, // no picture and no sound (vo=null, ao=null)
    };
    Output output = Output::Auto;
    // The whole initialisation (connect, playlist, probe) gives up after this.
    int initTimeoutMs = 30000;
    // One network read or connect gives up after this (whole seconds).
    int networkTimeoutSeconds = 15;
    // In Surface mode, loading waits this long for a surface to appear before
    // it starts anyway (the picture then comes when a surface attaches).
    int surfaceWaitMs = 3000;
    // A transfer that brings less than stallMinBytesPerSecond for a whole
    // window of stallWindowMs has stalled: the load fails like any other.
    int stallWindowMs = 30000;
    qint64 stallMinBytesPerSecond = 1024;
    // Plays a local file ("file://" address) and nothing else: set only by
    // createLocalFile, never for network addresses.
    bool localFile = false;

    // Output::Auto resolved for the running application.
    Output resolvedOutput() const;
};

class VideoPlayerFactory {
public:
    using Maker = std::function<VideoPlayer *(const VideoSource &source, QObject *parent)>;

    // A new, not yet initialised player for the source. The caller owns it
    // (or `parent` does): dispose() it, then deleteLater() it.
    static VideoPlayer *create(const VideoSource &source, QObject *parent = nullptr);
    // A player for a local file (downloaded MP4s): the source's address is
    // the file's "file://" URL; the real player reads that file only.
    static VideoPlayer *createLocalFile(const QString &path, QObject *parent = nullptr);

    // Replaces how players are made (tests); an empty maker restores the real one.
    static void setMaker(Maker maker);
    static bool hasCustomMaker();

    // Options of the real players made from now on.
    static VideoPlayerOptions options();
    static void setOptions(const VideoPlayerOptions &options);
};

} // namespace yj
