// The picture path: VideoSurface in a QML scene. The render check itself needs
// a display with OpenGL (Xvfb + Mesa's software renderer is enough) and runs
// through scripts/check-video-render.sh; under the offscreen platform of the
// test run it is skipped.
#include "AsyncTest.h"
#include "Requirements.h"
#include "VideoPlayerTestMedia.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/player/MpvVideoPlayer.h"
#include "playback/player/VideoSurface.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <memory>

using namespace yj;
using namespace yj::test;

namespace {

QString screenshotPath(const QString &name)
{
    const QByteArray env = qgetenv("YJ_SCREENSHOT_DIR");
    const QString dir = env.isEmpty() ? QDir::current().filePath(QStringLiteral("screenshots")) : QString::fromLocal8Bit(env);
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

TEST(MpvSurfaceScene, QmlElementFollowsItsPlayer)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Yunjian.Playback\n"
                      "Item { width: 320; height: 180\n"
                      "  VideoSurface { objectName: \"surface\"; anchors.fill: parent; fillMode: VideoSurface.Crop } }",
                      QUrl(QStringLiteral("qrc:/check/Scene.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *surface = root->findChild<VideoSurface *>(QStringLiteral("surface"));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->fillMode(), VideoSurface::Crop);

    QQuickWindow window;
    window.resize(320, 180);
    qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
    window.show();

    // A fake has no engine: the surface stays black, and nothing breaks.
    auto *fake = new FakeVideoPlayer({QStringLiteral("http://127.0.0.1:1/v"), {}, VideoFormatHint::Hls});
    surface->setPlayer(fake);
    EXPECT_EQ(surface->player(), fake);
    EXPECT_FALSE(surface->isRendering());
    window.grabWindow();
    delete fake;
    EXPECT_EQ(surface->player(), nullptr) << "a deleted player is let go";

    // A real player: the surface takes its engine once it runs, and lets go at dispose.
    const auto &media = videoTestMedia();
    YJ_REQUIRE_MEDIA(media.ok, media.problem.toStdString());
    LoopbackFake server;
    serveMedia(server, media.dir);
    // Surface output: loading waits for the surface's render context, or
    // starts without it when the scene cannot draw OpenGL (offscreen).
    VideoPlayerOptions options;
    options.output = VideoPlayerOptions::Output::Surface;
    options.surfaceWaitMs = 300;
    MpvVideoPlayer player({server.url(QStringLiteral("/media/clip.mp4")), {}, VideoFormatHint::Other}, options);
    surface->setPlayer(&player);
    EXPECT_FALSE(surface->isRendering());
    ASSERT_TRUE(await(player.initialize()).ok);
    EXPECT_TRUE(surface->isRendering());
    window.grabWindow();
    player.dispose();
    EXPECT_FALSE(surface->isRendering());
    window.grabWindow();
}

// Share of pixels that are not near-black, and how many coarse colours occur.
struct PictureStats {
    double lit = 0;
    int colours = 0;
};

PictureStats stats(const QImage &image)
{
    PictureStats s;
    QSet<int> colours;
    qint64 lit = 0, all = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (c.red() + c.green() + c.blue() > 90)
                ++lit;
            colours.insert((c.red() >> 5) << 6 | (c.green() >> 5) << 3 | (c.blue() >> 5));
        }
    }
    s.lit = all ? double(lit) / double(all) : 0;
    s.colours = static_cast<int>(colours.size());
    return s;
}

TEST(MpvRenderCheck, SurfaceShowsVideoFrames)
{
    YJ_REQUIRE_DISPLAY();
    const auto &media = videoTestMedia();
    YJ_REQUIRE_MEDIA(media.ok, media.problem.toStdString());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);

    LoopbackFake server;
    serveMedia(server, media.dir);
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(640, 360);
    auto *surface = new VideoSurface(window.contentItem());
    surface->setSize(QSizeF(640, 360));

    VideoPlayerOptions options;
    options.output = VideoPlayerOptions::Output::Surface;
    MpvVideoPlayer player({server.url(QStringLiteral("/media/hls/index.m3u8")), {}, VideoFormatHint::Hls}, options);
    surface->setPlayer(&player);
    window.show();

    const VideoInitResult result = await(player.initialize());
    ASSERT_TRUE(result.ok) << result.error.toStdString() << "\n" << result.details.toStdString();
    player.play();
    ASSERT_TRUE(spinUntil([&] { return player.value().positionMs() > 1500; }));
    player.pause();
    spinUntil([] { return false; }, 300);

    const QImage frame = window.grabWindow();
    const QString path = screenshotPath(QStringLiteral("video-render.png"));
    ASSERT_TRUE(frame.save(path)) << path.toStdString();
    const PictureStats s = stats(frame);
    std::printf("video frame: %s (lit %.2f, colours %d)\n", qPrintable(path), s.lit, s.colours);
    // 16:9 video in a 16:9 surface: colour bars over the whole area.
    EXPECT_GT(s.lit, 0.5);
    EXPECT_GT(s.colours, 8);
    // Upright: the clip's time code box sits top left (dark), the red bar
    // reaches the bottom left corner.
    const QColor topLeft = frame.pixelColor(40, 25);
    const QColor bottomLeft = frame.pixelColor(30, 345);
    EXPECT_LT(topLeft.red() + topLeft.green() + topLeft.blue(), 200) << "time code box missing top left";
    EXPECT_TRUE(bottomLeft.red() > 150 && bottomLeft.green() < 90 && bottomLeft.blue() < 90) << "red bar missing bottom left";

    // Crop keeps the picture filling the surface; disposing leaves black.
    surface->setFillMode(VideoSurface::Crop);
    player.dispose();
    ASSERT_TRUE(spinUntil([&] { return stats(window.grabWindow()).lit < 0.05; }));
}

} // namespace
