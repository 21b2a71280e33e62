/*
 * Reads web sources and deletes them by name, completing one table call per method before the task
 * is returned.
 */
#include "sources/store/WebSourceStore.h"

#include "sources/store/StoreRows.h"

namespace yj {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<QList<WebSource>>> WebSourceStore::loadWebSources() const
{
    co_return store_rows::toRecords<WebSource>(VideoTableAccess(m_table).loadAll());
}

QCoro::Task<std::optional<QList<WebSource>>> WebSourceStore::findWebSourcesByName(const QString &name) const
{
    // The name is not treated as unique: the result is a list, and deletion uses the same
    // condition.
    co_return store_rows::toRecords<WebSource>(VideoTableAccess(m_table).findWhere("name"_L1, name));
}

QCoro::Task<bool> WebSourceStore::deleteWebSourcesByName(const QString &name) const
{
    co_return VideoTableAccess(m_table).deleteWhere("name"_L1, name);
}

} // namespace yj
