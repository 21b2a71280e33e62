// Search fan-out and web-page parsing.
//
// BM_SearchFanOut/<sources>/<hosts>: a run over N API sources on loopback,
// each answering after 200 ms, served from a thread of their own so the
// servers do not load the UI loop. Counters: ms from dispatch to done ==
// total, and the longest stall of the UI event loop while results arrive.
// BM_WebSearchHtmlParse: one 500 KB search page with 30 hits through the
// HTML rules.

#include "catalogue/search/VideoSearchController.h"
#include "catalogue/search/VideoSearchState.h"
#include "catalogue/web/WebSearchRules.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "sources/store/ApiSourceStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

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

void BM_SearchFanOut(benchmark::State &state)
{
    const int sources = int(state.range(0));
    const int hosts = int(state.range(1)) == 0 ? sources : int(state.range(1));
    QTemporaryDir tmp;
    auto &settings = FrameSettings::instance();
    settings.setValue(settings_keys::DocumentsDir, tmp.filePath("Documents"));
    settings.setValue(settings_keys::DatabasesDir, tmp.filePath("databases"));
    QCoro::waitFor(VideoDatabase::open());

    // The servers live on a thread of their own.
    struct Holder {
        QThread thread;
        std::vector<std::unique_ptr<test::LoopbackFake>> fakes;
        QStringList urls;
    } holder;
    holder.thread.start();
    QObject anchor;
    anchor.moveToThread(&holder.thread);
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            for (int i = 0; i < hosts; ++i) {
                auto fake = std::make_unique<test::LoopbackFake>();
                fake->route("/api.php/provide/vod/", [](const test::RecordedRequest &) {
                    Json list = Json::array();
                    for (int k = 0; k < 10; ++k)
                        list.push_back({{"vod_id", k}, {"vod_name", "片" + std::to_string(k)}, {"vod_pic", "p"}, {"vod_blurb", "b"}});
                    return test::FakeResponse::text(QByteArray::fromStdString(Json{{"list", list}}.dump())).withDelay(200);
                });
                holder.urls << fake->url("/api.php/provide/vod/?ac=detail&wd=");
                holder.fakes.push_back(std::move(fake));
            }
        },
        Qt::BlockingQueuedConnection);
    QCoro::waitFor(fill(sources, holder.urls));

    double totalMs = 0, worstStall = 0;
    for (auto _ : state) {
        VideoSearchController controller;
        VideoSearchState::instance().setSearchKeyword(QStringLiteral("片"));
        QElapsedTimer clock;
        qint64 last = 0, stall = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            stall = std::max(stall, now - last);
            last = now;
        });
        QCoro::waitFor(controller.runVideoSearch()); // dispatched
        clock.start();
        tick.start();
        QEventLoop loop;
        QObject::connect(&controller, &VideoSearchController::runFinished, &loop, &QEventLoop::quit);
        if (controller.done() < controller.total())
            loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        tick.stop();
        totalMs += ms;
        worstStall = std::max(worstStall, stall / 1e6);
        state.SetIterationTime(ms / 1000.0);
        if (VideoSearchState::instance().resultCount() != sources * 10)
            state.SkipWithError("missing hits");
        controller.close();
    }
    state.counters["dispatch_to_done_ms"] = totalMs / double(state.iterations());
    state.counters["max_loop_stall_ms"] = worstStall;

    QMetaObject::invokeMethod(&anchor, [&] { holder.fakes.clear(); }, Qt::BlockingQueuedConnection);
    holder.thread.quit();
    holder.thread.wait();
    QCoro::waitFor(VideoDatabase::close());
    settings.resetToDefaults();
}
// {sources, hosts}: hosts 0 = one host per source
BENCHMARK(BM_SearchFanOut)->Args({1, 1})->Args({10, 0})->Args({50, 0})->Args({100, 0})->Args({10, 1})->Args({50, 1})->Args({100, 1})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
