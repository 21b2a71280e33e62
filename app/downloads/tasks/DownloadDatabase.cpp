/*
 * Keeps the download tasks in one SQLite table through a single named Qt connection. Each query
 * and write first goes through openNow, which returns at once while the connection is up and
 * otherwise checks the file, opens it and brings its table and version up to date. Writes turn a
 * task into bound values by way of DownloadTask::toMap, and reads go back through sqlRecordToJson
 * and DownloadTask::fromMap. No coroutine here awaits anything, so each body runs its SQL straight
 * through without suspending.
 */
#include "downloads/tasks/DownloadDatabase.h"

#include "downloads/tasks/DownloadLog.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/SqlRows.h"
#include "frame/database/UnreadableDatabases.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace yj {

namespace {

// What the user loses sight of while downloads.db cannot be read.
const QString DownloadsUnreadableData = QStringLiteral("下载任务");

// The false keeps QSqlDatabase::database from opening a closed connection by itself; opening is
// left to openNow, which checks the file first.
QSqlDatabase connection() { return QSqlDatabase::database(QLatin1String(DownloadDatabase::ConnectionName), false); }

const QString CreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS downloads ("
    "id TEXT PRIMARY KEY, name TEXT, episode TEXT, url TEXT, localPath TEXT, coverUrl TEXT, "
    "progress REAL, status INTEGER, totalSize INTEGER, downloadedSize INTEGER, speed REAL, "
    "errorMsg TEXT, createTime TEXT, localFilePath TEXT, isM3U8 INTEGER)");

QStringList columns()
{
    QStringList c;
    for (const char *k : DownloadTask::Keys)
        c << QLatin1String(k);
    return c;
}

// Binds by position: the values follow the order in which toMap adds its keys, so that order has
// to equal DownloadTask::Keys. If the two drifted apart, values would land in the wrong columns
// without an SQL error.
void bindTask(QSqlQuery &q, const DownloadTask &task)
{
    const auto map = task.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        q.addBindValue(jsonToSqlValue(it.value()));
}

} // namespace

DownloadDatabase &DownloadDatabase::instance()
{
    static DownloadDatabase db;
    return db;
}

QString DownloadDatabase::filePath()
{
    return FrameSettings::instance().databasesDir() + QLatin1Char('/') + QLatin1String(FileName);
}

bool DownloadDatabase::openNow()
{
    // Both must hold: the flag says the setup below ran to its end, and the registry says the
    // connection still exists.
    if (m_open && QSqlDatabase::contains(QLatin1String(ConnectionName)))
        return true;

    const QString path = filePath();
    downloadLog(QStringLiteral("数据库路径: ") + path);
    const QString dir = FrameSettings::instance().databasesDir();
    // With an empty folder the path would be just "/downloads.db", so that case is refused before
    // any file is opened.
    if (dir.isEmpty() || (!QDir(dir).exists() && !QDir().mkpath(dir))) {
        downloadLog(QStringLiteral("数据库打开失败: ") + path);
        return false;
    }

    // A file that cannot be read is left exactly as it is: no table is
    // created in it and no task is written to it.
    if (UnreadableDatabases::fileIsDamaged(path)) {
        downloadLog(QStringLiteral("数据库无法读取: ") + path);
        UnreadableDatabases::instance().report(DownloadsUnreadableData, path);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(QLatin1String(ConnectionName))
                          ? connection()
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(ConnectionName));
    db.setDatabaseName(path);
    if (!db.open()) {
        downloadLog(QStringLiteral("数据库打开失败: ") + db.lastError().text());
        // removeDatabase expects no handle or query on the connection to be alive, so the local
        // handle is emptied first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
        return false;
    }
    // SQLite reads a file only when it is first accessed, so open() can succeed on something that
    // is not a database. This check therefore comes before the first statement that could write.
    if (!UnreadableDatabases::schemaReadable(db)) {
        downloadLog(QStringLiteral("数据库无法读取: ") + path);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
        UnreadableDatabases::instance().report(DownloadsUnreadableData, path);
        return false;
    }

    QSqlQuery q(db);
    // Progress rows are written several times a second while downloads run:
    // a write-ahead log with NORMAL syncing keeps each commit off the disk's
    // flush (a killed process still loses no committed row).
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        downloadLog(QStringLiteral("数据库日志模式设置失败: ") + q.lastError().text());
    q.finish();
    int version = 0;
    if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
        version = q.value(0).toInt();
    q.finish();

    // Table and version number are committed together, so a failure part-way leaves neither
    // behind. Each step runs only if the ones before it succeeded.
    bool ok = db.transaction();
    // The table is created whenever it is missing, so a file that lost it
    // (or an old file that never had it) still works.
    ok = ok && q.exec(CreateTable);
    if (version < SchemaVersion)
        ok = ok && q.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    ok = ok && db.commit();
    if (!ok) {
        downloadLog(QStringLiteral("数据库打开失败: ") + q.lastError().text());
        db.rollback();
        db.close();
        db = QSqlDatabase();
        // The query also holds on to the connection and has to be released before removeDatabase.
        q = QSqlQuery();
        QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
        return false;
    }
    if (version == 0)
        downloadLog(QStringLiteral("数据库创建成功"));
    else if (version < SchemaVersion)
        downloadLog(QStringLiteral("数据库升级到版本 %1").arg(SchemaVersion));

    m_open = true;
    return true;
}

void DownloadDatabase::close()
{
    m_open = false;
    if (!QSqlDatabase::contains(QLatin1String(ConnectionName)))
        return;
    {
        // The inner block ends the handle's life before removeDatabase runs.
        QSqlDatabase db = connection();
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
}

QCoro::Task<bool> DownloadDatabase::openDownloadDatabase() { co_return openNow(); }

QCoro::Task<std::optional<QList<DownloadTask>>> DownloadDatabase::queryAllTasks()
{
    if (!openNow())
        co_return std::nullopt;
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    // createTime is text, yet it sorts by time because its fixed-width fields run from year down
    // to millisecond.
    if (!q.exec(QStringLiteral("SELECT * FROM downloads ORDER BY createTime DESC"))) {
        downloadLog(QStringLiteral("查询任务失败: ") + q.lastError().text());
        co_return std::nullopt;
    }
    QList<DownloadTask> tasks;
    while (q.next()) {
        const auto row = sqlRecordToJson(q.record());
        auto task = DownloadTask::fromMap(row);
        if (!task) {
            // One damaged row must not hide every other download.
            const auto id = row.contains("id") && row["id"].is_string() ? row["id"].get<std::string>() : std::string();
            downloadLog(QStringLiteral("跳过无法读取的任务: ") + QString::fromStdString(id));
            continue;
        }
        tasks.append(std::move(*task));
    }
    downloadLog(QStringLiteral("查询所有任务, 数量: %1").arg(tasks.size()));
    co_return tasks;
}

// A failed query, an unknown id and a row that fromMap rejects all end in nullopt, so the caller
// cannot tell them apart.
QCoro::Task<std::optional<DownloadTask>> DownloadDatabase::findTaskById(const QString &id)
{
    if (!openNow())
        co_return std::nullopt;
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM downloads WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        co_return std::nullopt;
    co_return DownloadTask::fromMap(sqlRecordToJson(q.record()));
}

QCoro::Task<bool> DownloadDatabase::insertTask(const DownloadTask &task)
{
    if (!openNow())
        co_return false;
    QStringList marks;
    for (std::size_t i = 0; i < DownloadTask::Keys.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO downloads (%1) VALUES (%2)")
                  .arg(columns().join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
    bindTask(q, task);
    if (!q.exec()) {
        downloadLog(QStringLiteral("插入任务失败: ") + q.lastError().text());
        co_return false;
    }
    downloadLog(QStringLiteral("插入任务: ") + task.id);
    co_return true;
}

QCoro::Task<bool> DownloadDatabase::updateTask(const DownloadTask &task)
{
    if (!openNow())
        co_return false;
    QStringList sets;
    for (const QString &c : columns())
        sets << c + QStringLiteral(" = ?");
    QSqlQuery q(connection());
    // Sixteen values in all: the fifteen columns, id among them, then the id once more for the
    // WHERE clause, which must be bound last.
    q.prepare(QStringLiteral("UPDATE downloads SET %1 WHERE id = ?").arg(sets.join(QLatin1String(", "))));
    bindTask(q, task);
    q.addBindValue(task.id);
    // An UPDATE that matches no row still succeeds, so true does not prove that the task was
    // stored.
    if (!q.exec()) {
        downloadLog(QStringLiteral("更新任务失败: ") + q.lastError().text());
        co_return false;
    }
    downloadLog(QStringLiteral("更新任务: %1, 进度: %2, 状态: %3")
                    .arg(task.id, QString::number(task.progress), downloadStatusText(task.status)));
    co_return true;
}

// Also true when no row had this id, since a DELETE without a match is no error.
QCoro::Task<bool> DownloadDatabase::deleteTaskRow(const QString &id)
{
    if (!openNow())
        co_return false;
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("DELETE FROM downloads WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        downloadLog(QStringLiteral("删除任务失败: ") + q.lastError().text());
        co_return false;
    }
    downloadLog(QStringLiteral("删除任务: ") + id);
    co_return true;
}

} // namespace yj
