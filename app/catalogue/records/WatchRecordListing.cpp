/*
 * Puts rows in the order a list shows, counts a table's rows so that callers can choose where to
 * read it, and converts records to variants.
 */
#include "catalogue/records/WatchRecordListing.h"

#include "frame/database/VideoDatabase.h"

#include <QSqlQuery>

namespace yj {

QList<WatchRecord> listRecords(QList<WatchRecord> rows, WatchRecordListing listing)
{
    return listing == WatchRecordListing::NewestFirstOnePerName ? newestFirstOnePerName(std::move(rows))
                                                                : newestFirst(std::move(rows));
}

qint64 watchRecordRowCount(QLatin1StringView table)
{
    // A failed count gives 0, which is below OffThreadListRows, so refillRecordList then takes its
    // branch for short tables.
    QSqlQuery q(VideoDatabase::handle());
    // The name comes from the schema, never from outside text.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

QVariantList toVariantList(const QList<WatchRecord> &records)
{
    QVariantList out;
    out.reserve(records.size());
    for (const WatchRecord &r : records)
        out.push_back(toVariant(r));
    return out;
}

} // namespace yj
