#include "sources/records/WebSource.h"

#include "sources/records/RecordJson.h"

namespace yj {

namespace {

constexpr std::array<const char *, 14> KnownKeys = {
    "name",     "searchUrl",   "searchUA",   "playUA",   "websearchurl", "searchname",  "searchid",
    "searchpic", "searchstarr", "detaillist", "detailxl", "detailjs",     "detailjsurl", "paixu",
};

// Field of each column, in column order.
template <typename Source>
auto fields(Source &s)
{
    return std::array{&s.name,       &s.searchUrl,  &s.searchUA,  &s.playUA,   &s.websearchurl,
                      &s.searchname, &s.searchid,   &s.searchpic, &s.searchstarr, &s.detaillist,
                      &s.detailxl,   &s.detailjs,   &s.detailjsurl};
}

} // namespace

WebSource WebSource::fromJson(const nlohmann::ordered_json &object)
{
    WebSource s;
    const auto f = fields(s);
    for (std::size_t i = 0; i < Columns.size(); ++i)
        *f[i] = record_json::text(object, Columns[i]);
    s.paixu = record_json::integer(object, "paixu");
    s.extra = record_json::otherKeys(object, KnownKeys);
    if (!s.paixu && object.is_object() && object.contains("paixu"))
        s.extra["paixu"] = object.at("paixu");
    return s;
}

nlohmann::ordered_json WebSource::toRow() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    const auto f = fields(*this);
    for (std::size_t i = 0; i < Columns.size(); ++i)
        record_json::putText(o, Columns[i], *f[i]);
    return o;
}

nlohmann::ordered_json WebSource::toJson() const
{
    nlohmann::ordered_json o = toRow();
    if (paixu)
        o["paixu"] = *paixu;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

QString WebSource::expandRule(const QString &rule)
{
    QString r = rule;
    r.replace(QLatin1String("&&&"), QLatin1String("\""));
    return r;
}

} // namespace yj
