#include "catalogue/records/WatchRecordTable.h"

#include "catalogue/records/KeyedAsyncLock.h"
#include "frame/database/VideoSchema.h"
#include "frame/database/VideoTableAccess.h"

#include <QSet>
#include <QtDebug>
#include <algorithm>

namespace yj {

namespace {

const QLatin1StringView NameColumn("name");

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
    return QString(m_table) + QLatin1Char('\n') + name;
}

QCoro::Task<std::optional<WatchRecordTable::Records>> WatchRecordTable::loadAll() const
{
    co_return toRecords(VideoTableAccess(m_table).loadAll());
}

QCoro::Task<std::optional<WatchRecordTable::Records>> WatchRecordTable::findByName(const QString &name) const
{
    co_return toRecords(VideoTableAccess(m_table).findWhere(NameColumn, name));
}

QCoro::Task<std::optional<qint64>> WatchRecordTable::insert(const WatchRecord &record) const
{
    co_return VideoTableAccess(m_table).insert(toJson(record));
}

QCoro::Task<std::optional<qint64>> WatchRecordTable::insertObject(const nlohmann::ordered_json &row,
                                                                  QString *error) const
{
    if (!row.is_object())
        co_return std::nullopt;
    co_return VideoTableAccess(m_table).insert(row, error);
}

QCoro::Task<bool> WatchRecordTable::deleteByName(const QString &name) const
{
    co_return VideoTableAccess(m_table).deleteWhere(NameColumn, name);
}

QCoro::Task<bool> WatchRecordTable::deleteAll() const
{
    co_return VideoTableAccess(m_table).deleteAll();
}

QCoro::Task<bool> WatchRecordTable::replaceByName(const WatchRecord &record, Place place) const
{
    // Copy what the coroutine needs: the caller may be gone when it resumes.
    const QLatin1StringView table = m_table;
    WatchRecord snapshot = record;
    const QString key = saveKey(snapshot.name);

    auto guard = co_await saveLock().acquire(key);
    const WatchRecordTable access(table);
    const auto existing = co_await access.findByName(snapshot.name);
    if (!existing)
        co_return false;
    nlohmann::ordered_json row = toJson(snapshot);
    if (place == Place::KeepStored && !existing->isEmpty()) {
        // The stored place goes back as it was stored, whatever its values.
        const WatchRecord &kept = existing->front();
        const nlohmann::ordered_json source = kept.stored.is_object() ? kept.stored : toJson(kept);
        for (const char *key : {"time", "xianlu", "jishu"})
            row[key] = source.contains(key) ? source.at(key) : nlohmann::ordered_json();
    }
    if (!existing->isEmpty() && !co_await access.deleteByName(snapshot.name))
        co_return false;
    const auto id = co_await access.insertObject(row);
    co_return id.has_value();
}

WatchHistoryStore::WatchHistoryStore() : WatchRecordTable(video_tables::Post) {}
FavouritesStore::FavouritesStore() : WatchRecordTable(video_tables::Star) {}

QList<WatchRecord> newestFirst(QList<WatchRecord> rows)
{
    std::reverse(rows.begin(), rows.end());
    return rows;
}

QList<WatchRecord> newestFirstOnePerName(QList<WatchRecord> rows)
{
    rows = newestFirst(std::move(rows));
    QSet<QString> seen;
    QList<WatchRecord> out;
    for (WatchRecord &r : rows) {
        if (seen.contains(r.name))
            continue;
        seen.insert(r.name);
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace yj
