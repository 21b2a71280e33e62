#pragma once

#include "catalogue/records/KeyedAsyncLock.h"
#include "catalogue/records/WatchRecord.h"
#include "frame/database/VideoDatabaseThread.h"

#include <QCoroTask>
#include <QLatin1StringView>
#include <QList>
#include <QScopeGuard>
#include <nlohmann/json.hpp>
#include <optional>

namespace yj {

// Table work of `post` and `star` queued on the database thread and not yet
// handed back (counted on the UI thread).
int &watchRecordWorkQueued();

// Runs table work on the video database thread and gives its result back on
// the UI thread. Until then the table work issued on the UI thread queues
// behind it there, so writes keep their order and a read sees every write
// issued before it.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> watchRecordsOffThread(F work)
{
    ++watchRecordWorkQueued();
    const auto handedBack = qScopeGuard([] { --watchRecordWorkQueued(); });
    QCoro::Task<std::invoke_result_t<F>> running = videoDatabaseOffThread(std::move(work));
    co_return co_await std::move(running);
}

// Access to one table of watch records (`post` or `star`) over the shared
// video database. Names are compared exactly (bound values, case-sensitive);
// rows come back in storage order. While the database is not open, loads,
// finds and inserts give nullopt and deletes give false. On the UI thread the
// work runs at once while no table work waits on the database thread, else
// behind it (see watchRecordsOffThread); a replacing save always runs there.
class WatchRecordTable {
public:
    using Records = QList<WatchRecord>;

    explicit WatchRecordTable(QLatin1StringView table) : m_table(table) {}

    QCoro::Task<std::optional<Records>> loadAll() const;
    QCoro::Task<std::optional<Records>> findByName(const QString &name) const;
    // Inserts the 13 keys; gives the new row id.
    QCoro::Task<std::optional<qint64>> insert(const WatchRecord &record) const;
    // Inserts an object keyed by the 13 column names as it comes (imports);
    // a key that is not a column fails the insert (the database's error text
    // in *error, which must outlive the call).
    QCoro::Task<std::optional<qint64>> insertObject(const nlohmann::ordered_json &row,
                                                    QString *error = nullptr) const;
    QCoro::Task<bool> deleteByName(const QString &name) const;
    QCoro::Task<bool> deleteAll() const;

    // What a replacing save takes from the row it replaces.
    enum class Place {
        FromRecord, // position, line and episode of the record
        KeepStored, // those of the first stored row of the name, when one exists
    };

    // Replaces every row of the record's name by the record: find, delete
    // (when rows exist), insert. Saves of one name never interleave, across
    // every table object of the process. False when nothing was written.
    QCoro::Task<bool> replaceByName(const WatchRecord &record, Place place = Place::FromRecord) const;

    QLatin1StringView table() const { return m_table; }

    // The process-wide lock of the saves and the key of one name in it.
    static KeyedAsyncLock &saveLock();
    QString saveKey(const QString &name) const;

private:
    QLatin1StringView m_table;
};

// History: table `post`.
class WatchHistoryStore : public WatchRecordTable {
public:
    WatchHistoryStore();
    QCoro::Task<std::optional<Records>> loadWatchRecords() const { return loadAll(); }
    QCoro::Task<std::optional<Records>> findWatchRecordsByName(const QString &name) const { return findByName(name); }
    QCoro::Task<std::optional<qint64>> insertWatchRecord(const WatchRecord &r) const { return insert(r); }
    QCoro::Task<bool> deleteWatchRecordsByName(const QString &name) const { return deleteByName(name); }
    QCoro::Task<bool> deleteAllWatchRecords() const { return deleteAll(); }
};

// Favourites: table `star`.
class FavouritesStore : public WatchRecordTable {
public:
    FavouritesStore();
    QCoro::Task<std::optional<Records>> loadFavourites() const { return loadAll(); }
    QCoro::Task<std::optional<Records>> findFavouritesByName(const QString &name) const { return findByName(name); }
    QCoro::Task<std::optional<qint64>> insertFavourite(const WatchRecord &r) const { return insert(r); }
    QCoro::Task<bool> deleteFavouritesByName(const QString &name) const { return deleteByName(name); }
    QCoro::Task<bool> deleteAllFavourites() const { return deleteAll(); }
};

// The lists the pages show: newest first, and for the history one record per
// name (the newest; records without a name count as one name).
QList<WatchRecord> newestFirst(QList<WatchRecord> rows);
QList<WatchRecord> newestFirstOnePerName(QList<WatchRecord> rows);

} // namespace yj
