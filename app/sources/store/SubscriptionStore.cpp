/*
 * Stores and looks up subscriptions, with dyurl as the key for finding and deleting. Each method
 * makes one table call without suspending, so the work is complete when the task is returned.
 */
#include "sources/store/SubscriptionStore.h"

#include "sources/store/StoreRows.h"

namespace yj {

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<QList<Subscription>>> SubscriptionStore::loadSubscriptions() const
{
    co_return store_rows::toRecords<Subscription>(VideoTableAccess(m_table).loadAll());
}

QCoro::Task<std::optional<qint64>> SubscriptionStore::insertSubscription(const Subscription &row) const
{
    // toJson yields just the three columns, so it serves directly as the row.
    co_return VideoTableAccess(m_table).insert(row.toJson());
}

QCoro::Task<std::optional<QList<Subscription>>> SubscriptionStore::findSubscriptionByUrl(const QString &url) const
{
    co_return store_rows::toRecords<Subscription>(VideoTableAccess(m_table).findWhere("dyurl"_L1, url));
}

QCoro::Task<std::optional<QList<Subscription>>> SubscriptionStore::findPublicSubscription() const
{
    // The public subscription is recognised by its title, not its address, so each row bearing
    // that title is returned.
    co_return store_rows::toRecords<Subscription>(
        VideoTableAccess(m_table).findWhere("dyname"_L1, QString::fromUtf8(Subscription::PublicName)));
}

QCoro::Task<bool> SubscriptionStore::deleteSubscriptionByUrl(const QString &url) const
{
    co_return VideoTableAccess(m_table).deleteWhere("dyurl"_L1, url);
}

} // namespace yj
