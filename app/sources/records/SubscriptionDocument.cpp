/*
 * Converts subscription documents between JSON text and the record. Text passes from parse to
 * fromJson, which reads both source lists through readList; toJson goes the other way through
 * writeList. An absent list and an empty one stay distinct in both directions.
 */
#include "sources/records/SubscriptionDocument.h"

#include "sources/records/RecordJson.h"

namespace yj {

namespace {

template <typename Record>
std::optional<QList<Record>> readList(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return std::nullopt;
    QList<Record> list;
    for (const auto &element : *it) {
        // Skipping keeps the list itself: [1, {}] yields one record and [1] an empty list, not
        // nullopt.
        if (element.is_object())
            list.append(Record::fromJson(element));
    }
    return list;
}

template <typename Record>
nlohmann::ordered_json writeList(const QList<Record> &list)
{
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const Record &r : list)
        a.push_back(r.toJson());
    return a;
}

} // namespace

std::optional<SubscriptionDocument> SubscriptionDocument::fromJson(const nlohmann::ordered_json &value)
{
    if (!value.is_object())
        return std::nullopt;
    SubscriptionDocument d;
    d.dyname = record_json::text(value, "dyname");
    d.dyzuozhe = record_json::text(value, "dyzuozhe");
    d.apiyuan = readList<ApiSource>(value, "apiyuan");
    d.zhanyuan = readList<WebSource>(value, "zhanyuan");
    return d;
}

std::optional<SubscriptionDocument> SubscriptionDocument::parse(const QString &text)
{
    // The false argument turns exceptions off, so malformed text comes back as a discarded value
    // that must be tested before use.
    const auto value = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return fromJson(value);
}

nlohmann::ordered_json SubscriptionDocument::toJson() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    record_json::putText(o, "dyname", dyname);
    record_json::putText(o, "dyzuozhe", dyzuozhe);
    // Tests for presence, not content: an empty list is still written, as [].
    if (apiyuan)
        o["apiyuan"] = writeList(*apiyuan);
    if (zhanyuan)
        o["zhanyuan"] = writeList(*zhanyuan);
    return o;
}

} // namespace yj
