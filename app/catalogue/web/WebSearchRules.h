#pragma once

#include "catalogue/search/SearchReply.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <vector>

namespace yj {

// How a web source is searched, chosen by its `websearchurl`.
enum class WebSearchWay { Html, Xml, Suggest };

WebSearchWay webSearchWay(const nlohmann::ordered_json &source);

// One request of a web search. `url` carries the keyword already encoded.
struct WebSearchRequest {
    bool post = false;
    QString url;
    QString userAgent;            // GET only; null for the POST form
    nlohmann::ordered_json body;  // POST only: {"wd": keyword}
};

// The request for a source and a keyword:
//  HTML: "{wd}" in the address -> GET with it replaced; an address ending
//        with "=" -> GET with the keyword appended; otherwise POST {wd}.
//  XML: GET with the keyword appended ("{wd}" stays as it is).
//  Suggestions: GET searchUrl + "/index.php/ajax/suggest?limit=50&mid=1&wd=" + keyword.
WebSearchRequest webSearchRequest(WebSearchWay way, const QString &keyword, const nlohmann::ordered_json &source);

// A search rule ready for the evaluator: "&&&" back to a double quote.
QString expandSearchRule(const nlohmann::ordered_json &source, const char *key);

// Hits of one source from its reply, by way. Any fault gives no hits.
std::vector<nlohmann::ordered_json> parseWebHtmlHits(const SearchReply &reply, const nlohmann::ordered_json &source);
std::vector<nlohmann::ordered_json> parseWebXmlHits(const SearchReply &reply, const nlohmann::ordered_json &source);
std::vector<nlohmann::ordered_json> parseSuggestHits(const SearchReply &reply, const nlohmann::ordered_json &source);

} // namespace yj
