#include "catalogue/search/SearchGrouping.h"

#include "catalogue/search/SearchJson.h"

#include <QHash>

namespace yj {

using search_json::Json;
using search_json::member;

QString searchHitTitle(const Json &hit)
{
    const Json name = member(hit, "name");
    if (name.is_null())
        return QStringLiteral("未知");
    return search_json::asText(name);
}

SearchLine searchLineOf(const Json &hit)
{
    SearchLine line = Json::object();
    for (const char *key : {"xianlu", "detailurl", "detailua", "searchUrl", "detaillist", "detailxl", "detailjs",
                            "detailjsurl"})
        line[key] = member(hit, key);
    return line;
}

std::vector<SearchResultGroup> groupSearchHits(const std::vector<Json> &hits)
{
    std::vector<SearchResultGroup> groups;
    QHash<QString, size_t> index;
    for (const Json &hit : hits) {
        const QString title = searchHitTitle(hit);
        auto it = index.constFind(title);
        if (it == index.constEnd()) {
            it = index.insert(title, groups.size());
            groups.push_back({title, member(hit, "imgurl"), member(hit, "wanjie"), {}});
        }
        groups[*it].lines.push_back(searchLineOf(hit));
    }
    return groups;
}

std::vector<SearchLine> searchLinesFor(const std::vector<Json> &hits, const QString &title)
{
    std::vector<SearchLine> lines;
    for (const Json &hit : hits) {
        if (searchHitTitle(hit) == title)
            lines.push_back(searchLineOf(hit));
    }
    return lines;
}

} // namespace yj
