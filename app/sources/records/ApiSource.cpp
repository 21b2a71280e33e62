#include "sources/records/ApiSource.h"

#include "sources/records/RecordJson.h"

namespace yj {

namespace {
constexpr std::array<const char *, 6> KnownKeys = {"name", "searchurl", "searchua", "detailurl", "detailua", "paixu"};
}

ApiSource ApiSource::fromJson(const nlohmann::ordered_json &object)
{
    using namespace record_json;
    ApiSource s;
    s.name = text(object, "name");
    s.searchurl = text(object, "searchurl");
    s.searchua = text(object, "searchua");
    s.detailurl = text(object, "detailurl");
    s.detailua = text(object, "detailua");
    s.paixu = integer(object, "paixu");
    s.extra = otherKeys(object, KnownKeys);
    // A `paixu` that is not an integer still travels along unchanged.
    if (!s.paixu && object.is_object() && object.contains("paixu"))
        s.extra["paixu"] = object.at("paixu");
    return s;
}

nlohmann::ordered_json ApiSource::toRow() const
{
    using namespace record_json;
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    putText(o, "name", name);
    putText(o, "searchurl", searchurl);
    putText(o, "searchua", searchua);
    putText(o, "detailurl", detailurl);
    putText(o, "detailua", detailua);
    return o;
}

nlohmann::ordered_json ApiSource::toJson() const
{
    nlohmann::ordered_json o = toRow();
    if (paixu)
        o["paixu"] = *paixu;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

} // namespace yj
