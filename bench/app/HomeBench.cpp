// History replace and merge against a bare transactional insert, the import
// as the history page runs it, the history reload against a bare read, and the discover readers on RSS answers of
// 100 KB and 1 MB and on a hostile 1 MB answer of openings without closings;
// the discover tab loading a 1 MB category feed from a loopback site.
#include "../StallProbe.h"
#include "catalogue/discover/DiscoverController.h"
#include "catalogue/discover/DiscoverReaders.h"
#include "catalogue/home/HomeBannerController.h"
#include "catalogue/records/WatchHistoryTransfer.h"
#include "catalogue/records/WatchRecordLists.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoDatabaseThread.h"
#include "frame/database/VideoTableAccess.h"
#include "frame/store/JsonFileStore.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/threads/WorkerPriority.h"
#include "fake/LoopbackFake.h"

#include <QCoroTask>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// mydb.sql in a temporary folder for as long as it lives.
struct BenchDatabase {
    QTemporaryDir dir;
    bool ok = false;
    BenchDatabase()
    {
        auto &settings = yj::FrameSettings::instance();
        settings.setValue(yj::settings_keys::DocumentsDir, dir.path() + "/Documents");
        settings.setValue(yj::settings_keys::DatabasesDir, dir.path() + "/databases");
        ok = QCoro::waitFor(yj::VideoDatabase::open());
    }
    ~BenchDatabase() { QCoro::waitFor(yj::VideoDatabase::close()); }
};

Json importList(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"name", "影片" + std::to_string(i)}, {"laiyuan", "线路"}, {"imgurl", "http://i/" + std::to_string(i)},
                        {"time", i * 1000}, {"detailurl", "http://d/?ids=" + std::to_string(i)}, {"detailua", "ua"},
                        {"xianlu", 0}, {"jishu", i % 40}, {"searchUrl", "1"}, {"detaillist", "1"}, {"detailxl", "1"},
                        {"detailjs", "1"}, {"detailjsurl", "1"}});
    return list;
}

void BM_HistoryBareInsert5000(benchmark::State &state)
{
    BenchDatabase db;
    if (!db.ok)
        return state.SkipWithError("database did not open");
    const Json list = importList(5000);
    const yj::VideoTableAccess post(QLatin1StringView("post"));
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        stalls.whole([&] {
            QSqlDatabase handle = yj::VideoDatabase::handle();
            handle.transaction();
            post.deleteAll();
            for (const Json &row : list)
                post.insert(row);
            handle.commit();
        });
    }
    stalls.report(state);
    state.SetLabel("5000 rows, one transaction");
}
BENCHMARK(BM_HistoryBareInsert5000)->Unit(benchmark::kMillisecond);

void BM_HistoryReplace5000(benchmark::State &state)
{
    BenchDatabase db;
    if (!db.ok)
        return state.SkipWithError("database did not open");
    const Json list = importList(5000);
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        std::vector<Json> rows; // freed after the run
        const auto error = stalls.whole([&] {
            auto checked = yj::validateWatchImport(list, false);
            benchmark::DoNotOptimize(checked);
            rows.reserve(list.size());
            for (const Json &element : list)
                rows.push_back(yj::importedRow(element));
            return yj::writeWatchRecordRows(rows);
        });
        benchmark::DoNotOptimize(error);
    }
    stalls.report(state);
    state.SetLabel("validation included");
}
BENCHMARK(BM_HistoryReplace5000)->Unit(benchmark::kMillisecond);

void BM_HistoryMerge5000(benchmark::State &state)
{
    BenchDatabase db;
    if (!db.ok)
        return state.SkipWithError("database did not open");
    const Json list = importList(5000);
    std::vector<Json> shown(list.begin(), list.begin() + 2500); // half the names already on show
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        std::vector<Json> merged; // freed after the run
        const auto error = stalls.whole([&] {
            auto checked = yj::validateWatchImport(list, true);
            benchmark::DoNotOptimize(checked);
            merged = yj::mergeWatchRows(shown, list);
            return yj::writeWatchRecordRows(merged);
        });
        benchmark::DoNotOptimize(error);
    }
    stalls.report(state);
    state.SetLabel("validation included");
}
BENCHMARK(BM_HistoryMerge5000)->Unit(benchmark::kMillisecond);

// Waits, turning the loop, until every job queued on the database thread so
// far has run and handed its answer back.
void settleDatabaseThread()
{
    QCoro::waitFor(yj::videoDatabaseOffThread([] { return 0; }));
    QCoreApplication::processEvents();
}

// The import as the history page runs it ("替换当前" / "合并导入" on 5,000
// rows with 2,500 on show): the check, merge and write, then the history lists
// reloaded. Counter: the longest stall of the UI loop per import.
void BM_HistoryImportFlow5000(benchmark::State &state)
{
    BenchDatabase db;
    if (!db.ok)
        return state.SkipWithError("database did not open");
    const Json list = importList(5000);
    auto *history = yj::ControllerRegistry::instance().findOrCreate<yj::WatchHistoryController>();
    // The home tab, whose recent list an import reloads too, is there from
    // launch: made here, not inside the first measured import.
    yj::ControllerRegistry::instance().findOrCreate<yj::HomeBannerController>();
    settleDatabaseThread();
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        state.PauseTiming();
        yj::writeWatchRecordRows(std::vector<Json>(list.begin(), list.begin() + 2500));
        QCoro::waitFor(history->reloadWatchHistory());
        settleDatabaseThread(); // the previous import's reloads have landed
        Json imported = list; // as the clipboard's reader hands it over
        state.ResumeTiming();
        stalls.watch([&] {
            if (state.range(0) == 0)
                QCoro::waitFor(history->replaceWatchRecords(std::move(imported)));
            else
                QCoro::waitFor(history->mergeWatchRecords(std::move(imported)));
            settleDatabaseThread(); // and this one's, while measured
        });
    }
    stalls.report(state);
    yj::ControllerRegistry::instance().closeAll();
    state.SetLabel(state.range(0) == 0 ? "replace" : "merge");
}
BENCHMARK(BM_HistoryImportFlow5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void fillPost(int count)
{
    const Json list = importList(count);
    std::vector<Json> rows(list.begin(), list.end());
    yj::writeWatchRecordRows(rows);
}

void BM_HistoryBareRead10000(benchmark::State &state)
{
    BenchDatabase db;
    if (!db.ok)
        return state.SkipWithError("database did not open");
    fillPost(10000);
    const yj::VideoTableAccess post(QLatin1StringView("post"));
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        auto rows = stalls.whole([&] { return post.loadAll(); });
        benchmark::DoNotOptimize(rows);
    }
    stalls.report(state);
}
BENCHMARK(BM_HistoryBareRead10000)->Unit(benchmark::kMillisecond);

void BM_ReloadWatchHistory10000(benchmark::State &state)
{
    BenchDatabase db;
    if (!db.ok)
        return state.SkipWithError("database did not open");
    fillPost(10000);
    auto controller = std::make_unique<yj::WatchHistoryController>();
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        stalls.watch([&] { QCoro::waitFor(controller->reloadWatchHistory()); });
        benchmark::DoNotOptimize(controller->count());
    }
    stalls.report(state);
}
BENCHMARK(BM_ReloadWatchHistory10000)->Unit(benchmark::kMillisecond);

QString rssOfSize(qsizetype bytes)
{
    QString text = QStringLiteral("<?xml version=\"1.0\"?><rss><list>\n");
    int i = 0;
    while (text.size() < bytes) {
        text += QStringLiteral("<video>\n<id>%1</id><name><![CDATA[影片%1]]></name><pic>http://p/%1.jpg</pic>"
                               "<note><![CDATA[HD]]></note><score>8.%2</score><year>2024</year>\n</video>\n")
                    .arg(i)
                    .arg(i % 10);
        ++i;
    }
    return text + QStringLiteral("</list></rss>");
}

void BM_DiscoverRss(benchmark::State &state)
{
    const QString text = rssOfSize(state.range(0) * 1024);
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        auto items = stalls.whole([&] { return yj::discover::readVideos(text); });
        benchmark::DoNotOptimize(items);
    }
    stalls.report(state);
    state.SetLabel(std::to_string(state.range(0)) + " KB");
}
BENCHMARK(BM_DiscoverRss)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_DiscoverRssHostile1MB(benchmark::State &state)
{
    // One block whose inner openings never close, then openings of blocks
    // without closings.
    QString text = QStringLiteral("<rss><video>");
    while (text.size() < 512 * 1024)
        text += QStringLiteral("<name><![CDATA[x<pic><score>");
    text += QStringLiteral("</video>");
    while (text.size() < 1024 * 1024)
        text += QStringLiteral("<video><class>");
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        auto read = stalls.whole([&] {
            return std::make_pair(yj::discover::readVideos(text), yj::discover::readCategories(text));
        });
        benchmark::DoNotOptimize(read);
    }
    stalls.report(state);
}
BENCHMARK(BM_DiscoverRssHostile1MB)->Unit(benchmark::kMillisecond);

// The discover tab loading a page of a category whose feed is 1 MB of RSS,
// served from a loopback site on a thread of its own: the first page (0) or
// the next one, appended to the pages before it (1). Counter: the longest
// stall of the UI loop per load (fetch, read, list replaced or grown).
void BM_DiscoverFeedFlow1MB(benchmark::State &state)
{
    BenchDatabase db;
    if (!db.ok)
        return state.SkipWithError("database did not open");
    QThread serverThread;
    QObject anchor;
    serverThread.start();
    anchor.moveToThread(&serverThread);
    QMetaObject::invokeMethod(&anchor, [] { yj::lowerThreadPriority(); }, Qt::BlockingQueuedConnection);
    std::unique_ptr<yj::test::LoopbackFake> site;
    QString address;
    const QByteArray feed = rssOfSize(1024 * 1024).toUtf8();
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            site = std::make_unique<yj::test::LoopbackFake>();
            site->route("/cms/api.php/provide/vod/", [feed](const yj::test::RecordedRequest &r) {
                if (r.query("ac") == "list")
                    return yj::test::FakeResponse::text("<rss><class><type_id>1</type_id><type_name>电影</type_name>"
                                                        "<type_pid>0</type_pid></class></rss>",
                                                        "text/xml");
                return yj::test::FakeResponse::text(feed, "text/xml");
            });
            address = site->url("/cms/api.php/provide/vod/");
        },
        Qt::BlockingQueuedConnection);
    const QString sources = QStringLiteral(R"([[{"name":"甲","searchurl":"%1"}],[]])").arg(address);
    if (!QCoro::waitFor(yj::JsonFileStore::write(QStringLiteral("search"), sources)))
        state.SkipWithError("the source list was not stored");
    {
        yj::DiscoverController controller;
        QCoro::waitFor(controller.loadDiscoverSources()); // the first load, not measured
        yj::bench::StallRuns stalls;
        for (auto _ : state) {
            stalls.watch([&] { QCoro::waitFor(controller.loadDiscoverVideos(state.range(0) == 1)); });
            if (controller.videoList().count() < 1000)
                state.SkipWithError("the feed was not read");
        }
        stalls.report(state);
        state.counters["videos"] = controller.videoList().count();
        state.SetLabel(state.range(0) == 1 ? "next pages" : "first page");
    }
    QMetaObject::invokeMethod(&anchor, [&] { site.reset(); }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
}
BENCHMARK(BM_DiscoverFeedFlow1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
