#include "catalogue/records/WatchRecordListing.h"

namespace yj {

QList<WatchRecord> listRecords(QList<WatchRecord> rows, WatchRecordListing listing)
{
    return listing == WatchRecordListing::NewestFirstOnePerName ? newestFirstOnePerName(std::move(rows))
                                                                : newestFirst(std::move(rows));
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
