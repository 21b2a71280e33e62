#pragma once

#include "downloads/controller/DownloadTaskListModel.h"
#include "downloads/engine/DownloadEngine.h"
#include "downloads/tasks/DownloadTask.h"
#include "platform/Controller.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace yj {

struct DownloadControllerOptions {
    int parseTimeoutSeconds = 10; // each parse-interface request
    int watchIntervalMs = 2000;   // failover watcher (through Clock)
    DownloadEngineOptions engine;
};

// The one place where downloads are requested and the one list of tasks that
// the pages watch. Registered by the application's entry and kept for the
// whole run.
//
// `tasks` is a list model over shared task objects: the object that a
// running download changes in place is the one in the list, so progress and
// speed show up at the next 500 ms re-publish even between two writes to the
// table. A re-publish is a dataChanged over every row, never a reset.
class DownloadController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(yj::DownloadTaskListModel *tasks READ taskModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY tasksChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)

public:
    static constexpr int RefreshIntervalMs = 500;
    static constexpr int SuccessSnackMs = 2000;
    static constexpr int SwitchSnackMs = 2000;
    static constexpr int FailureSnackMs = 3000;
    static constexpr auto SnackGreen = "#4CAF50";
    static constexpr auto SnackRed = "#F44336";
    static constexpr auto SnackOrange = "#FF9800";
    static constexpr auto SnackText = "#FFFFFF";
    using TaskPtr = std::shared_ptr<DownloadTask>;

    explicit DownloadController(QObject *parent = nullptr);
    ~DownloadController() override;

    // Before start(): the waits of the controller and its engine, and the
    // store they write to (tests).
    void setOptions(const DownloadControllerOptions &options) { m_options = options; }
    void setStore(std::shared_ptr<TaskStore> store) { m_store = std::move(store); }
    const DownloadControllerOptions &options() const { return m_options; }

    // Logs the start line, creates the engine, loads the stored tasks (not
    // awaited) and starts the re-publishing timer.
    QCoro::Task<void> start() override;
    // Stops the re-publishing timer.
    void close() override;

    DownloadEngine *engine();
    DownloadTaskListModel *taskModel() { return &m_model; }
    const QList<TaskPtr> &tasks() const { return m_model.tasks(); }
    int count() const { return m_model.count(); }
    // Tasks that are downloading or pending, as of the last reload.
    int activeCount() const { return m_activeCount; }
    bool isRefreshing() const { return m_refreshTimer.isActive(); }
    // Failover watchers still ticking.
    int watcherCount() const;

    // Reloads the list from downloads.db (newest first) and recomputes the
    // active count. On a failed read the list and the count stay as they are.
    QCoro::Task<void> loadDownloadTasks();
    Q_INVOKABLE void reload();

    // Puts the object in place of the entry with the same id and re-publishes.
    // False (and nothing published) when no entry has that id.
    bool replaceTaskInList(const TaskPtr &task);

    // Creates and starts the download of one episode; completes when that
    // download's first run has ended. A task whose row cannot be saved is
    // refused with a toast and starts no download.
    QCoro::Task<void> addDownloadTask(QString videoName, QString episodeName, QString episodeAddress,
                                      QString coverAddress, int retry = 0);
    // The first address a parse interface of the line gives for the episode,
    // starting at candidate `start`.
    QCoro::Task<std::optional<QString>> resolveViaParseInterfaces(QString episodeAddress, QString lineName, int start);
    // Distinct candidate addresses of the line without "web=".
    QCoro::Task<int> countParseInterfaces(QString lineName);

    QCoro::Task<void> pauseDownloadTask(QString id);
    QCoro::Task<void> resumeDownloadTask(QString id);
    // False when the task's row could not be deleted.
    QCoro::Task<bool> deleteDownloadTask(QString id);
    // For the pages: the operation, then a reload.
    Q_INVOKABLE void pause(const QString &id);
    Q_INVOKABLE void resume(const QString &id);
    Q_INVOKABLE void remove(const QString &id);

    // An episode address that names a media file (".m3u8" or ".mp4" in any case).
    static bool isDirectDownloadAddress(const QString &address);

signals:
    // Every re-publish of the list.
    void tasksChanged();
    // An add reached its row: `stored` tells whether the task was saved (and
    // its download starts) or could not be saved (and nothing starts).
    void addRecorded(const QString &id, bool stored);
    void activeCountChanged();

private:
    struct Failover;
    QCoro::Task<void> startDownloadWithFailover(TaskPtr task, QString episodeAddress, QString videoName,
                                                QString episodeName, QString coverAddress, int retry);
    QCoro::Task<void> watchDownloadForFailover(std::shared_ptr<Failover> context);
    void republish();
    void onRefreshTick();

    DownloadControllerOptions m_options;
    std::shared_ptr<TaskStore> m_store;
    DownloadEngine *m_engine = nullptr;
    DownloadTaskListModel m_model;
    int m_activeCount = 0;
    QTimer m_refreshTimer;
    QList<QPointer<QTimer>> m_watchers;
};

} // namespace yj
