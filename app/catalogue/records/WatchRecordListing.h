#pragma once

#include "catalogue/records/WatchRecord.h"
#include "catalogue/records/WatchRecordTable.h"
#include "frame/database/VideoDatabaseThread.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

namespace yj {

// How a table's rows become a list on show: newest first, and for the
// history one record per name.
enum class WatchRecordListing { NewestFirst, NewestFirstOnePerName };

QList<WatchRecord> listRecords(QList<WatchRecord> rows, WatchRecordListing listing);
QVariantList toVariantList(const QList<WatchRecord> &records);

// Tables of at least this many rows are read for a list on the database
// thread: thousands of records take longer than a frame.
constexpr qint64 OffThreadListRows = 1000;
// The table's row count (0 when it cannot be counted).
qint64 watchRecordRowCount(QLatin1StringView table);

// Refills an observable list of `owner` from the table: first set empty (the
// listeners see it so), then, after the read, set to the rows as listed. The
// list stays empty when the database is not open. The owner may go away
// while the read runs.
// A long table is read and listed on the database thread; `reloads` counts
// the owner's refills, so an older one's late answer is dropped.
template <typename Owner>
QCoro::Task<void> refillRecordList(Owner *owner, void (Owner::*set)(QList<WatchRecord>), WatchRecordTable table,
                                   WatchRecordListing listing, quint64 Owner::*reloads)
{
    QPointer<Owner> self(owner);
    const quint64 reload = ++(owner->*reloads);
    (owner->*set)({});
    std::optional<QList<WatchRecord>> listed;
    if (watchRecordRowCount(table.table()) < OffThreadListRows) {
        auto rows = co_await table.loadAll();
        if (rows)
            listed = listRecords(std::move(*rows), listing);
    } else {
        auto read = [table, listing]() -> std::optional<QList<WatchRecord>> {
            auto rows = QCoro::waitFor(table.loadAll());
            if (!rows)
                return std::nullopt;
            return listRecords(std::move(*rows), listing);
        };
        QCoro::Task<std::optional<QList<WatchRecord>>> reading = videoDatabaseOffThread(std::move(read));
        listed = co_await std::move(reading);
    }
    if (!self || self->isClosed() || !listed || reload != (*self).*reloads)
        co_return;
    ((*self).*set)(std::move(*listed));
}

} // namespace yj
