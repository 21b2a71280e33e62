/*
 * Reads and writes single keys of a JSON object. The readers answer a missing key or a non-object
 * with a null QString or nullopt, and putText turns a null QString back into null.
 */
#include "sources/records/RecordJson.h"

namespace yj::record_json {

QString text(const nlohmann::ordered_json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string()) {
        const std::string &s = it->get_ref<const std::string &>();
        if (s.empty())
            return QStringLiteral(""); // empty text stays distinct from null
        return QString::fromStdString(s);
    }
    // The number 5 becomes "5" and true becomes "true".
    return QString::fromStdString(it->dump());
}

void putText(nlohmann::ordered_json &object, const char *key, const QString &value)
{
    if (value.isNull())
        object[key] = nullptr;
    else
        object[key] = value.toStdString();
}

std::optional<qint64> integer(const nlohmann::ordered_json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    // The parser stores non-negative integers as unsigned, so the range is tested before the cast:
    // 9223372036854775808, one above the qint64 maximum, gives nullopt.
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    return it->get<std::int64_t>();
}

} // namespace yj::record_json
