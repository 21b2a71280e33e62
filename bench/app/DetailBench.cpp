// Detail splitting of a long episode list, and a history save against a large
// `post` table.
#include "../StallProbe.h"
#include "catalogue/detail/DetailSplitter.h"
#include "catalogue/records/WatchRecordTable.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoTableAccess.h"

#include <QCoroTask>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string episodeGroup(int episodes, const char *host)
{
    std::string group;
    for (int i = 1; i <= episodes; ++i) {
        if (i > 1)
            group += '#';
        group += "第" + std::to_string(i) + "集$https://" + host + "/v/" + std::to_string(i) + "/index.m3u8";
    }
    return group;
}

void BM_SplitPlayGroups5000(benchmark::State &state)
{
    // Names and address groups are both cut by "$$$" and stand in the same order, so the two
    // strings must keep the same number of parts.
    const std::string from = "lineA$$$lineB";
    const std::string urls = episodeGroup(5000, "a.example.com") + "$$$" + episodeGroup(5000, "b.example.com");
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        // The result is handed out of the lambda, so freeing it falls after the stall is recorded,
        // though still inside the iteration's own time.
        auto lines = stalls.whole([&] { return yj::splitPlayGroups(from, urls); });
        benchmark::DoNotOptimize(lines);
    }
    stalls.report(state);
    state.SetLabel("2 lines x 5000 episodes");
}
BENCHMARK(BM_SplitPlayGroups5000)->Unit(benchmark::kMillisecond);

void BM_ProvideAnswer5000(benchmark::State &state)
{
    nlohmann::ordered_json answer;
    answer["list"] = nlohmann::ordered_json::array();
    answer["list"].push_back({{"vod_play_from", "lineA"}, {"vod_play_url", episodeGroup(5000, "a.example.com")}});
    // Serialised once before the loop, so building the answer is not measured and each run parses
    // from plain text.
    const std::string text = answer.dump();
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        auto lines = stalls.whole([&] {
            // With exceptions off, malformed text would yield a discarded value instead of
            // throwing. `parsed` lives inside the lambda, so freeing the tree counts towards the
            // stall.
            const auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
            return yj::linesFromProvideAnswer(parsed);
        });
        benchmark::DoNotOptimize(lines);
    }
    stalls.report(state);
    state.SetLabel("parse + split, 5000 episodes");
}
BENCHMARK(BM_ProvideAnswer5000)->Unit(benchmark::kMillisecond);

void BM_SaveWatchRecord10000(benchmark::State &state)
{
    QTemporaryDir dir;
    auto &settings = yj::FrameSettings::instance();
    // The folders are redirected before open(), to keep the rows written here in the temporary
    // directory.
    settings.setValue(yj::settings_keys::DocumentsDir, dir.path() + "/Documents");
    settings.setValue(yj::settings_keys::DatabasesDir, dir.path() + "/databases");
    if (!QCoro::waitFor(yj::VideoDatabase::open())) {
        state.SkipWithError("database did not open");
        return;
    }
    yj::WatchRecord record;
    record.laiyuan = "源";
    record.imgurl = "https://img.example.com/p.jpg";
    record.detailurl = "https://api.example.com/api.php/provide/vod/?ac=detail&ids=1";
    record.detailua = "Mozilla/5.0";
    record.searchUrl = record.detaillist = record.detailxl = record.detailjs = record.detailjsurl = "1";
    {
        QSqlDatabase db = yj::videoDatabaseHandle();
        // One transaction around all the inserts; otherwise each would be committed on its own and
        // the setup would be far slower.
        db.transaction();
        const yj::VideoTableAccess post(QLatin1StringView("post"));
        for (int i = 0; i < 10000; ++i) {
            record.name = QStringLiteral("视频%1").arg(i);
            post.insert(yj::toJson(record));
        }
        db.commit();
    }
    const yj::WatchHistoryStore store;
    qint64 position = 0;
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        // The seeded names run from 视频0 to 视频9999, so the first run already finds one row with
        // this name. The growing time makes each saved record differ from the last.
        record.name = QStringLiteral("视频5000");
        record.time = ++position;
        // waitFor turns the loop while the save is pending, so the probe's timer can tick; `whole`
        // would count the entire wait as one stall.
        const bool ok = stalls.watch([&] { return QCoro::waitFor(store.replaceByName(record)); });
        benchmark::DoNotOptimize(ok);
    }
    stalls.report(state);
    state.SetLabel("find + delete + insert, 10000 rows in post");
    // Closed before `dir` goes out of scope and its files are removed.
    QCoro::waitFor(yj::VideoDatabase::close());
    settings.resetToDefaults();
}
BENCHMARK(BM_SaveWatchRecord10000)->Unit(benchmark::kMillisecond);

} // namespace
