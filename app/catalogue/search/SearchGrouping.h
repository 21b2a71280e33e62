#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <vector>

namespace yj {

// One source offering a title: the keys the watch page needs, in order
// xianlu, detailurl, detailua, searchUrl, detaillist, detailxl, detailjs,
// detailjsurl (the last five null for API sources).
using SearchLine = nlohmann::ordered_json;

// The hits of one title.
struct SearchResultGroup {
    QString name;                 // the hit's title, or "未知"
    nlohmann::ordered_json imgurl; // of the first hit of the title
    nlohmann::ordered_json wanjie; // of the first hit of the title
    std::vector<SearchLine> lines; // one per hit, in result order
};

// A hit's title as the page groups it: its `name` as text, "未知" when absent.
QString searchHitTitle(const nlohmann::ordered_json &hit);
SearchLine searchLineOf(const nlohmann::ordered_json &hit);

// Groups hits by exact title, in the order titles first appear.
std::vector<SearchResultGroup> groupSearchHits(const std::vector<nlohmann::ordered_json> &hits);

// The lines of one title, in result order.
std::vector<SearchLine> searchLinesFor(const std::vector<nlohmann::ordered_json> &hits, const QString &title);

} // namespace yj
