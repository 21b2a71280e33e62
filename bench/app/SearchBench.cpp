// Search fan-out and web-page parsing.
//
// BM_SearchFanOut/<sources>/<hosts>: a run over N API sources on loopback,
// each answering after 200 ms, served from eight threads of their own below
// the UI thread's priority so the servers do not load the UI loop (one server
// thread for a thousand sites was slower than the search it served). Counters: ms from dispatch to done ==
// total (mean, first run with every connection new, worst run), the median ms
// from the start of the run (the tap: rows read, requests sent) to done and to
// the last request's arrival at its site, the
// longest stall of the UI event loop from the tap to done (median and worst
// run: wall time, and the CPU time the UI thread spent in that longest stretch
// between two turns, which a loaded machine does not inflate), the median CPU
// time of the whole process per run (the search lanes and the sites' threads
// included), and the pooled clients the requests used. Each run reads the
// result groups whenever they change, as the search page does.
// BM_WebSearchFanOut/<sources>: the same for web sources with 500 KB pages.
// BM_WebSearchHtmlParse: one 500 KB search page with 30 hits through the
// HTML rules (the search reads such a page on a worker thread: no UI stall).

#include "../StallProbe.h"
#include "LoopbackSites.h"
#include "catalogue/search/VideoSearchController.h"
#include "catalogue/search/VideoSearchState.h"
#include "catalogue/web/WebSearchRules.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "frame/net/HttpClientPool.h"
#include "sources/store/ApiSourceStore.h"
#include "sources/store/SubscriptionStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace yj;
using Json = nlohmann::ordered_json;

namespace {

QCoro::Task<void> fill(int sources, QStringList urls)
{
    for (int i = 0; i < sources; ++i) {
        ApiSource row;
        row.name = QStringLiteral("源%1").arg(i);
        row.searchurl = urls.at(i % urls.size());
        row.searchua = "bench";
        row.detailurl = "http://d/?ids=";
        row.detailua = "";
        co_await ApiSourceStore().insertApiSource(row);
    }
}

QByteArray bigSearchPage();

// When the last request of a run reached its site (steady clock, ns): the
// time the run took to send everything. Written by the sites' threads.
std::atomic<qint64> g_lastRequestNs{0};

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void noteRequest()
{
    const qint64 now = steadyNs();
    qint64 seen = g_lastRequestNs.load();
    while (seen < now && !g_lastRequestNs.compare_exchange_weak(seen, now)) {
    }
}

// A fresh database and loopback sites served from threads of their own, so
// the servers do not load the UI loop.
class FanOutFixture {
public:
    // `serverThreads` threads serve the sites, dealt out in turn.
    explicit FanOutFixture(int serverThreads = 1) : m_sites(serverThreads)
    {
        auto &settings = FrameSettings::instance();
        settings.setValue(settings_keys::DocumentsDir, m_tmp.filePath("Documents"));
        settings.setValue(settings_keys::DatabasesDir, m_tmp.filePath("databases"));
        QCoro::waitFor(VideoDatabase::open());
    }
    ~FanOutFixture()
    {
        QCoro::waitFor(VideoDatabase::close());
        FrameSettings::instance().resetToDefaults();
    }

    // Makes a site on a server thread; `setup` adds its routes there.
    test::LoopbackFake *addSite(const std::function<void(test::LoopbackFake &)> &setup)
    {
        return m_sites.addSite(setup);
    }

    // Runs the search for `keyword` once per iteration and reports the
    // counters; every run must end with `expectedHits` hits.
    static void measure(benchmark::State &state, int expectedHits)
    {
        double totalMs = 0, firstMs = -1, worstMs = 0;
        std::vector<double> runMs, cpuMs, sentMs;
        yj::bench::StallRuns stalls;
        for (auto _ : state) {
            VideoSearchController controller;
            VideoSearchState::instance().setSearchKeyword(QStringLiteral("片"));
            yj::bench::StallProbe probe;
            QElapsedTimer clock;
            QEventLoop loop;
            QObject::connect(&controller, &VideoSearchController::runFinished, &loop, &QEventLoop::quit);
            // The result list reads the groups each time they change, as the page does.
            QObject::connect(&controller, &VideoSearchController::groupsChanged, &controller,
                             [&controller] { benchmark::DoNotOptimize(controller.groupModel()->rowCount()); });
            const qint64 cpuStart = yj::bench::processCpuNs();
            g_lastRequestNs.store(0);
            const qint64 tapNs = steadyNs();
            clock.start();
            probe.start(); // from the tap: the rows read, the requests sent, the answers read
            QCoro::waitFor(controller.runVideoSearch()); // dispatched
            const double dispatchedMs = clock.nsecsElapsed() / 1e6;
            if (controller.done() < controller.total())
                loop.exec();
            const double tapMs = clock.nsecsElapsed() / 1e6;
            cpuMs.push_back((yj::bench::processCpuNs() - cpuStart) / 1e6);
            if (g_lastRequestNs.load() > 0)
                sentMs.push_back((g_lastRequestNs.load() - tapNs) / 1e6);
            const double ms = tapMs - dispatchedMs;
            probe.stop();
            stalls.add(probe);
            totalMs += ms;
            runMs.push_back(tapMs);
            if (firstMs < 0)
                firstMs = ms; // every connection new
            worstMs = std::max(worstMs, ms);
            state.SetIterationTime(ms / 1000.0);
            if (VideoSearchState::instance().resultCount() != expectedHits)
                state.SkipWithError("missing hits");
            controller.close();
        }
        std::sort(runMs.begin(), runMs.end());
        std::sort(cpuMs.begin(), cpuMs.end());
        std::sort(sentMs.begin(), sentMs.end());
        if (!sentMs.empty())
            state.counters["median_last_request_ms"] = sentMs[sentMs.size() / 2];
        state.counters["dispatch_to_done_ms"] = totalMs / double(state.iterations());
        state.counters["median_tap_to_done_ms"] = runMs.empty() ? 0 : runMs[runMs.size() / 2];
        state.counters["process_cpu_ms"] = cpuMs.empty() ? 0 : cpuMs[cpuMs.size() / 2];
        stalls.report(state);
        state.counters["first_run_ms"] = firstMs;
        state.counters["worst_run_ms"] = worstMs;
        state.counters["clients"] = HttpClientPool::instance().managerCount();
    }

private:
    QTemporaryDir m_tmp;
    yj::bench::LoopbackSites m_sites;
};

constexpr int ServerThreads = 8;

void BM_SearchFanOut(benchmark::State &state)
{
    const int sources = int(state.range(0));
    const int hosts = int(state.range(1)) == 0 ? sources : int(state.range(1));
    // Eight server threads: one thread polling a thousand sites' sockets was
    // itself the slowest part of a run.
    FanOutFixture fixture(ServerThreads);
    QStringList urls;
    for (int i = 0; i < hosts; ++i) {
        auto *fake = fixture.addSite([](test::LoopbackFake &site) {
            site.route("/api.php/provide/vod/", [](const test::RecordedRequest &) {
                noteRequest();
                Json list = Json::array();
                for (int k = 0; k < 10; ++k)
                    list.push_back({{"vod_id", k}, {"vod_name", "片" + std::to_string(k)}, {"vod_pic", "p"}, {"vod_blurb", "b"}});
                return test::FakeResponse::text(QByteArray::fromStdString(Json{{"list", list}}.dump())).withDelay(200);
            });
        });
        urls << fake->url("/api.php/provide/vod/?ac=detail&wd=");
    }
    QCoro::waitFor(fill(sources, urls));
    FanOutFixture::measure(state, sources * 10);
}
// {sources, hosts}: hosts 0 = one host per source
BENCHMARK(BM_SearchFanOut)->Args({1, 1})->Args({10, 0})->Args({50, 0})->Args({100, 0})->Args({10, 1})->Args({50, 1})->Args({100, 1})->Args({1000, 0})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// BM_WebSearchFanOut/<sources>: web sources of one subscription, each
// answering a 500 KB search page with 30 hits after 200 ms.
void BM_WebSearchFanOut(benchmark::State &state)
{
    const int sources = int(state.range(0));
    FanOutFixture fixture;
    const QByteArray page = bigSearchPage();
    auto *site = fixture.addSite([page](test::LoopbackFake &fake) {
        fake.route("/search", test::FakeResponse::html(page).withDelay(200));
    });
    Json web = Json::array();
    for (int i = 0; i < sources; ++i) {
        const std::string base = site->url(QStringLiteral("/site%1").arg(i)).toStdString();
        web.push_back({{"name", "站" + std::to_string(i)}, {"searchUrl", base}, {"searchUA", "ua"}, {"playUA", "ua"},
                       {"websearchurl", site->url(QStringLiteral("/search?n=%1&wd=").arg(i)).toStdString()},
                       {"searchname", "//ul[@class=&&&search-list&&&]/li/h3/a/text()"},
                       {"searchid", "//ul[@class=&&&search-list&&&]/li/h3/a/@href"},
                       {"searchpic", "//ul[@class=&&&search-list&&&]/li/a/img/@data-original"},
                       {"searchstarr", "//ul[@class=&&&search-list&&&]/li/span[@class=&&&note&&&]/text()"}});
    }
    const Json doc = {{"dyname", "d"}, {"dyzuozhe", "e"}, {"zhanyuan", web}};
    QMetaObject::invokeMethod(site, [site, doc] {
        site->route("/sub.json", test::FakeResponse::text(QByteArray::fromStdString(doc.dump())));
    }, Qt::BlockingQueuedConnection);
    QCoro::waitFor(SubscriptionStore().insertSubscription(Subscription{"订阅", site->url("/sub.json"), "b@x.test"}));
    FanOutFixture::measure(state, sources * 30);
}
BENCHMARK(BM_WebSearchFanOut)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

QByteArray bigSearchPage()
{
    QByteArray page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>搜索</title>"
                      "<script>var x = 1;</script></head><body><div class=\"nav\">";
    // filler: navigation, recommendations and scripts, as real sites carry
    int n = 0;
    while (page.size() < 470 * 1024) {
        page += "<div class=\"rec\"><a href=\"/rec/" + QByteArray::number(n) + ".html\" title=\"推荐影片" + QByteArray::number(n)
            + "\"><img src=\"/img/" + QByteArray::number(n) + ".jpg\"><span class=\"t\">推荐影片推荐影片" + QByteArray::number(n)
            + "</span></a><p>简介简介简介简介简介简介简介简介</p></div>\n";
        ++n;
    }
    page += "</div><ul class=\"search-list\">";
    for (int i = 0; i < 30; ++i) {
        page += "<li class=\"item\"><a class=\"pic\" href=\"/detail/" + QByteArray::number(i) + ".html\" title=\"结果" + QByteArray::number(i)
            + "\"><img data-original=\"/cover/" + QByteArray::number(i) + ".jpg\"></a><span class=\"note\">更新至" + QByteArray::number(i)
            + "集</span><h3><a href=\"/detail/" + QByteArray::number(i) + ".html\">结果" + QByteArray::number(i) + "</a></h3></li>";
    }
    page += "</ul></body></html>";
    return page;
}

void BM_WebSearchHtmlParse(benchmark::State &state)
{
    const QString page = QString::fromUtf8(bigSearchPage());
    const Json source = {{"name", "站"}, {"searchUrl", "http://site.test"}, {"playUA", "ua"},
                         {"websearchurl", "http://site.test/s?wd="},
                         {"searchname", "//ul[@class=&&&search-list&&&]/li/h3/a/text()"},
                         {"searchid", "//ul[@class=&&&search-list&&&]/li/h3/a/@href"},
                         {"searchpic", "//ul[@class=&&&search-list&&&]/li/a/img/@data-original"},
                         {"searchstarr", "//ul[@class=&&&search-list&&&]/li/span[@class=&&&note&&&]/text()"}};
    const SearchReply reply = SearchReply::fromText(page);
    for (auto _ : state) {
        auto hits = parseWebHtmlHits(reply, source);
        if (hits.size() != 30)
            state.SkipWithError("expected 30 hits");
        benchmark::DoNotOptimize(hits);
    }
    state.counters["page_kb"] = double(page.toUtf8().size()) / 1024.0;
}
BENCHMARK(BM_WebSearchHtmlParse)->Unit(benchmark::kMillisecond);

} // namespace
