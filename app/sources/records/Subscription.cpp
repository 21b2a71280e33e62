/*
 * Reads and writes a subscription's text fields through its field table; keys outside the table
 * are dropped.
 */
#include "sources/records/Subscription.h"

namespace yj {

Subscription Subscription::fromJson(const nlohmann::ordered_json &object)
{
    Subscription record;
    record_json::readTexts(record, object, Fields);
    return record;
}

nlohmann::ordered_json Subscription::toJson() const
{
    return record_json::writeTexts(*this, Fields);
}

} // namespace yj
