/*
 * Reads and writes tables of watch records through VideoTableAccess and keeps work issued on the
 * UI thread in its order. Loads, finds, inserts and deletes go through inIssueOrder, which runs
 * them in place while the shared counter is 0 and otherwise queues them on the database thread. A
 * replacing save first takes the lock of its table and name. On the UI thread it then goes to the
 * database thread and raises the counter, which sends later work behind it. The two listing
 * functions at the end work on rows already loaded and touch no table.
 */
#include "catalogue/records/WatchRecordTable.h"

#include "catalogue/records/KeyedAsyncLock.h"
#include "frame/database/VideoSchema.h"
#include "frame/database/VideoTableAccess.h"
#include "platform/threads/ApplicationThread.h"

#include <QSet>
#include <QtDebug>
#include <algorithm>

namespace yj {

namespace {

const QLatin1StringView NameColumn("name");

// Null stays null, so a failed read remains distinct from an empty table, which gives an empty
// list.
std::optional<QList<WatchRecord>> toRecords(const std::optional<VideoTableAccess::Rows> &rows)
{
    if (!rows)
        return std::nullopt;
    QList<WatchRecord> out;
    out.reserve(qsizetype(rows->size()));
    for (const auto &row : *rows)
        out.push_back(watchRecordFromJson(row));
    return out;
}

} // namespace

KeyedAsyncLock &WatchRecordTable::saveLock()
{
    static KeyedAsyncLock lock;
    return lock;
}

QString WatchRecordTable::saveKey(const QString &name) const
{
    // The table is part of the key, so saves of one name in `post` and in `star` have different
    // keys and do not wait for each other.
    return QString(m_table) + QLatin1Char('\n') + name;
}

int &watchRecordWorkQueued()
{
    static int queued = 0;
    return queued;
}

namespace {

// Table work in the order it was issued: at once while nothing of the tables
// waits on the database thread (and always there, or on another thread),
// else queued behind what waits there.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> inIssueOrder(F work)
{
    // A QCoro task starts at the call, so work run in place is finished when the task comes back.
    // With one save queued the counter is 1, and a load issued then on the UI thread goes behind
    // it and sees the saved row.
    if (watchRecordWorkQueued() == 0 || !onApplicationThread())
        co_return work();
    QCoro::Task<std::invoke_result_t<F>> queued = watchRecordsOffThread(std::move(work));
    co_return co_await std::move(queued);
}

// The replacing save itself, on the thread it is called on.
bool replaceRows(QLatin1StringView table, const WatchRecord &record, WatchRecordTable::Place place)
{
    const VideoTableAccess access(table);
    // A failed find ends the save before anything is deleted. An empty result is no failure: the
    // record is then simply inserted.
    const auto existing = toRecords(access.findWhere(NameColumn, record.name));
    if (!existing)
        return false;
    nlohmann::ordered_json row = toJson(record);
    // With several rows of the name, only the first one's place is kept; the others go in the
    // delete below.
    if (place == WatchRecordTable::Place::KeepStored && !existing->isEmpty()) {
        // The stored place goes back as it was stored, whatever its values.
        const WatchRecord &kept = existing->front();
        const nlohmann::ordered_json source = kept.stored.is_object() ? kept.stored : toJson(kept);
        // With a stored jishu of 3 and a new one of 7, the row goes in with 3. A key the source
        // lacks becomes JSON null; the new record's value is not used for it.
        for (const char *key : {"time", "xianlu", "jishu"})
            row[key] = source.contains(key) ? source.at(key) : nlohmann::ordered_json();
    }
    if (!existing->isEmpty() && !access.deleteWhere(NameColumn, record.name))
        return false;
    return access.insert(row).has_value();
}

} // namespace

QCoro::Task<std::optional<WatchRecordTable::Records>> WatchRecordTable::loadAll() const
{
    // The work captures the table name by value and not `this`, so queued work does not depend on
    // this object staying alive.
    QCoro::Task<std::optional<Records>> reading
        = inIssueOrder([table = m_table] { return toRecords(VideoTableAccess(table).loadAll()); });
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<WatchRecordTable::Records>> WatchRecordTable::findByName(const QString &name) const
{
    QCoro::Task<std::optional<Records>> reading = inIssueOrder(
        [table = m_table, name] { return toRecords(VideoTableAccess(table).findWhere(NameColumn, name)); });
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<qint64>> WatchRecordTable::insert(const WatchRecord &record) const
{
    // The record is turned into JSON at the call, so a later change to it does not reach an insert
    // that is still queued.
    QCoro::Task<std::optional<qint64>> writing
        = inIssueOrder([table = m_table, row = toJson(record)] { return VideoTableAccess(table).insert(row); });
    co_return co_await std::move(writing);
}

QCoro::Task<std::optional<qint64>> WatchRecordTable::insertObject(const nlohmann::ordered_json &row,
                                                                  QString *error) const
{
    // This exit leaves *error untouched, so a null result can come without a text.
    if (!row.is_object())
        co_return std::nullopt;
    QCoro::Task<std::optional<qint64>> writing = inIssueOrder([table = m_table, row, error] {
        QString why;
        auto id = VideoTableAccess(table).insert(row, &why);
        if (!id && error)
            *error = why;
        return id;
    });
    co_return co_await std::move(writing);
}

QCoro::Task<bool> WatchRecordTable::deleteByName(const QString &name) const
{
    QCoro::Task<bool> writing
        = inIssueOrder([table = m_table, name] { return VideoTableAccess(table).deleteWhere(NameColumn, name); });
    co_return co_await std::move(writing);
}

QCoro::Task<bool> WatchRecordTable::deleteAll() const
{
    QCoro::Task<bool> writing = inIssueOrder([table = m_table] { return VideoTableAccess(table).deleteAll(); });
    co_return co_await std::move(writing);
}

QCoro::Task<bool> WatchRecordTable::replaceByName(const WatchRecord &record, Place place) const
{
    // Copy what the coroutine needs: the caller may be gone when it resumes.
    const QLatin1StringView table = m_table;
    WatchRecord snapshot = record;
    const QString key = saveKey(snapshot.name);

    // The guard lives until the coroutine ends, so the lock also covers the wait for the database
    // thread. Released earlier, a second save of the name could start before this one is through.
    auto guard = co_await saveLock().acquire(key);
    if (!onApplicationThread())
        co_return replaceRows(table, snapshot, place);
    // Find, delete and insert on the database thread: each write waits for
    // the disk. The table work issued here after it queues behind it.
    QCoro::Task<bool> saving = watchRecordsOffThread(
        [table, snapshot = std::move(snapshot), place] { return replaceRows(table, snapshot, place); });
    co_return co_await std::move(saving);
}

WatchHistoryStore::WatchHistoryStore() : WatchRecordTable(video_tables::Post) {}
FavouritesStore::FavouritesStore() : WatchRecordTable(video_tables::Star) {}

QList<WatchRecord> newestFirst(QList<WatchRecord> rows)
{
    // The order comes from the storage order alone; the `time` field is not looked at.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

QList<WatchRecord> newestFirstOnePerName(QList<WatchRecord> rows)
{
    // Reversing first makes the first row met of a name its newest. Stored rows A1, B1, A2 become
    // A2, B1, A1; A1 is then skipped, which leaves A2, B1.
    rows = newestFirst(std::move(rows));
    QSet<QString> seen;
    QList<WatchRecord> out;
    for (WatchRecord &r : rows) {
        if (seen.contains(r.name))
            continue;
        // The name is noted before the record is moved out, as r.name cannot be relied on
        // afterwards.
        seen.insert(r.name);
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace yj
