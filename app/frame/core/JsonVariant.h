#pragma once

#include <QVariant>
#include <nlohmann/json.hpp>

namespace yj {

// A JSON value as the QVariant that QML reads: objects as QVariantMap, arrays
// as QVariantList, integers as 64-bit numbers, null as an invalid QVariant.
QVariant toVariant(const nlohmann::ordered_json &value);

} // namespace yj
