/*
 * Keeps the user's own parse interfaces, using the same record type and code lookup as the remote
 * ones. Each method completes one table call before returning its task.
 */
#include "sources/store/UserParseInterfaceStore.h"

#include "sources/store/StoreRows.h"

namespace yj {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<QList<ParseInterface>>>
UserParseInterfaceStore::findUserParseInterfaces(const QString &code) const
{
    co_return store_rows::toRecords<ParseInterface>(VideoTableAccess(m_table).findWhere("bianma"_L1, code));
}

QCoro::Task<std::optional<QList<ParseInterface>>> UserParseInterfaceStore::loadUserParseInterfaces() const
{
    co_return store_rows::toRecords<ParseInterface>(VideoTableAccess(m_table).loadAll());
}

QCoro::Task<std::optional<qint64>> UserParseInterfaceStore::insertUserParseInterface(const ParseInterface &row) const
{
    co_return VideoTableAccess(m_table).insert(row.toJson());
}

QCoro::Task<bool> UserParseInterfaceStore::deleteUserParseInterface(const ParseInterface &row) const
{
    // The whole record is the condition, so interfaces that share a code but differ in an address
    // are not deleted together.
    co_return VideoTableAccess(m_table).deleteMatching(row.toJson());
}

} // namespace yj
