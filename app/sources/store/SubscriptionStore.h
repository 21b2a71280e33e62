#pragma once

#include "frame/database/VideoSchema.h"
#include "sources/records/Subscription.h"

#include <QCoroTask>
#include <QList>
#include <nlohmann/json.hpp>

#include <optional>

namespace yj {

// Access to `dingyue`. Loads, finds and inserts give nullopt and deletes
// false while mydb.sql is not open.
class SubscriptionStore {
public:
    QCoro::Task<std::optional<QList<Subscription>>> loadSubscriptions() const;
    // Inserts {dyname, dyurl, dyzz}; the new row id.
    QCoro::Task<std::optional<qint64>> insertSubscription(const Subscription &row) const;
    QCoro::Task<std::optional<QList<Subscription>>> findSubscriptionByUrl(const QString &url) const;
    // Rows whose dyname is "公共订阅".
    QCoro::Task<std::optional<QList<Subscription>>> findPublicSubscription() const;
    QCoro::Task<bool> deleteSubscriptionByUrl(const QString &url) const;

private:
    QLatin1StringView m_table = video_tables::Subscriptions;
};

} // namespace yj
