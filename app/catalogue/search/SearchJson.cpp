/*
 * Small helpers that read members and text from JSON values, where a missing member or undecodable
 * text gives null or nullopt instead of an exception.
 */
#include "catalogue/search/SearchJson.h"

namespace yj::search_json {

Json member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? Json(nullptr) : *it;
}

QString asText(const Json &value)
{
    if (value.is_null())
        return QStringLiteral("");
    // dump() would add quotes and escapes to a string, so strings are taken out directly.
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    return QString::fromStdString(value.dump());
}

std::optional<QString> stringMember(const Json &object, const char *key)
{
    const Json value = member(object, key);
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get_ref<const std::string &>());
}

Json fromQString(const QString &text)
{
    return text.toStdString();
}

std::optional<Json> parse(const QString &text)
{
    // The false turns parse exceptions off, so bad input comes back as a discarded value; the text
    // "null" is valid and gives a JSON null.
    Json value = Json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

} // namespace yj::search_json
