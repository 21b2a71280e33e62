// danmaku_bench: the feed pass over 20,000 server rows, and the overlay's
// frames with 200 comments moving on a 1280 x 720 window.
//
// The frame benchmark needs a real platform: run it under Xvfb with Mesa's
// software OpenGL (scripts/bench-danmaku.sh). On the offscreen platform it
// skips. Counters: fps over the measured window, the median, 95th and 99th
// percentile frame time (beforeSynchronizing to frameSwapped), the GUI
// thread's CPU time per frame, the process's CPU use, the comments on screen
// on average, and the GUI loop's longest stall over the window.
//
// A second run draws the same comments over the sample clip (320x180 HLS,
// made with ffmpeg, served by the loopback media server) playing through
// libmpv into a VideoSurface under the overlay: reported only.

#include "../StallProbe.h"
#include "downloads/offline/LocalMediaServer.h"
#include "playback/controllers/DanmakuController.h"
#include "playback/danmaku/DanmakuOverlay.h"
#include "playback/player/VideoPlayerFactory.h"
#include "playback/player/VideoSurface.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QCoroTask>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

using namespace yj;
using json = nlohmann::ordered_json;

namespace {

void BM_FeedPass20000Rows(benchmark::State &state)
{
    // The pass's log line is not what is measured.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    DanmakuController controller;
    json rows = json::array();
    for (int i = 0; i < 20000; ++i) // a row every 0.3 s over 100 minutes
        rows.push_back({i % 3 ? json(i * 300) : json(std::to_string(i * 300)), 0, "red", 0, "弹幕文字"});
    controller.setRows(std::move(rows));
    qint64 position = 0;
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        stalls.whole([&] {
            controller.feedServerDanmaku(position);
            position = (position + 1000) % 6000000;
        });
    }
    stalls.report(state);
    state.SetItemsProcessed(state.iterations() * 20000);
    qInstallMessageHandler(previous);
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

QString randomComment()
{
    static const QString pool = QStringLiteral("前方高能好看哈哈哈这个剧情太精彩了主角加油弹幕护体名场面打卡来了");
    auto *r = QRandomGenerator::global();
    const int n = 4 + int(r->bounded(17));
    QString s;
    for (int i = 0; i < n; ++i)
        s += pool.at(int(r->bounded(pool.size())));
    return s;
}

// The sample clip as HLS (20 s, long enough for warm-up and measuring),
// made once; empty when ffmpeg failed.
QString sampleClipFolder()
{
    static QTemporaryDir dir;
    static QString folder;
    static bool tried = false;
    if (!tried) {
        tried = true;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25",
                      "-f", "lavfi", "-i", "sine=frequency=440", "-t", "20", "-c:v", "libx264", "-preset", "ultrafast",
                      "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "hls", "-hls_time", "2",
                      "-hls_playlist_type", "vod", "-hls_segment_filename", dir.filePath("seg%03d.ts"),
                      dir.filePath("index.m3u8")});
        if (ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0)
            folder = dir.path();
    }
    return folder;
}

void BM_Overlay200MovingComments(benchmark::State &state)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        state.SkipWithError("needs a display (run under Xvfb: scripts/bench-danmaku.sh)");
        return;
    }
    const int warmUpMs = 2000, measureMs = int(state.range(0)), wanted = int(state.range(1));
    const bool withVideo = state.range(2) != 0;
    QString playlist;
    if (withVideo) {
        const QString folder = sampleClipFolder();
        if (folder.isEmpty() || !LocalMediaServer::instance().startServing(folder).ok()) {
            state.SkipWithError("the sample clip could not be made or served (ffmpeg?)");
            return;
        }
        playlist = LocalMediaServer::instance().playlistUrl();
    }
    // Runs the event loop (waiting, not spinning) for `ms`.
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    for (auto _ : state) {
        QQuickWindow window;
        window.resize(1280, 720);
        window.setColor(Qt::black);
        auto *child = new QQuickItem(window.contentItem()); // the black child under the comments
        child->setSize(QSizeF(1280, 720));
        VideoPlayer *player = nullptr;
        VideoSurface *surface = nullptr;
        if (withVideo) {
            player = VideoPlayerFactory::create(VideoSource{playlist, {}, VideoFormatHint::Hls});
            surface = new VideoSurface(child);
            surface->setSize(QSizeF(1280, 720));
            surface->setPlayer(player);
        }
        DanmakuController controller;
        auto *overlay = new DanmakuOverlay(window.contentItem());
        overlay->setSize(QSizeF(1280, 720));
        overlay->setController(&controller);
        window.show();
        if (player) {
            const VideoInitResult init = QCoro::waitFor(player->initialize());
            if (!init.ok) {
                state.SkipWithError(qPrintable(QStringLiteral("the clip did not play: ") + init.error));
                surface->setPlayer(nullptr);
                player->dispose();
                player->deleteLater();
                return;
            }
            player->play();
        }

        // Keeps 200 comments on screen: new ones as old ones leave.
        QTimer feeder;
        feeder.setInterval(16);
        double onScreenSum = 0;
        int onScreenSamples = 0;
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            const auto now = overlay->lanes().now();
            int onScreen = 0;
            for (const auto &c : overlay->lanes().running())
                onScreen += DanmakuLanes::visibleAt(c, now) && DanmakuLanes::xAt(c, now) < 1280;
            onScreenSum += onScreen;
            ++onScreenSamples;
            std::vector<DanmakuItem> items;
            for (int i = onScreen; i < wanted; ++i)
                items.push_back({{randomComment(), DanmakuController::colourForName(i % 2 ? "red" : "white"), 16, true}, 0});
            if (!items.empty())
                controller.timeline().fireDanmaku(items);
        });
        feeder.start();

        QMutex lock;
        std::vector<double> frameMs;
        QElapsedTimer frameClock;
        frameClock.start();
        qint64 syncStartNs = 0;
        bool measuring = false;
        QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window,
                         [&] { syncStartNs = frameClock.nsecsElapsed(); }, Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            const double ms = (frameClock.nsecsElapsed() - syncStartNs) / 1e6;
            QMutexLocker l(&lock);
            if (measuring)
                frameMs.push_back(ms);
        }, Qt::DirectConnection);

        runFor(warmUpMs);
        onScreenSum = 0;
        onScreenSamples = 0;
        { QMutexLocker l(&lock); measuring = true; }
        const double gui0 = threadCpuMs(), cpu0 = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        yj::bench::StallProbe probe;
        probe.start();
        runFor(measureMs);
        probe.stop();
        const double seconds = wall.elapsed() / 1000.0;
        const double gui = threadCpuMs() - gui0, cpu = processCpuMs() - cpu0;
        { QMutexLocker l(&lock); measuring = false; }
        feeder.stop();

        std::vector<double> sorted = frameMs;
        std::sort(sorted.begin(), sorted.end());
        const auto pct = [&sorted](double p) {
            return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
        };
        state.counters["fps"] = double(frameMs.size()) / seconds;
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p95_ms"] = pct(0.95);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["gui_ms_per_frame"] = frameMs.empty() ? 0 : gui / double(frameMs.size());
        state.counters["cpu_pct"] = 100.0 * cpu / (seconds * 1000.0);
        state.counters["on_screen"] = onScreenSamples ? onScreenSum / onScreenSamples : 0;
        state.counters["stall_ms"] = probe.wallMs(); // the GUI loop's longest stall over the window
        state.counters["stall_busy_ms"] = probe.busyMs();
        if (player) {
            state.counters["video_s"] = double(player->value().positionUs) / 1e6;
            surface->setPlayer(nullptr);
            player->dispose();
            player->deleteLater();
        }
        window.close();
    }
}

} // namespace

BENCHMARK(BM_FeedPass20000Rows)->Unit(benchmark::kMicrosecond);
// 10 s measured; 200 comments on screen, and one (the cost of a frame
// itself); then 200 over the playing clip (reported only).
BENCHMARK(BM_Overlay200MovingComments)
    ->ArgNames({"ms", "comments", "video"})
    ->Args({10000, 200, 0})
    ->Args({10000, 1, 0})
    ->Args({10000, 200, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LocalMediaServer::instance().stopServing();
    return 0;
}
