// yj-download-driver: downloads without screens. The real controller, engine
// and database, with the folders and settings given on the command line and
// every console line printed.
//
//   yj-download-driver --documents DIR --databases DIR [--settings FILE.ini]
//       [--parse-row LINE|MAIN|BACKUP]... [--line LINE]
//       [--add NAME|EPISODE|ADDRESS[|COVER]]... [--finish-interrupted]
//       [--resume ID]... [--stall-file-thread]
//
// --parse-row stores a parse interface of a line (table jiexisetting); --line
// makes that line the player's current one and registers a parse controller,
// as the watch page does, so episode pages resolve through its interfaces.
// --add starts one download (all adds run at once). --finish-interrupted
// takes the stored tasks that are not complete and finishes them with the
// download manager page's buttons, nothing more: a downloading row is paused
// and resumed, a paused one resumed, a pending one (left by an ended
// process) started; a failed one stays (the page only offers adding it
// again). --resume resumes one paused or failed task as the page's resume
// button does. --stall-file-thread occupies the engine's file thread for
// good, so a resume stops after writing "pending" and before removing the
// old files (the process then never ends by itself: for tests that kill it
// there). At the end every task is
// printed as "任务: <id> | <status> | <errorMsg> | <localFilePath>"; the exit
// code is 0 when every task completed.
#include "catalogue/detail/PlaybackLine.h"
#include "downloads/controller/DownloadController.h"
#include "downloads/engine/DownloadEngine.h"
#include "downloads/engine/DownloadIo.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/SnackBarService.h"
#include "platform/overlays/ToastService.h"
#include "playback/controllers/ParseController.h"
#include "playback/state/PlayerGlobals.h"
#include "sources/store/RemoteParseInterfaceStore.h"

#include <QCommandLineParser>
#include <QCoroTask>
#include <QCoroTimer>
#include <vector>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace yj;

namespace {

void print(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QCoro::Task<int> drive(QCommandLineParser &args)
{
    auto &settings = FrameSettings::instance();
    if (args.isSet("settings") && !settings.loadFile(args.value("settings"))) {
        print("无法读取设置文件: " + args.value("settings"));
        co_return 2;
    }
    if (args.isSet("documents"))
        settings.setValue(settings_keys::DocumentsDir, args.value("documents"));
    if (args.isSet("databases"))
        settings.setValue(settings_keys::DatabasesDir, args.value("databases"));

    if (args.isSet("parse-row") || args.isSet("line")) {
        if (!co_await VideoDatabase::open()) {
            print("无法打开视频数据库");
            co_return 2;
        }
        for (const QString &row : args.values("parse-row")) {
            const QStringList parts = row.split('|');
            // Locals, not temporaries, in an awaited call (GCC 12).
            const ParseInterface parse{parts.value(0), parts.value(1), parts.value(2)};
            RemoteParseInterfaceStore store;
            co_await store.insertRemoteParseInterface(parse);
        }
    }
    if (args.isSet("line")) {
        PlayerGlobals::instance().setPlaybackLines({PlaybackLine{args.value("line"), {}}});
        PlayerGlobals::instance().setLineIndex(0);
        ControllerRegistry::instance().put(new ParseController);
    }

    auto *controller = ControllerRegistry::instance().findOrCreate<DownloadController>(ProcessScope);
    co_await controller->loadDownloadTasks();

    QObject::connect(&ToastService::instance(), &ToastService::toastShown, [](const QString &text, int) {
        print("提示: " + text);
    });
    QObject::connect(&SnackBarService::instance(), &SnackBarService::changed, [] {
        if (SnackBarService::instance().isShowing())
            print("通知: " + SnackBarService::instance().title() + " " + SnackBarService::instance().text());
    });

    if (args.isSet("stall-file-thread")) {
        auto stalled = download_io::run([] {
            for (;;)
                QThread::sleep(60);
        });
        Q_UNUSED(stalled);
        print("文件线程已占用");
    }

    std::vector<QCoro::Task<void>> runs;
    if (args.isSet("finish-interrupted")) {
        QList<DownloadController::TaskPtr> interrupted;
        for (const auto &t : controller->tasks())
            if (t->status != DownloadStatus::completed)
                interrupted << t;
        for (const auto &t : interrupted) {
            const QString id = t->id;
            switch (t->status) {
            case DownloadStatus::downloading:
                co_await controller->pauseDownloadTask(id);
                runs.push_back(controller->resumeDownloadTask(id));
                break;
            case DownloadStatus::paused:
                runs.push_back(controller->resumeDownloadTask(id));
                break;
            case DownloadStatus::pending:
                runs.push_back(controller->engine()->startDownload(t, controller));
                break;
            default:
                break;
            }
        }
    }
    for (const QString &id : args.values("resume"))
        runs.push_back(controller->resumeDownloadTask(id));

    // The adds run beside the resumed tasks.
    std::vector<QCoro::Task<void>> adds;
    for (const QString &add : args.values("add")) {
        const QStringList p = add.split('|');
        if (p.size() < 3) {
            print("无效的 --add: " + add);
            co_return 2;
        }
        adds.push_back(controller->addDownloadTask(p[0], p[1], p[2], p.value(3)));
    }
    for (auto &a : adds)
        co_await std::move(a);
    for (auto &r : runs)
        co_await std::move(r);
    // Watchers of parse-interface downloads may still hand over to another interface.
    while (controller->watcherCount() > 0) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    }

    co_await controller->loadDownloadTasks();
    bool allDone = true;
    for (const auto &t : controller->tasks()) {
        allDone = allDone && t->status == DownloadStatus::completed;
        print(QStringLiteral("任务: %1 | %2 | %3 | %4")
                  .arg(t->id, downloadStatusText(t->status), t->errorMsg.value_or(QString()),
                       t->localFilePath.value_or(QString())));
    }
    co_return allDone ? 0 : 1;
}

// A coroutine of its own, not a lambda: a lambda's captures die with the
// closure object at the end of the statement that called it.
QCoro::Task<void> driveAndQuit(QCommandLineParser &args, int &code)
{
    code = co_await drive(args);
    // Queued: with nothing to wait for, drive() ends before the loop runs.
    QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription("Downloads without screens");
    args.addHelpOption();
    args.addOptions({
        {"documents", "Documents folder (downloads/ goes inside).", "dir"},
        {"databases", "Databases folder (downloads.db, mydb.sql).", "dir"},
        {"settings", "Settings file (INI).", "file"},
        {"parse-row", "A parse interface: LINE|MAIN|BACKUP.", "row"},
        {"line", "The current playback line.", "name"},
        {"add", "A download: NAME|EPISODE|ADDRESS[|COVER].", "task"},
        {"finish-interrupted", "Finish the stored tasks that are not complete with the manager page's buttons."},
        {"resume", "Resume a paused or failed task.", "id"},
        {"stall-file-thread", "Occupy the engine's file thread for good (the process must be killed)."},
    });
    args.process(app);

    int code = 0;
    auto task = driveAndQuit(args, code);
    const int loop = app.exec();
    ControllerRegistry::instance().closeAll();
    return loop != 0 ? loop : code;
}
