#pragma once

#include <QString>

#include <optional>

namespace yj {

// The search and detail address prefixes derived from a typed API address.
struct ApiAddresses {
    QString searchurl;
    QString detailurl;
    bool operator==(const ApiAddresses &) const = default;
};

// The address is tested, exactly as typed, against four rules in order:
// ends with "v1.vod", ends with "provide/vod", contains "xgapp.php/v", ends
// with "api.php/app". The last rule that holds sets the prefixes; nullopt
// when none holds.
std::optional<ApiAddresses> deriveApiAddresses(const QString &address);

} // namespace yj
