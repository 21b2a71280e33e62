// downloads_bench: the download engine against a loopback media site served
// from a thread of its own, beside ffmpeg fetching the same playlist.
//
// Scenarios (run with --scenarios; figures to downloads_bench.json in the
// working folder and a table on stdout):
//   A  N segments of S bytes (real MPEG-TS made by ffmpeg), as fast as loopback goes
//   B  the same with 40 ms to the first byte and 4 MB/s per connection
//   C  4, then 10 concurrent tasks on one host (spurious failures counted)
//   D  2 % of the segments answer 404 (reported only)
//   E  MP4 files of 100 and 500 MB, per-report writes against coalesced ones
//   P  writes after a pause
// Measures: MB/s and the ratio to ffmpeg, connections per task, lateness of a
// 16 ms probe timer on the UI loop (p99, max), CPU seconds, peak RSS growth
// (VmHWM after clearing it), row writes per second.
// Always: F, parsing a playlist of 20,000 lines (Google Benchmark).
//
// Sizes: YJ_DLBENCH_SEGMENTS (300), YJ_DLBENCH_SEGMENT_KB (1024),
// YJ_DLBENCH_MP4_MB ("100,500").
#include "downloads/controller/DownloadController.h"
#include "downloads/engine/DownloadIo.h"
#include "downloads/engine/DownloadPaths.h"
#include "downloads/engine/HlsPlaylist.h"
#include "downloads/tasks/DownloadDatabase.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <vector>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace yj;
using yj::test::FakeResponse;
using yj::test::LoopbackFake;
using yj::test::LoopbackFakeThread;
using yj::test::RecordedRequest;

namespace {

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

qint64 statusKb(const char *key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void clearPeak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Counts row writes per task on top of the shared database.
class CountingStore : public TaskStore {
public:
    int writes = 0;
    int writesAfterMark = 0;
    // Writes that only carry progress (the status as at the task's last
    // write): the coalesced ones; a status change is written at once.
    int progressWrites = 0;
    QHash<QString, DownloadStatus> lastStatus;
    bool marked = false;
    QCoro::Task<bool> updateTask(const DownloadTask &task) override
    {
        ++writes;
        const auto last = lastStatus.constFind(task.id);
        progressWrites += last != lastStatus.constEnd() && *last == task.status;
        lastStatus.insert(task.id, task.status);
        if (marked)
            ++writesAfterMark;
        return TaskStore::updateTask(task);
    }
};

// The lateness of a 16 ms timer on the UI loop while it runs.
class Probe {
public:
    Probe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last > 0)
                m_late.append(std::max<qint64>(0, now - m_last - 16'000'000) / 1e6);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double p99() const
    {
        if (m_late.isEmpty())
            return 0;
        QList<double> s = m_late;
        std::sort(s.begin(), s.end());
        return s[std::min<qsizetype>(s.size() - 1, qsizetype(s.size() * 0.99))];
    }
    double max() const { return m_late.isEmpty() ? 0 : *std::max_element(m_late.begin(), m_late.end()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QList<double> m_late;
};

struct Site {
    QByteArray segment;
    int count = 0;
    int firstByteMs = 0;
    int bytesPerSecond = 0; // 0: unlimited
    int failPercent = 0;
};

FakeResponse segmentAnswer(const Site &site, const RecordedRequest &r)
{
    const int n = QString::fromUtf8(r.path()).section('/', -1).section('.', 0, 0).toInt();
    if (site.failPercent > 0 && (n * 7919 % 100) < site.failPercent)
        return FakeResponse::status(404);
    FakeResponse a = FakeResponse::bytes(site.segment, "video/mp2t");
    if (site.firstByteMs > 0)
        a.withDelay(site.firstByteMs);
    if (site.bytesPerSecond > 0)
        a.withDrip(site.bytesPerSecond / 50, 20); // 50 pieces a second
    return a;
}

void serve(LoopbackFakeThread &server, const Site &site)
{
    server.setup([site](LoopbackFake &fake) {
        fake.setKeepAlive(qEnvironmentVariable("YJ_DLBENCH_KEEPALIVE", "1") != "0");
        fake.clearRoutes();
        QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n";
        for (int i = 0; i < site.count; ++i)
            playlist += "#EXTINF:4.000000,\n" + QByteArray::number(i) + ".ts\n";
        playlist += "#EXT-X-ENDLIST\n";
        // Later routes win: the playlist after the prefix route of the segments.
        fake.route("/hls/*", [site](const RecordedRequest &r) { return segmentAnswer(site, r); });
        fake.route("/hls/index.m3u8", FakeResponse::text(playlist, "application/vnd.apple.mpegurl"));
    });
}

struct Figures {
    QString name;
    double seconds = 0;
    double megabytes = 0;
    double ffmpegSeconds = 0;
    // ffmpeg limited to one connection (-http_multiple 0): by default its HLS
    // reader fetches the next segment on a second connection while the
    // current one arrives, and the engine fetches one segment at a time.
    double ffmpegOneConnectionSeconds = 0;
    double cpu = 0;
    qint64 rssGrowthKb = 0;
    double lateP99 = 0, lateMax = 0;
    int tasks = 0, failures = 0, connections = 0, rowWrites = 0, progressRowWrites = 0;
    int writesAfterPause = -1, filesAfterPause = -1; // P only
    qint64 longestDiskWaitMs = 0; // the UI loop blocked on a full write queue
    QJsonObject toJson() const
    {
        QJsonObject o;
        o["scenario"] = name;
        o["seconds"] = seconds;
        o["MBps"] = seconds > 0 ? megabytes / seconds : 0;
        if (ffmpegSeconds > 0) {
            o["ffmpegMBps"] = megabytes / tasks / ffmpegSeconds;
            o["ratioToFfmpeg"] = (megabytes / tasks / seconds * (tasks > 1 ? 1 : 1)) / (megabytes / tasks / ffmpegSeconds);
        }
        if (ffmpegOneConnectionSeconds > 0) {
            o["ffmpegOneConnectionMBps"] = megabytes / tasks / ffmpegOneConnectionSeconds;
            o["ratioToFfmpegOneConnection"] = ffmpegOneConnectionSeconds / seconds;
        }
        o["cpuSeconds"] = cpu;
        o["longestDiskWaitMs"] = double(longestDiskWaitMs);
        o["rssGrowthMB"] = rssGrowthKb / 1024.0;
        o["uiLatenessP99ms"] = lateP99;
        o["uiLatenessMaxms"] = lateMax;
        o["tasks"] = tasks;
        o["failedTasks"] = failures;
        o["connectionsPerTask"] = tasks ? double(connections) / tasks : 0;
        o["rowWritesPerSecondPerTask"] = seconds > 0 && tasks ? rowWrites / seconds / tasks : 0;
        o["progressRowWritesPerSecondPerTask"] = seconds > 0 && tasks ? progressRowWrites / seconds / tasks : 0;
        if (writesAfterPause >= 0) {
            o["rowWritesAfterPause"] = writesAfterPause;
            o["filesAfterPause"] = filesAfterPause;
        }
        return o;
    }
};

double runFfmpeg(const QString &url, const QString &out, bool oneConnection = false)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    QStringList args{"-v", "error"};
    if (oneConnection)
        args << "-http_multiple" << "0";
    args << "-i" << url << "-c" << "copy" << "-f" << "mpegts" << "-y" << out;
    p.start("ffmpeg", args);
    p.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

// Runs `tasks` downloads of `url` at once with fresh folders.
Figures runDownloads(const QString &name, LoopbackFakeThread &server, const QString &url, int tasks, double megabytes,
                     int writeIntervalMs = 250)
{
    QTemporaryDir dir;
    auto &settings = FrameSettings::instance();
    settings.setValue(settings_keys::DocumentsDir, dir.filePath("Documents"));
    settings.setValue(settings_keys::DatabasesDir, dir.filePath("databases"));
    DownloadDatabase::instance().close();
    auto store = std::make_shared<CountingStore>();
    DownloadControllerOptions options;
    options.engine.progressWriteIntervalMs = writeIntervalMs;
    DownloadController controller;
    controller.setOptions(options);
    controller.setStore(store);
    QCoro::waitFor(controller.loadDownloadTasks());

    Figures f;
    f.name = name;
    f.tasks = tasks;
    f.megabytes = megabytes * tasks;
    const int connectionsBefore = server.fake().connectionCount();
    const qint64 rssBefore = statusKb("VmRSS:");
    clearPeak();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    AsyncFileSink::takeLongestWaitMs();
    {
        Probe probe;
        std::vector<QCoro::Task<void>> runs;
        for (int i = 0; i < tasks; ++i)
            runs.push_back(controller.addDownloadTask("bench", QString::number(i), url, ""));
        for (auto &r : runs)
            QCoro::waitFor(std::move(r));
        f.longestDiskWaitMs = AsyncFileSink::takeLongestWaitMs();
        f.lateP99 = probe.p99();
        f.lateMax = probe.max();
    }
    f.seconds = clock.elapsed() / 1000.0;
    f.cpu = cpuSeconds() - cpuBefore;
    f.rssGrowthKb = statusKb("VmHWM:") - rssBefore;
    f.connections = server.fake().connectionCount() - connectionsBefore;
    f.rowWrites = store->writes;
    f.progressRowWrites = store->progressWrites;
    QCoro::waitFor(controller.loadDownloadTasks());
    for (const auto &t : controller.tasks())
        f.failures += t->status != DownloadStatus::completed;
    controller.close();
    DownloadDatabase::instance().close();
    return f;
}

// P: one slow HLS task paused after a few segments; the row writes and the
// files that come after the pause (both should be none).
Figures runPause(const QString &url)
{
    QTemporaryDir dir;
    auto &settings = FrameSettings::instance();
    settings.setValue(settings_keys::DocumentsDir, dir.filePath("Documents"));
    settings.setValue(settings_keys::DatabasesDir, dir.filePath("databases"));
    DownloadDatabase::instance().close();
    auto store = std::make_shared<CountingStore>();
    DownloadController controller;
    controller.setStore(store);
    QCoro::waitFor(controller.loadDownloadTasks());

    Figures f;
    f.name = "P";
    f.tasks = 1;
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<void> added = controller.addDownloadTask("bench", "pause", url, "");
    auto task = [&]() -> std::shared_ptr<DownloadTask> {
        return controller.tasks().isEmpty() ? nullptr : controller.tasks().first();
    };
    while (!(task() && task()->downloadedSize >= 3) && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString id = task() ? task()->id : QString();
    const QString folder = download_paths::taskFolder(download_paths::downloadsDir(), id);
    QCoro::waitFor(controller.pauseDownloadTask(id));
    store->marked = true;
    const QStringList before = QDir(folder).entryList(QDir::Files);
    QCoro::waitFor(std::move(added));
    // Anything the stopped run still had queued for the disk has run by now.
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(500)));
    const QStringList after = QDir(folder).entryList(QDir::Files);
    f.seconds = clock.elapsed() / 1000.0;
    f.writesAfterPause = store->writesAfterMark;
    f.filesAfterPause = 0;
    for (const QString &name : after)
        f.filesAfterPause += !before.contains(name);
    controller.close();
    DownloadDatabase::instance().close();
    return f;
}

QByteArray makeSegment(int kilobytes)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("seg.ts");
    // Four seconds at the bit rate that makes the wanted size.
    const QString rate = QString::number(kilobytes * 8 / 4) + "k";
    QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-t", "4",
                                 "-c:v", "mpeg2video", "-b:v", rate, "-minrate", rate, "-maxrate", rate, "-bufsize",
                                 rate, "-f", "mpegts", "-y", out});
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(kilobytes * 1024, char(0x47));
}

int runScenarios()
{
    const int count = envInt("YJ_DLBENCH_SEGMENTS", 300);
    const QByteArray segment = makeSegment(envInt("YJ_DLBENCH_SEGMENT_KB", 1024));
    const double hlsMb = double(segment.size()) * count / 1e6;
    QJsonArray results;
    auto report = [&](const Figures &f) {
        const QJsonObject o = f.toJson();
        results.append(o);
        std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    };

    LoopbackFakeThread server;
    QTemporaryDir ffDir;
    Site site{segment, count, 0, 0, 0};

    const QString only = qEnvironmentVariable("YJ_DLBENCH_ONLY");
    auto wanted = [&](const QString &n) { return only.isEmpty() || only.split(',').contains(n); };
    // One HLS download against ffmpeg, with its default two connections and
    // with one.
    auto againstFfmpeg = [&](const QString &name) {
        const QString playlist = server.url("/hls/index.m3u8");
        Figures f = runDownloads(name, server, playlist, 1, hlsMb);
        f.ffmpegSeconds = runFfmpeg(playlist, ffDir.filePath(name.toLower() + ".ts"));
        f.ffmpegOneConnectionSeconds = runFfmpeg(playlist, ffDir.filePath(name.toLower() + "1.ts"), true);
        report(f);
    };
    serve(server, site);
    if (wanted("A"))
        againstFfmpeg("A");

    if (wanted("B")) {
        site.firstByteMs = 40;
        site.bytesPerSecond = 4 * 1024 * 1024;
        serve(server, site);
        againstFfmpeg("B");
    }
    if (wanted("P")) {
        site.firstByteMs = 40;
        site.bytesPerSecond = 4 * 1024 * 1024;
        serve(server, site);
        report(runPause(server.url("/hls/index.m3u8")));
    }

    site = Site{segment, std::max(10, count / 10), 0, 0, 0};
    serve(server, site);
    const double smallMb = double(segment.size()) * site.count / 1e6;
    if (wanted("C")) {
    report(runDownloads("C4", server, server.url("/hls/index.m3u8"), 4, smallMb));
    report(runDownloads("C10", server, server.url("/hls/index.m3u8"), 10, smallMb));
    }

    site = Site{segment, count, 0, 0, 2};
    serve(server, site);
    if (wanted("D"))
    report(runDownloads("D", server, server.url("/hls/index.m3u8"), 1, hlsMb));

    for (const QString &mb : qEnvironmentVariable("YJ_DLBENCH_MP4_MB", "100,500").split(',')) {
        if (!wanted("E"))
            break;
        const int size = mb.toInt();
        server.setup([size](LoopbackFake &fake) {
            fake.clearRoutes();
            fake.route("/movie.mp4", FakeResponse::bytes(yj::test::fakeMp4(qsizetype(size) * 1024 * 1024), "video/mp4"));
        });
        report(runDownloads("E" + mb + "-coalesced", server, server.url("/movie.mp4"), 1, size * 1.048576));
        report(runDownloads("E" + mb + "-per-report", server, server.url("/movie.mp4"), 1, size * 1.048576, 0));
        server.setup([](LoopbackFake &fake) { fake.clearRoutes(); });
    }

    QFile out("downloads_bench.json");
    if (out.open(QIODevice::WriteOnly))
        out.write(QJsonDocument(results).toJson());
    return 0;
}

void BM_ParsePlaylist20000Lines(benchmark::State &state)
{
    QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n";
    for (int i = 0; i < 10000; ++i)
        text += "#EXTINF:9.984,\nsegment-" + QByteArray::number(i) + ".ts\n";
    const QString playlist = QString::fromUtf8(text);
    for (auto _ : state) {
        const auto items = hls::scan(playlist, "http://127.0.0.1:8080/video/index.m3u8");
        benchmark::DoNotOptimize(items.size());
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_ParsePlaylist20000Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The engine's console lines would dominate the figures.
    if (qEnvironmentVariableIsEmpty("YJ_DLBENCH_LOG"))
        QLoggingCategory::setFilterRules("*.info=false\n*.debug=false");
    bool scenarios = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--scenarios") == 0) {
            scenarios = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    if (scenarios)
        return runScenarios();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
