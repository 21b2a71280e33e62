// Opening the fullscreen episode panel over a line of 5,000 episodes: the
// groups, their labels and the current group (the panel's state), then the
// first layout of one group in the panel's view.
#include "../StallProbe.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/panels/EpisodePanelState.h"
#include "playback/state/PlayerGlobals.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

#include <optional>

namespace {

void fillEpisodes(int count, int current)
{
    QList<yj::EpisodeLink> episodes;
    episodes.reserve(count);
    for (int i = 1; i <= count; ++i)
        episodes.append({QStringLiteral("第%1集").arg(i), QStringLiteral("https://a.example.com/v/%1/index.m3u8").arg(i)});
    auto &g = yj::PlayerGlobals::instance();
    g.setEpisodes(std::move(episodes));
    g.setEpisodeIndex(current);
}

void BM_EpisodePanelState5000(benchmark::State &state)
{
    fillEpisodes(5000, 4321);
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        std::optional<yj::EpisodePanelState> panel;
        stalls.whole([&] {
            panel.emplace();
            // what the first layout reads: every item of the shown group
            for (int r = 0; r < panel->rowCount(); ++r) {
                benchmark::DoNotOptimize(panel->data(panel->index(r), yj::EpisodePanelState::NameRole));
                benchmark::DoNotOptimize(panel->data(panel->index(r), yj::EpisodePanelState::MarkedRole));
            }
        });
        benchmark::DoNotOptimize(panel->groupLabels());
    }
    stalls.report(state);
    state.SetLabel("5000 episodes, groups + labels + current group + one group's items");
}
BENCHMARK(BM_EpisodePanelState5000)->Unit(benchmark::kMicrosecond);

void BM_EpisodePanelFirstLayout5000(benchmark::State &state)
{
    fillEpisodes(5000, 4321);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Yunjian/Playback/panels/EpisodePanel.qml")));
    if (component.isError()) {
        state.SkipWithError(component.errorString().toUtf8().constData());
        return;
    }
    QQuickWindow window;
    window.resize(844, 390);
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        const bool built = stalls.watch([&] {
            auto *item = qobject_cast<QQuickItem *>(component.create());
            if (!item)
                return false;
            item->setParentItem(window.contentItem());
            item->setSize({380, 390});
            // polish: the grid lays out its delegates
            window.contentItem()->polish();
            QCoreApplication::processEvents();
            delete item;
            return true;
        });
        if (!built) {
            state.SkipWithError("the panel did not build");
            return;
        }
    }
    stalls.report(state);
    state.SetLabel("5000 episodes, EpisodePanel.qml built and laid out");
}
BENCHMARK(BM_EpisodePanelFirstLayout5000)->Unit(benchmark::kMillisecond);

// The detail panel's full rebuild (strip and grid buttons, the ranges, range
// 0 shown, the model resets the views see) in either order.
void BM_DetailPanelRebuild5000(benchmark::State &state)
{
    fillEpisodes(5000, 4321);
    yj::DetailPanelController panel;
    if (state.range(0) != 0)
        panel.toggleEpisodeOrder();
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        stalls.whole([&] { panel.rebuildEpisodeList(); });
    }
    stalls.report(state);
    state.SetLabel(state.range(0) ? "5000 episodes, reversed" : "5000 episodes, natural");
}
BENCHMARK(BM_DetailPanelRebuild5000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Choosing a range of the all-episodes sheet: at most 30 rows copied.
void BM_DetailPanelShowRange5000(benchmark::State &state)
{
    fillEpisodes(5000, 4321);
    yj::DetailPanelController panel;
    panel.rebuildEpisodeList();
    int r = 0;
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        stalls.whole([&] {
            panel.showRange(r);
            r = (r + 1) % int(panel.ranges().size());
        });
    }
    stalls.report(state);
    state.SetLabel("5000 episodes, one range of 30");
}
BENCHMARK(BM_DetailPanelShowRange5000)->Unit(benchmark::kMicrosecond);

} // namespace
