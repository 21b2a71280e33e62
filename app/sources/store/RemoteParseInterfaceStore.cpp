/*
 * Reads and changes the table of remote parse interfaces, turning rows into records on the way out
 * and records into JSON on the way in. Each method finishes its single table call before handing
 * back its task, since nothing in it suspends.
 */
#include "sources/store/RemoteParseInterfaceStore.h"

#include "sources/store/StoreRows.h"

namespace yj {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<QList<ParseInterface>>>
RemoteParseInterfaceStore::findRemoteParseInterfaces(const QString &code) const
{
    // Several rows may share a code, hence a list; no match differs from nullopt, which means no
    // rows came back.
    co_return store_rows::toRecords<ParseInterface>(VideoTableAccess(m_table).findWhere("bianma"_L1, code));
}

QCoro::Task<std::optional<QList<ParseInterface>>> RemoteParseInterfaceStore::loadRemoteParseInterfaces() const
{
    co_return store_rows::toRecords<ParseInterface>(VideoTableAccess(m_table).loadAll());
}

QCoro::Task<std::optional<qint64>> RemoteParseInterfaceStore::insertRemoteParseInterface(const ParseInterface &row) const
{
    co_return VideoTableAccess(m_table).insert(row.toJson());
}

QCoro::Task<bool> RemoteParseInterfaceStore::deleteAllRemoteParseInterfaces() const
{
    co_return VideoTableAccess(m_table).deleteAll();
}

QCoro::Task<bool> RemoteParseInterfaceStore::deleteRemoteParseInterfacesByCode(const QString &code) const
{
    co_return VideoTableAccess(m_table).deleteWhere("bianma"_L1, code);
}

} // namespace yj
