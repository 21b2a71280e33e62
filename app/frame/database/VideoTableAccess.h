#pragma once

#include <QLatin1StringView>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace yj {

struct VideoTable;

// Plain row access to one table of mydb.sql over videoDatabaseHandle().
// Table and column names come from the schema, never from outside text;
// every value is bound. Each call runs at once on the calling (UI) thread,
// so requests reach the database in the order in which they are issued.
// While the database is not open, reads and inserts give nullopt and deletes
// give false.
class VideoTableAccess {
public:
    using Row = nlohmann::ordered_json;
    using Rows = std::vector<Row>;

    explicit VideoTableAccess(QLatin1StringView table);

    // Every row, every column keyed by column name, in storage order.
    std::optional<Rows> loadAll() const;
    // The rows whose column equals the value exactly (case-sensitive).
    std::optional<Rows> findWhere(QLatin1StringView column, const QString &value) const;
    // Inserts an object keyed by column names; missing columns store NULL.
    // A key that is not a column, or a list or object value, fails the insert
    // before any statement is built (error text in *error).
    // Gives the new row id.
    std::optional<qint64> insert(const Row &row, QString *error = nullptr) const;
    // Deletes the rows whose column equals the value. False on failure.
    bool deleteWhere(QLatin1StringView column, const QString &value, QString *error = nullptr) const;
    // Deletes the rows whose columns all equal the given values (an object
    // keyed by column names; a null value matches null). False on failure.
    bool deleteMatching(const Row &conditions, QString *error = nullptr) const;
    // Deletes every row. False on failure.
    bool deleteAll(QString *error = nullptr) const;

    QLatin1StringView table() const { return m_table; }

private:
    const VideoTable *schema() const;
    QLatin1StringView m_table;
};

} // namespace yj
