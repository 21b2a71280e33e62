#include "sources/records/ParseInterface.h"

#include "sources/records/RecordJson.h"

namespace yj {

ParseInterface ParseInterface::fromJson(const nlohmann::ordered_json &object)
{
    using namespace record_json;
    return {text(object, "bianma"), text(object, "zhuurl"), text(object, "beiurl")};
}

nlohmann::ordered_json ParseInterface::toJson() const
{
    using namespace record_json;
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    putText(o, "bianma", bianma);
    putText(o, "zhuurl", zhuurl);
    putText(o, "beiurl", beiurl);
    return o;
}

} // namespace yj
