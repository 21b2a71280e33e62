/*
 * Groups search hits by exact title, using a hash from title to position beside the vector of
 * groups, so groups keep the order of first appearance. The full form builds a line for each hit;
 * the summary form only counts them and can grow hit by hit or by a whole set. Both take image and
 * remark from the first hit of a title. Titles come from searchHitTitle() throughout, so the forms
 * agree on which hits belong together.
 */
#include "catalogue/search/SearchGrouping.h"

#include "catalogue/search/SearchJson.h"

#include <QHash>

namespace yj {

using search_json::Json;
using search_json::member;

namespace {

// The member without a copy; null when absent.
const Json *find(const Json &object, const char *key)
{
    // The pointer returned leads into `object`, so it must not outlive that value or a change to
    // it.
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

Json memberOrNull(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    return value ? *value : Json(nullptr);
}

} // namespace

QString searchHitTitle(const Json &hit)
{
    const Json *name = find(hit, "name");
    // Only a missing or null name falls back; an empty string stays a title of its own, and the
    // number 12 groups with the text "12".
    if (!name || name->is_null())
        return QStringLiteral("未知");
    return search_json::asText(*name);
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
            // The size before the push is the new group's position. Positions stay valid when the
            // vector reallocates, as pointers would not.
            it = index.insert(title, groups.size());
            groups.push_back({title, member(hit, "imgurl"), member(hit, "wanjie"), {}});
        }
        groups[*it].lines.push_back(searchLineOf(hit));
    }
    return groups;
}

size_t SearchTitleGroups::add(const Json &hit)
{
    const QString title = searchHitTitle(hit);
    auto it = m_index.constFind(title);
    if (it == m_index.constEnd()) {
        it = m_index.insert(title, m_groups.size());
        m_groups.push_back({title, memberOrNull(hit, "imgurl"), memberOrNull(hit, "wanjie"), 0});
    }
    ++m_groups[*it].lineCount;
    return *it;
}

std::optional<size_t> SearchTitleGroups::indexOf(const QString &title) const
{
    const auto it = m_index.constFind(title);
    return it == m_index.constEnd() ? std::nullopt : std::optional<size_t>(*it);
}

void SearchTitleGroups::append(SearchTitleGroups &&later)
{
    m_groups.reserve(m_groups.size() + later.m_groups.size());
    for (SearchTitleSummary &group : later.m_groups) {
        // Positions are renumbered for this vector: with 5 groups here, the first of `later` gets
        // 5. A title already present would have its index entry replaced, and its old group would
        // no longer be found.
        m_index.insert(group.name, m_groups.size());
        m_groups.push_back(std::move(group));
    }
    later.clear();
}

void SearchTitleGroups::clear()
{
    m_groups.clear();
    m_index.clear();
}

std::vector<SearchTitleSummary> summariseSearchHits(const std::vector<Json> &hits)
{
    SearchTitleGroups groups;
    for (const Json &hit : hits)
        groups.add(hit);
    return groups.groups();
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
