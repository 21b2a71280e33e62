/*
 * Keeps playback positions in an SQLite file, one row for each pair of drama and episode name.
 * Reads and writes first call openNow(), which opens the named connection and creates the table
 * when needed, so callers need no separate opening step. Rows pass through a JSON map whose strict
 * type checks decide whether they become a PlaybackPositionRecord. Failures are logged and
 * returned as values, so a caller can tell "could not read" from "nothing stored". The coroutine
 * methods contain no await: their work is done when the call returns, on the caller's thread.
 */
#include "downloads/offline/VideoHistoryDatabase.h"

#include "downloads/tasks/DownloadLog.h"
#include "frame/core/FrameSettings.h"
#include "platform/time/WallClock.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace yj {

namespace {

// The false keeps database() from opening a closed connection by itself; opening is left to
// openNow(), which also looks after the schema.
QSqlDatabase historyConnection()
{
    return QSqlDatabase::database(QLatin1String(VideoHistoryDatabase::ConnectionName), false);
}

// The UNIQUE pair is what lets INSERT OR REPLACE in upsertPlaybackPosition() find the old row.
// Without it each save would add another one.
const QString CreateHistoryTable = QStringLiteral(
    "CREATE TABLE video_history ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "drama_name TEXT NOT NULL, "
    "episode_name TEXT NOT NULL, "
    "position_seconds INTEGER DEFAULT 0, "
    "duration_seconds INTEGER DEFAULT 0, "
    "last_play_time INTEGER DEFAULT 0, "
    "UNIQUE(drama_name, episode_name))");

// Shared by the SELECTs and the INSERT. The values bound in upsertPlaybackPosition() must follow
// this order, while readRow() goes by field name.
const QString Columns =
    QStringLiteral("id, drama_name, episode_name, position_seconds, duration_seconds, last_play_time");

// A row as the map form; a value of another storage type makes the read fail.
std::optional<PlaybackPositionRecord> readRow(const QSqlQuery &q)
{
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        // SQLite lets a column hold values of another type than the declared one, so the type is
        // taken from each value. A position of 12.5 arrives as a double, which fromMap() refuses.
        const QVariant v = q.value(i);
        const std::string key = rec.fieldName(i).toStdString();
        if (v.isNull())
            map[key] = nullptr;
        else if (v.typeId() == QMetaType::QString)
            map[key] = v.toString().toStdString();
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            map[key] = v.toLongLong();
        else
            map[key] = v.toDouble(); // a real is not an int: the read fails
    }
    return PlaybackPositionRecord::fromMap(map);
}

void logFailure(const QString &what, const QSqlError &error)
{
    downloadLog(QStringLiteral("历史数据库") + what + QStringLiteral("失败: ") + error.text());
}

} // namespace

nlohmann::ordered_json PlaybackPositionRecord::toMap() const
{
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    // The key is written even without an id, as null, because fromMap() refuses a map that lacks
    // it.
    map["id"] = id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
    map["drama_name"] = drama_name.toStdString();
    map["episode_name"] = episode_name.toStdString();
    map["position_seconds"] = position_seconds;
    map["duration_seconds"] = duration_seconds;
    map["last_play_time"] = last_play_time;
    return map;
}

// Accepts a map only if all six keys are there with the right type; other keys are ignored.
// Numbers must be JSON integers, so 12.0 is refused like 12.5. Only the id may be null, which
// stands for a record not yet stored. One bad field refuses the whole record, so no half-filled
// one gets out.
std::optional<PlaybackPositionRecord> PlaybackPositionRecord::fromMap(const nlohmann::ordered_json &map)
{
    if (!map.is_object())
        return std::nullopt;
    auto integer = [&](const char *key) -> std::optional<qint64> {
        auto it = map.find(key);
        if (it == map.end() || !it->is_number_integer())
            return std::nullopt;
        return it->get<qint64>();
    };
    auto text = [&](const char *key) -> std::optional<QString> {
        auto it = map.find(key);
        if (it == map.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    PlaybackPositionRecord r;
    auto id = map.find("id");
    if (id == map.end())
        return std::nullopt;
    if (!id->is_null()) {
        if (!id->is_number_integer())
            return std::nullopt;
        r.id = id->get<qint64>();
    }
    const auto drama = text("drama_name");
    const auto episode = text("episode_name");
    const auto position = integer("position_seconds");
    const auto duration = integer("duration_seconds");
    const auto time = integer("last_play_time");
    if (!drama || !episode || !position || !duration || !time)
        return std::nullopt;
    r.drama_name = *drama;
    r.episode_name = *episode;
    r.position_seconds = *position;
    r.duration_seconds = *duration;
    r.last_play_time = *time;
    return r;
}

// Builds a record stamped with the current time and without an id. The divisions cut off the
// fraction: 75900000 us is stored as 75 s, and 999999 us as 0 s, which refreshMarks() does not
// count as a mark.
PlaybackPositionRecord makePlaybackPosition(const QString &dramaName, const QString &episodeName, qint64 positionUs,
                                            qint64 durationUs)
{
    PlaybackPositionRecord r;
    r.drama_name = dramaName;
    r.episode_name = episodeName;
    r.position_seconds = positionUs / 1000000;
    r.duration_seconds = durationUs / 1000000;
    r.last_play_time = WallClock::nowMs();
    return r;
}

VideoHistoryDatabase &VideoHistoryDatabase::instance()
{
    static VideoHistoryDatabase db;
    return db;
}

QString VideoHistoryDatabase::filePath()
{
    return FrameSettings::instance().databasesDir() + QLatin1Char('/') + QLatin1String(FileName);
}

// Opens the database, or returns true at once when it is open already. A file whose user_version
// is 0, as in a new one, gets the table; one with another version is used as it is. m_open is set
// only at the end, so after a failure the next call tries again.
bool VideoHistoryDatabase::openNow()
{
    // The flag alone is not enough: the named connection could have been removed from Qt's
    // registry in the meantime.
    if (m_open && QSqlDatabase::contains(QLatin1String(ConnectionName)))
        return true;
    const QString path = filePath();
    downloadLog(QStringLiteral("历史数据库路径: ") + path);
    const QString dir = FrameSettings::instance().databasesDir();
    // SQLite creates a missing file but not a missing folder, so the folder has to exist before
    // open().
    if (dir.isEmpty() || (!QDir(dir).exists() && !QDir().mkpath(dir))) {
        downloadLog(QStringLiteral("历史数据库打开失败: ") + path);
        return false;
    }
    // A connection left under this name is used again, since adding the same name twice makes Qt
    // drop the first one with a warning.
    QSqlDatabase db = QSqlDatabase::contains(QLatin1String(ConnectionName))
                          ? historyConnection()
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(ConnectionName));
    db.setDatabaseName(path);
    // Common way out for errors. The local handle is emptied before removeDatabase(), which
    // expects that nobody holds the connection any more. Returns false so that callers can return
    // its result directly.
    auto fail = [&](const QSqlError &error) {
        logFailure(QStringLiteral("打开"), error);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
        return false;
    };
    if (!db.open())
        return fail(db.lastError());
    int version = 0;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            return fail(q.lastError());
        version = q.value(0).toInt();
    }
    if (version == 0) {
        QSqlQuery q(db);
        // Table and version number are committed together. If only the table were kept, the
        // version would still be 0 and the next opening would fail at CREATE TABLE. Each step runs
        // only if those before it succeeded.
        bool ok = db.transaction();
        ok = ok && q.exec(CreateHistoryTable);
        ok = ok && q.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
        ok = ok && db.commit();
        if (!ok) {
            // Read before the rollback and the reset of q, which can replace it. A failed
            // statement leaves its error in q; a failed begin or commit leaves it in db.
            const QSqlError error = q.lastError().isValid() ? q.lastError() : db.lastError();
            db.rollback();
            // The query holds on to the connection, so it is emptied before fail() removes it.
            q = QSqlQuery();
            return fail(error);
        }
        downloadLog(QStringLiteral("历史数据库创建成功"));
    }
    m_open = true;
    return true;
}

// Closes and unregisters the connection; without one it only clears the flag. The next read or
// write opens it again.
void VideoHistoryDatabase::close()
{
    m_open = false;
    if (!QSqlDatabase::contains(QLatin1String(ConnectionName)))
        return;
    {
        // The inner block ends the life of this handle before removeDatabase() is called.
        QSqlDatabase db = historyConnection();
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
}

QCoro::Task<bool> VideoHistoryDatabase::openVideoHistoryDatabase() { co_return openNow(); }

// Has three results: a default Lookup when the store or the row could not be read, ok without a
// record when nothing is stored, and ok with the record. findResumeEpisode() relies on the
// difference between the first two.
QCoro::Task<VideoHistoryDatabase::Lookup> VideoHistoryDatabase::findPlaybackPosition(QString dramaName,
                                                                                  QString episodeName)
{
    if (!openNow())
        co_return Lookup{};
    QSqlQuery q(historyConnection());
    q.prepare(QStringLiteral("SELECT %1 FROM video_history WHERE drama_name = ? AND episode_name = ?").arg(Columns));
    q.addBindValue(dramaName);
    q.addBindValue(episodeName);
    if (!q.exec()) {
        logFailure(QStringLiteral("查询"), q.lastError());
        co_return Lookup{};
    }
    // One step is enough, since the UNIQUE pair allows at most one row here.
    if (!q.next())
        co_return Lookup{true, std::nullopt};
    auto record = readRow(q);
    if (!record) {
        downloadLog(QStringLiteral("历史数据库查询失败: 记录格式错误"));
        co_return Lookup{};
    }
    co_return Lookup{true, record};
}

// Gives the drama's records, the latest played first. An empty list means nothing is stored;
// nullopt means a failure, and one malformed row is enough for that.
QCoro::Task<std::optional<QList<PlaybackPositionRecord>>> VideoHistoryDatabase::listPlaybackPositions(QString dramaName)
{
    if (!openNow())
        co_return std::nullopt;
    QSqlQuery q(historyConnection());
    q.prepare(QStringLiteral("SELECT %1 FROM video_history WHERE drama_name = ? ORDER BY last_play_time DESC")
                  .arg(Columns));
    q.addBindValue(dramaName);
    if (!q.exec()) {
        logFailure(QStringLiteral("查询"), q.lastError());
        co_return std::nullopt;
    }
    QList<PlaybackPositionRecord> list;
    while (q.next()) {
        auto record = readRow(q);
        if (!record) {
            downloadLog(QStringLiteral("历史数据库查询失败: 记录格式错误"));
            co_return std::nullopt;
        }
        list << *record;
    }
    co_return list;
}

// Writes a record in place of the stored one for the same drama and episode. SQLite does this by
// deleting the old row and inserting a new one, so a save without an id gives the episode a new id
// each time: row 4 goes and a higher number comes. Ids are therefore no lasting reference to an
// episode.
QCoro::Task<bool> VideoHistoryDatabase::upsertPlaybackPosition(PlaybackPositionRecord record)
{
    if (!openNow())
        co_return false;
    QSqlQuery q(historyConnection());
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO video_history (%1) VALUES (?, ?, ?, ?, ?, ?)").arg(Columns));
    // Without an id a null is bound, and SQLite then assigns the next number itself.
    q.addBindValue(record.id ? QVariant(*record.id) : QVariant(QMetaType(QMetaType::LongLong)));
    q.addBindValue(record.drama_name);
    q.addBindValue(record.episode_name);
    q.addBindValue(record.position_seconds);
    q.addBindValue(record.duration_seconds);
    q.addBindValue(record.last_play_time);
    if (!q.exec()) {
        logFailure(QStringLiteral("写入"), q.lastError());
        co_return false;
    }
    downloadLog(QStringLiteral("保存历史: ") + record.drama_name + QStringLiteral(" - ") + record.episode_name
                + QStringLiteral(", 位置: ") + QString::number(record.position_seconds) + QStringLiteral("s"));
    co_return true;
}

} // namespace yj
