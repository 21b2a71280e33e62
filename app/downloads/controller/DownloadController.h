#pragma once

#include "downloads/tasks/DownloadTask.h"
#include "platform/Controller.h"

#include <QList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace yj {

// The one place where downloads are requested and the one list of tasks that
// the pages watch. Registered by the application's entry and kept for the
// whole run.
//
// `tasks` holds shared task objects: the object that a running download
// changes in place is the one in the list, so progress and speed show up at
// the next 500 ms re-publish even between two writes to the table.
class DownloadController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList tasks READ tasksForQml NOTIFY tasksChanged)
    Q_PROPERTY(int count READ count NOTIFY tasksChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)

public:
    static constexpr int RefreshIntervalMs = 500;
    using TaskPtr = std::shared_ptr<DownloadTask>;

    explicit DownloadController(QObject *parent = nullptr);

    // Logs the start line, loads the stored tasks (not awaited) and starts
    // the re-publishing timer.
    QCoro::Task<void> start() override;
    // Stops the re-publishing timer.
    void close() override;

    const QList<TaskPtr> &tasks() const { return m_tasks; }
    int count() const { return static_cast<int>(m_tasks.size()); }
    // Tasks that are downloading or pending.
    int activeCount() const { return m_activeCount; }
    bool isRefreshing() const { return m_refreshTimer.isActive(); }

    // Reloads the list from downloads.db (newest first) and recomputes the
    // active count. On a failed read the list and the count stay as they are.
    QCoro::Task<void> loadDownloadTasks();
    Q_INVOKABLE void reload();

    // Puts the object in place of the entry with the same id and re-publishes.
    // False (and nothing published) when no entry has that id.
    bool replaceTaskInList(const TaskPtr &task);

signals:
    void tasksChanged();
    void activeCountChanged();

private:
    QVariantList tasksForQml() const;
    void republish();
    void onRefreshTick();

    QList<TaskPtr> m_tasks;
    int m_activeCount = 0;
    QTimer m_refreshTimer;
};

} // namespace yj
