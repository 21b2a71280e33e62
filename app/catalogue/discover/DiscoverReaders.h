#pragma once

// The readers of the discover tab: how a query joins a source's address, and
// how a video-CMS answer (JSON or RSS-like XML) gives categories and videos.

#include <QString>
#include <nlohmann/json.hpp>

#include <vector>

namespace yj::discover {

using Json = nlohmann::ordered_json;

// Appends a query: directly after a trailing "?", after "&" when the address
// holds a "?" elsewhere, else after "?". Nothing is encoded.
QString joinQuery(const QString &url, const QString &query);

// True for a category whose `pid` is the number 0 (a text "0" is not).
bool isTopLevel(const Json &category);
// A value as the chips compare it: texts as they are, numbers in decimal.
QString idText(const Json &value);

// Categories {id, name, pid} of an "ac=list" answer; "<rss" anywhere selects
// the XML reader. A failure keeps what was read before it.
std::vector<Json> readCategories(const QString &answer);
std::vector<Json> parseDiscoverCategoriesXml(const QString &answer);
// The four built-in categories used when an answer gives none.
std::vector<Json> defaultCategories();

// Videos {vod_id, vod_name, vod_pic, vod_remarks, vod_score, vod_year} of an
// "ac=detail" page.
std::vector<Json> readVideos(const QString &answer);
std::vector<Json> parseDiscoverVideosXml(const QString &answer);

// The first text between `open` and `close` within [from, to) of `text`
// that holds no line break; found by scanning, never by backtracking.
// Null QString when there is none.
QString innerText(const QString &text, qsizetype from, qsizetype to, const QString &open, const QString &close);

} // namespace yj::discover
