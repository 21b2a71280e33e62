#pragma once

#include "frame/database/VideoTableAccess.h"

#include <QList>

#include <optional>

namespace yj::store_rows {

// Rows of a table as records of one kind; nullopt stays nullopt.
template <typename Record>
std::optional<QList<Record>> toRecords(const std::optional<VideoTableAccess::Rows> &rows)
{
    if (!rows)
        return std::nullopt;
    QList<Record> records;
    records.reserve(static_cast<qsizetype>(rows->size()));
    for (const auto &row : *rows)
        records.append(Record::fromJson(row));
    return records;
}

} // namespace yj::store_rows
