#include "sources/records/Subscription.h"

#include "sources/records/RecordJson.h"

namespace yj {

Subscription Subscription::fromJson(const nlohmann::ordered_json &object)
{
    using namespace record_json;
    return {text(object, "dyname"), text(object, "dyurl"), text(object, "dyzz")};
}

nlohmann::ordered_json Subscription::toJson() const
{
    using namespace record_json;
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    putText(o, "dyname", dyname);
    putText(o, "dyurl", dyurl);
    putText(o, "dyzz", dyzz);
    return o;
}

} // namespace yj
