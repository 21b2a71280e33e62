#pragma once

#include "downloads/tasks/DownloadDatabase.h"

namespace yj {

// The engine's and the controller's way to downloads.db. The default
// forwards to the shared DownloadDatabase; tests put a recording double in
// its place to see every write.
class TaskStore {
public:
    virtual ~TaskStore() = default;
    virtual QCoro::Task<std::optional<QList<DownloadTask>>> queryAllTasks()
    {
        return DownloadDatabase::instance().queryAllTasks();
    }
    virtual QCoro::Task<std::optional<DownloadTask>> findTaskById(const QString &id)
    {
        return DownloadDatabase::instance().findTaskById(id);
    }
    virtual QCoro::Task<bool> insertTask(const DownloadTask &task) { return DownloadDatabase::instance().insertTask(task); }
    virtual QCoro::Task<bool> updateTask(const DownloadTask &task) { return DownloadDatabase::instance().updateTask(task); }
    virtual QCoro::Task<bool> deleteTaskRow(const QString &id) { return DownloadDatabase::instance().deleteTaskRow(id); }
};

} // namespace yj
