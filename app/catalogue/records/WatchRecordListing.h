#pragma once

#include "catalogue/records/WatchRecord.h"
#include "catalogue/records/WatchRecordTable.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

namespace yj {

// How a table's rows become a list on show: newest first, and for the
// history one record per name.
enum class WatchRecordListing { NewestFirst, NewestFirstOnePerName };

QList<WatchRecord> listRecords(QList<WatchRecord> rows, WatchRecordListing listing);
QVariantList toVariantList(const QList<WatchRecord> &records);

// Refills an observable list of `owner` from the table: first set empty (the
// listeners see it so), then, after the read, set to the rows as listed. The
// list stays empty when the database is not open. The owner may go away
// while the read runs.
template <typename Owner>
QCoro::Task<void> refillRecordList(Owner *owner, void (Owner::*set)(QList<WatchRecord>), WatchRecordTable table,
                                   WatchRecordListing listing)
{
    QPointer<Owner> self(owner);
    (owner->*set)({});
    auto rows = co_await table.loadAll();
    if (!self || self->isClosed() || !rows)
        co_return;
    ((*self).*set)(listRecords(std::move(*rows), listing));
}

} // namespace yj
