#pragma once

#include "frame/database/VideoSchema.h"
#include "sources/records/ApiSource.h"

#include <QCoroTask>
#include <QList>
#include <nlohmann/json.hpp>

#include <optional>

namespace yj {

// Access to `apiyuan`. Loads, finds and inserts give nullopt and deletes
// false while mydb.sql is not open.
class ApiSourceStore {
public:
    QCoro::Task<std::optional<QList<ApiSource>>> loadApiSources() const;
    // Inserts an object keyed by column names (as pasted from the clipboard).
    // A key that is not a column fails the insert; the reason goes to *error.
    QCoro::Task<std::optional<qint64>> insertApiSource(const nlohmann::ordered_json &row,
                                                       QString *error = nullptr) const;
    // Inserts the record's five columns.
    QCoro::Task<std::optional<qint64>> insertApiSource(const ApiSource &source, QString *error = nullptr) const;
    QCoro::Task<std::optional<QList<ApiSource>>> findApiSourcesByName(const QString &name) const;
    // Deletes every row of that name.
    QCoro::Task<bool> deleteApiSourcesByName(const QString &name) const;

private:
    QLatin1StringView m_table = video_tables::ApiSources;
};

} // namespace yj
