#pragma once

#include "catalogue/search/SearchReply.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <vector>

namespace yj {

// The four kinds of video API, told apart by a source's search address.
enum class ApiSearchKind {
    AppApi,      // "xgapp.php", "api.php/app/", or "php/v" outside "api.php"
    V1Vod,       // "v1.vod"
    SearchVideo, // "/api.php/provide/searchVideo"
    ProvideVod,  // anything else: the video-CMS "provide" API
};

ApiSearchKind classifyApiSearchUrl(const QString &searchurl);
const char *apiSearchKindName(ApiSearchKind kind);

// Turns one API source's reply into search hits ({name, imgurl, xianlu,
// wanjie, detailurl, detailua}, in this order). The reply must have the form
// its kind expects (text JSON, or a declared-JSON object for searchVideo);
// any fault in it gives no hits at all. A provide API may also answer with
// the CMS's XML (RSS) document.
std::vector<nlohmann::ordered_json> parseApiSearchReply(ApiSearchKind kind, const SearchReply &reply,
                                                        const nlohmann::ordered_json &row);

} // namespace yj
