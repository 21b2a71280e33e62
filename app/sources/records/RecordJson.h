#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace yj::record_json {

// Reading and writing the text keys of the source records. A record keeps a
// missing or null key as a null QString and writes it back as null.

// The key's text: strings as they are, other scalars as their JSON text,
// null or absent as a null QString, arrays and objects as their JSON text.
QString text(const nlohmann::ordered_json &object, const char *key);

// Writes the text, or null for a null QString.
void putText(nlohmann::ordered_json &object, const char *key, const QString &value);

// An integer `paixu`, or nullopt when it is absent or not an integer.
std::optional<qint64> integer(const nlohmann::ordered_json &object, const char *key);

// The keys of the object that are not among the known ones, in their order.
template <typename Keys>
nlohmann::ordered_json otherKeys(const nlohmann::ordered_json &object, const Keys &known)
{
    nlohmann::ordered_json rest = nlohmann::ordered_json::object();
    if (!object.is_object())
        return rest;
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool isKnown = false;
        for (const char *k : known) {
            if (it.key() == k) {
                isKnown = true;
                break;
            }
        }
        if (!isKnown)
            rest[it.key()] = it.value();
    }
    return rest;
}

} // namespace yj::record_json
