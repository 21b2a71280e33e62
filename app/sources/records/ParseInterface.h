#pragma once

#include "sources/records/RecordJson.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <array>

namespace yj {

// A parse interface: a row of `jiexisetting` (from the parse configuration)
// or `bendijiexi` (added by the user).
struct ParseInterface {
    QString bianma; // the playback line's name it serves (exact match)
    QString zhuurl; // main parse address; the episode address is appended
    QString beiurl; // backup parse address, used after the main one

    // The columns of `jiexisetting` and `bendijiexi`, in order.
    static constexpr record_json::TextFields<ParseInterface, 3> Fields = {{
        {"bianma", &ParseInterface::bianma},
        {"zhuurl", &ParseInterface::zhuurl},
        {"beiurl", &ParseInterface::beiurl},
    }};
    static constexpr auto Columns = record_json::keysOf(Fields);

    static ParseInterface fromJson(const nlohmann::ordered_json &object);
    nlohmann::ordered_json toJson() const; // the three columns in order

    // An address containing "web=" is a page sniffer: never requested for
    // playback or downloads.
    static bool isWebSniffer(const QString &address) { return address.contains(QLatin1String("web=")); }

    bool operator==(const ParseInterface &) const = default;
};

} // namespace yj
