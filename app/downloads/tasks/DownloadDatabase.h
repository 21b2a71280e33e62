#pragma once

#include "downloads/tasks/DownloadTask.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace yj {

// downloads.db (schema version 2, table `downloads`): one row per task.
// One instance for the process; the connection opens on first use and stays
// open. Every value is bound; no SQL is built from task data.
class DownloadDatabase {
public:
    static constexpr auto ConnectionName = "yj_downloads";
    static constexpr auto FileName = "downloads.db";
    static constexpr int SchemaVersion = 2;

    static DownloadDatabase &instance();

    // Databases folder + "/downloads.db".
    static QString filePath();

    // Opens (and creates or upgrades) the database on the first call; later
    // calls reuse the open connection. False when it cannot be opened.
    QCoro::Task<bool> openDownloadDatabase();
    // Every task, newest first. nullopt when the database cannot be read.
    // A row that cannot be read is logged and left out of the list.
    QCoro::Task<std::optional<QList<DownloadTask>>> queryAllTasks();
    // The task with that id; nullopt when there is none (or on failure).
    QCoro::Task<std::optional<DownloadTask>> findTaskById(const QString &id);
    // Inserts the task, replacing a row with the same id.
    QCoro::Task<bool> insertTask(const DownloadTask &task);
    // Rewrites the row with the task's id; no row changes when it is absent.
    QCoro::Task<bool> updateTask(const DownloadTask &task);
    QCoro::Task<bool> deleteTaskRow(const QString &id);

    // Closes the connection, so the next use opens the file again (tests
    // move the databases folder between cases).
    void close();

private:
    DownloadDatabase() = default;
    bool openNow();
    bool m_open = false;
};

} // namespace yj
