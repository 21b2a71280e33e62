/*
 * Chooses which player is built: an installed maker takes precedence, otherwise an MpvVideoPlayer
 * gets the current options. Maker and options are process-wide state, and changing them affects
 * only players created afterwards.
 */
#include "playback/player/VideoPlayerFactory.h"

#include "playback/player/MpvVideoPlayer.h"

#include <QGuiApplication>

#include <QUrl>

namespace yj {

namespace {
// A function-local static is built on first use, so callers do not depend on the initialisation
// order of other files.
VideoPlayerFactory::Maker &customMaker()
{
    static VideoPlayerFactory::Maker maker;
    return maker;
}

VideoPlayerOptions &currentOptions()
{
    static VideoPlayerOptions options;
    return options;
}
} // namespace

VideoPlayerOptions::Output VideoPlayerOptions::resolvedOutput() const
{
    if (output != Output::Auto)
        return output;
    const QString platform = QGuiApplication::platformName();
    // These Qt platforms show no windows, so Auto turns into Headless there.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return Output::Headless;
    return Output::Surface;
}

VideoPlayer *VideoPlayerFactory::create(const VideoSource &source, QObject *parent)
{
    // A custom maker receives no options, only source and parent.
    if (customMaker())
        return customMaker()(source, parent);
    return new MpvVideoPlayer(source, currentOptions(), parent);
}

VideoPlayer *VideoPlayerFactory::createLocalFile(const QString &path, QObject *parent)
{
    const VideoSource source{QUrl::fromLocalFile(path).toString(), {}, VideoFormatHint::Other};
    if (customMaker())
        return customMaker()(source, parent);
    // Changed on a copy, so localFile does not carry over to players made by create().
    VideoPlayerOptions options = currentOptions();
    options.localFile = true;
    return new MpvVideoPlayer(source, options, parent);
}

// An empty maker brings back the MpvVideoPlayer default.
void VideoPlayerFactory::setMaker(Maker maker) { customMaker() = std::move(maker); }

bool VideoPlayerFactory::hasCustomMaker() { return static_cast<bool>(customMaker()); }

VideoPlayerOptions VideoPlayerFactory::options() { return currentOptions(); }

void VideoPlayerFactory::setOptions(const VideoPlayerOptions &options) { currentOptions() = options; }

} // namespace yj
