#include "frame/database/VideoDatabase.h"

#include "frame/database/ThreadConnection.h"
#include "frame/database/VideoDatabaseThread.h"

#include "frame/core/FrameSettings.h"
#include "frame/database/SourcesFlag.h"
#include "frame/database/UnreadableDatabases.h"
#include "frame/database/VideoSchema.h"
#include "frame/database/VideoTableAccess.h"
#include "frame/store/JsonFileStore.h"
#include "platform/threads/ApplicationThread.h"
#include "platform/threads/SerialPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QThread>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <atomic>

namespace yj {

namespace {

constexpr auto CreationMarkerKey = "mydb";
constexpr auto CreationMarkerValue = "str";
constexpr int SchemaVersion = 1;
// What the user loses sight of while mydb.sql cannot be read.
const QString VideoUnreadableData = QStringLiteral("视频数据（订阅、视频源、解析接口、观看记录、收藏）");

std::atomic<bool> g_open{false};
// Bumped by every close: a database thread's connection of an older epoch
// belongs to a file that was closed, and is opened anew.
std::atomic<int> g_epoch{0};

// Without an application object the calling thread counts as the UI thread.
bool onUiThread()
{
    return !QCoreApplication::instance() || onApplicationThread();
}

thread_local ThreadConnection t_worker;

// The file that open() opened, for the database thread.
QMutex g_pathLock;
QString g_path;

QString openedPath()
{
    QMutexLocker lock(&g_pathLock);
    return g_path;
}

QSqlDatabase workerHandle();

} // namespace

QString VideoDatabase::filePath()
{
    return FrameSettings::instance().databasesDir() + QLatin1Char('/') + QLatin1String(FileName);
}

bool VideoDatabase::isOpen()
{
    return g_open && QSqlDatabase::contains(QLatin1String(ConnectionName));
}

QSqlDatabase VideoDatabase::handle()
{
    if (!isOpen())
        return {};
    if (!onUiThread())
        return workerHandle();
    return QSqlDatabase::database(QLatin1String(ConnectionName), false);
}

QThreadPool &videoDatabasePool()
{
    static QThreadPool *pool = makeSerialPool();
    return *pool;
}

namespace {

// The calling database thread's own connection, opened on first use and
// again after a close of the file.
QSqlDatabase workerHandle()
{
    return t_worker.get(QLatin1StringView(VideoDatabase::ConnectionName), g_epoch.load(), [](const QString &name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(openedPath());
        if (db.open())
            return true;
        qWarning().noquote() << "VideoDatabase: cannot open" << openedPath() << "on the database thread"
                             << db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return false;
    });
}

} // namespace

bool VideoDatabase::tableExists(const QString &name)
{
    if (!isOpen())
        return false;
    QSqlQuery q(handle());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return false;
    return q.value(0).toLongLong() > 0;
}

bool VideoDatabase::createMissingTables(QSqlDatabase &db)
{
    // Every open checks every table: a database file that was removed while
    // the creation marker stayed behind gets its tables back.
    for (const VideoTable &table : videoTables()) {
        QSqlQuery q(db);
        if (!q.exec(table.createStatement())) {
            qWarning().noquote() << "VideoDatabase: cannot create table" << QString(table.name) << q.lastError().text();
            return false;
        }
    }
    return true;
}

QCoro::Task<bool> VideoDatabase::open()
{
    if (isOpen())
        co_return true;

    const QString dir = FrameSettings::instance().databasesDir();
    if (dir.isEmpty() || (!QDir(dir).exists() && !QDir().mkpath(dir))) {
        qWarning().noquote() << "VideoDatabase: databases folder unavailable:" << dir;
        co_return false;
    }

    // A file that cannot be read is left exactly as it is: no table is
    // created in it, and the handle stays unset so nothing writes to it.
    if (UnreadableDatabases::fileIsDamaged(filePath())) {
        UnreadableDatabases::instance().report(VideoUnreadableData, filePath());
        co_return false;
    }

    {
        QSqlDatabase db = QSqlDatabase::contains(QLatin1String(ConnectionName))
                              ? QSqlDatabase::database(QLatin1String(ConnectionName), false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(ConnectionName));
        db.setDatabaseName(filePath());
        {
            QMutexLocker lock(&g_pathLock);
            g_path = filePath();
        }
        if (!db.open()) {
            qWarning().noquote() << "VideoDatabase: cannot open" << filePath() << db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
            co_return false;
        }
        if (!UnreadableDatabases::schemaReadable(db)) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
            UnreadableDatabases::instance().report(VideoUnreadableData, filePath());
            co_return false;
        }
        QSqlQuery version(db);
        if (version.exec(QStringLiteral("PRAGMA user_version")) && version.next() && version.value(0).toInt() == 0)
            QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    }
    g_open = true;

    // The creation marker: none or empty runs the creation pass and writes
    // it; "str" still gets missing tables back; any other text skips the pass
    // and is left as it is.
    const auto marker = co_await readStoreValue(QLatin1String(CreationMarkerKey));
    const bool markedDone = marker && *marker == QLatin1String(CreationMarkerValue);
    const bool otherText = marker && !marker->isEmpty() && !markedDone;
    QSqlDatabase db = handle();
    if (!otherText && createMissingTables(db) && !markedDone)
        co_await writeStoreValue(QLatin1String(CreationMarkerKey), QLatin1String(CreationMarkerValue));

    co_await computeHasSources();
    co_return true;
}

QCoro::Task<void> VideoDatabase::close()
{
    // Jobs already queued on the database thread finish on the file they began with.
    QtConcurrent::run(&videoDatabasePool(), [] {}).waitForFinished();
    ++g_epoch;
    if (!QSqlDatabase::contains(QLatin1String(ConnectionName))) {
        g_open = false;
        co_return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(ConnectionName), false);
        db.close();
    }
    g_open = false;
    QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
    co_return;
}

QCoro::Task<void> VideoDatabase::computeHasSources()
{
    bool any = false;
    for (QLatin1StringView table :
         {video_tables::Subscriptions, video_tables::ApiSources, video_tables::WebSources}) {
        const auto rows = VideoTableAccess(table).loadAll();
        if (!rows)
            co_return; // a failed read leaves the flag as it is
        any = any || !rows->empty();
    }
    SourcesFlag::instance().set(any);
}

} // namespace yj
