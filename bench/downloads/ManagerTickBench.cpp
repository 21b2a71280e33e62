// download_pages_bench: one 500 ms re-publish of the download list as the
// download manager sees it, with 1,000 tasks (50 videos x 20 episodes: 30
// videos complete, the rest a mix of running, waiting, paused and failed
// episodes; completed HLS episodes with a folder of segments).
//
//   BM_ManagerTick      the controller's re-publish after one running task's
//                       progress changed: the derived tab lists, the completed
//                       groups ordered with sortEpisodes, the rows' dataChanged
//   BM_ManagerTickPage  the same with DownloadManagerPage.qml loaded on the
//                       offscreen platform: its delegates' bindings update too
//
// The figures are C++ time per tick on the calling thread, which is the UI
// thread in the application: each tick is one stall of its loop ("stall_ms",
// the median tick, and "stall_worst_ms").
#include "../StallProbe.h"
#include "downloads/controller/DownloadController.h"
#include "downloads/engine/DownloadPaths.h"
#include "downloads/offline/DownloadManagerController.h"
#include "downloads/tasks/DownloadDatabase.h"
#include "frame/core/FrameSettings.h"
#include "platform/controllers/ControllerRegistry.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace yj;

namespace {

constexpr int Videos = 50;
constexpr int EpisodesPerVideo = 20;

// The temporary folders and the 1,000 stored tasks, made once per process.
class TaskTable {
public:
    static TaskTable &instance()
    {
        static TaskTable table;
        return table;
    }
    bool ok() const { return m_ok; }
    QStringList runningIds() const { return m_running; }

private:
    TaskTable()
    {
        auto &settings = FrameSettings::instance();
        settings.setValue(settings_keys::DocumentsDir, m_dir.filePath("Documents"));
        settings.setValue(settings_keys::DatabasesDir, m_dir.filePath("databases"));
        const QString downloads = m_dir.filePath("Documents/downloads");
        QDir().mkpath(downloads);
        m_ok = m_dir.isValid();
        for (int v = 0; v < Videos && m_ok; ++v) {
            const QString name = QStringLiteral("演示剧%1").arg(v, 2, 10, QLatin1Char('0'));
            for (int e = EpisodesPerVideo; e >= 1; --e) { // stored out of order: the groups sort them
                const QString episode = QStringLiteral("第%1集").arg(e);
                DownloadTask t(downloadTaskId(name, episode), name, episode,
                               QStringLiteral("http://127.0.0.1:1/%1/%2.m3u8").arg(v).arg(e), downloads,
                               QStringLiteral("http://127.0.0.1:1/cover.jpg"));
                t.createTime = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(v * 100 + e);
                t.isM3U8 = 1;
                if (v < 30) {
                    t.status = DownloadStatus::completed;
                    t.progress = 1.0;
                    const QString folder = download_paths::taskFolder(downloads, t.id);
                    QDir().mkpath(folder);
                    for (int s = 0; s < 3; ++s) {
                        QFile f(folder + QStringLiteral("/segment_%1.ts").arg(s));
                        if (f.open(QIODevice::WriteOnly))
                            f.write(QByteArray(1024 * (s + 1), 'x'));
                    }
                    t.localFilePath = folder;
                } else {
                    const int k = (v * EpisodesPerVideo + e) % 10;
                    t.status = k == 0 ? DownloadStatus::downloading
                             : k < 4   ? DownloadStatus::pending
                             : k < 8   ? DownloadStatus::paused
                                       : DownloadStatus::failed;
                    t.progress = 0.25;
                    t.speed = 800;
                    if (t.status == DownloadStatus::failed)
                        t.errorMsg = QStringLiteral("Exception: 分片下载失败");
                    if (t.status == DownloadStatus::downloading)
                        m_running << t.id;
                }
                m_ok = m_ok && QCoro::waitFor(DownloadDatabase::instance().insertTask(t));
            }
        }
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
    QStringList m_running;
};

// The registered download controller with the table loaded, its own timer
// stopped (the benchmark drives the ticks).
DownloadController *loadedController()
{
    auto *controller = ControllerRegistry::instance().findOrCreate<DownloadController>();
    if (controller && controller->count() < Videos * EpisodesPerVideo)
        QCoro::waitFor(controller->loadDownloadTasks());
    if (controller)
        controller->close();
    return controller;
}

// One tick as the engine causes it: a running task reports progress and the
// controller re-publishes its list.
void tick(DownloadController *controller, const QStringList &running, int i)
{
    for (const auto &ptr : controller->tasks()) {
        if (ptr->id == running.at(i % running.size())) {
            auto next = std::make_shared<DownloadTask>(*ptr);
            next->progress = 0.25 + (i % 700) / 1000.0;
            next->speed = 800 + i % 50;
            controller->replaceTaskInList(next);
            return;
        }
    }
}

void BM_ManagerTick(benchmark::State &state)
{
    if (!TaskTable::instance().ok()) {
        state.SkipWithError("the task table could not be made");
        return;
    }
    DownloadController *controller = loadedController();
    DownloadManagerController manager;
    manager.setController(controller);
    const QStringList running = TaskTable::instance().runningIds();
    int i = 0;
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        stalls.whole([&] { tick(controller, running, i++); });
    }
    stalls.report(state);
    state.counters["downloading_rows"] = manager.downloading()->count();
    state.counters["completed_groups"] = manager.completed()->count();
    state.SetLabel("1000 tasks, one re-publish: tab lists, groups, dataChanged");
}
BENCHMARK(BM_ManagerTick)->Unit(benchmark::kMicrosecond);

void BM_ManagerTickPage(benchmark::State &state)
{
    if (!TaskTable::instance().ok()) {
        state.SkipWithError("the task table could not be made");
        return;
    }
    DownloadController *controller = loadedController();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Yunjian/Downloads/DownloadManagerPage.qml")));
    auto *page = qobject_cast<QQuickItem *>(component.create());
    if (!page) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    QQuickWindow window;
    window.resize(390, 844);
    page->setParentItem(window.contentItem());
    page->setSize({390, 844});
    // The page attaches on the next turn of the loop.
    for (int n = 0; n < 10; ++n)
        QCoreApplication::processEvents();
    controller->close();
    auto *list = page->findChild<QQuickItem *>(QStringLiteral("downloadingList"));
    const QStringList running = TaskTable::instance().runningIds();
    int i = 0;
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        stalls.watch([&] {
            tick(controller, running, i++);
            QCoreApplication::processEvents();
        });
    }
    stalls.report(state);
    state.counters["list_rows"] = list ? list->property("count").toInt() : -1;
    delete page;
    state.SetLabel("1000 tasks, one re-publish with the manager page's delegates");
}
BENCHMARK(BM_ManagerTickPage)->Unit(benchmark::kMicrosecond);

} // namespace
