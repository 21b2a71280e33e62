/*
 * Reads and changes the API source table, one VideoTableAccess call per method. No body suspends,
 * and a QCoro task starts at once, so the table work is done when the task reaches the caller.
 */
#include "sources/store/ApiSourceStore.h"

#include "sources/store/StoreRows.h"

namespace yj {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<QList<ApiSource>>> ApiSourceStore::loadApiSources() const
{
    co_return store_rows::toRecords<ApiSource>(VideoTableAccess(m_table).loadAll());
}

QCoro::Task<std::optional<qint64>> ApiSourceStore::insertApiSource(const nlohmann::ordered_json &row,
                                                                   QString *error) const
{
    // The error pointer is used only during this call and need not outlive it.
    co_return VideoTableAccess(m_table).insert(row, error);
}

QCoro::Task<std::optional<qint64>> ApiSourceStore::insertApiSource(const ApiSource &source, QString *error) const
{
    // Uses toRow because a key that is not a column would fail the insert.
    co_return VideoTableAccess(m_table).insert(source.toRow(), error);
}

QCoro::Task<std::optional<QList<ApiSource>>> ApiSourceStore::findApiSourcesByName(const QString &name) const
{
    co_return store_rows::toRecords<ApiSource>(VideoTableAccess(m_table).findWhere("name"_L1, name));
}

QCoro::Task<bool> ApiSourceStore::deleteApiSourcesByName(const QString &name) const
{
    co_return VideoTableAccess(m_table).deleteWhere("name"_L1, name);
}

} // namespace yj
