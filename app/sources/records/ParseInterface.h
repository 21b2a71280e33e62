#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <array>

namespace yj {

// A parse interface: a row of `jiexisetting` (from the parse configuration)
// or `bendijiexi` (added by the user).
struct ParseInterface {
    static constexpr std::array<const char *, 3> Columns = {"bianma", "zhuurl", "beiurl"};

    QString bianma; // the playback line's name it serves (exact match)
    QString zhuurl; // main parse address; the episode address is appended
    QString beiurl; // backup parse address, used after the main one

    static ParseInterface fromJson(const nlohmann::ordered_json &object);
    nlohmann::ordered_json toJson() const; // the three columns in order

    // An address containing "web=" is a page sniffer: never requested for
    // playback or downloads.
    static bool isWebSniffer(const QString &address) { return address.contains(QLatin1String("web=")); }

    bool operator==(const ParseInterface &) const = default;
};

} // namespace yj
