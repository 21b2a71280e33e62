/*
 * Picks the search and detail prefixes by the form of the typed address. Both end with "=", so a
 * value can be appended directly.
 */
#include "sources/local/ApiAddressRules.h"

namespace yj {

std::optional<ApiAddresses> deriveApiAddresses(const QString &address)
{
    std::optional<ApiAddresses> result;
    if (address.endsWith(QLatin1String("v1.vod")))
        result = ApiAddresses{address + QStringLiteral("?wd="), address + QStringLiteral("/detail?vod_id=")};
    if (address.endsWith(QLatin1String("provide/vod")))
        result = ApiAddresses{address + QStringLiteral("?ac=detail&wd="), address + QStringLiteral("?ac=detail&ids=")};
    // This rule can overwrite an earlier one. An address ending in "xgapp.php/v1.vod" also meets
    // the "v1.vod" rule, but leaves with "/search?text=" and "/video_detail?id=". Returning early
    // from the first match would change that.
    if (address.contains(QLatin1String("xgapp.php/v")))
        result = ApiAddresses{address + QStringLiteral("/search?text="), address + QStringLiteral("/video_detail?id=")};
    if (address.endsWith(QLatin1String("api.php/app")))
        result = ApiAddresses{address + QStringLiteral("/search?text="), address + QStringLiteral("/video_detail?id=")};
    return result;
}

} // namespace yj
