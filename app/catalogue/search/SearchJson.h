#pragma once

#include "frame/core/JsonVariant.h"

#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>

#include <optional>

namespace yj::search_json {

using Json = nlohmann::ordered_json;

// The member, or null when the object lacks it (or is no object).
Json member(const Json &object, const char *key);
// A value as text: strings as they are, integers in decimal, other scalars as
// their JSON text, null as "".
QString asText(const Json &value);
// The member's text when it is a string; nullopt otherwise.
std::optional<QString> stringMember(const Json &object, const char *key);
Json fromQString(const QString &text);
// The value for QML: objects as QVariantMap, arrays as QVariantList.
using yj::toVariant;
// Decodes text as JSON; nullopt when it is not JSON.
std::optional<Json> parse(const QString &text);

} // namespace yj::search_json
