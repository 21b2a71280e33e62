#pragma once

#include <QHash>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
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

// The same groups as the result list shows them: the lines only counted, so
// ten thousand hits are grouped without making a line for each.
struct SearchTitleSummary {
    QString name;
    nlohmann::ordered_json imgurl;
    nlohmann::ordered_json wanjie;
    int lineCount = 0;
};
std::vector<SearchTitleSummary> summariseSearchHits(const std::vector<nlohmann::ordered_json> &hits);

// The summary built hit by hit, for a list that grows at its end.
class SearchTitleGroups {
public:
    // Returns the index of the hit's group (a new one at the end when its
    // title is new).
    size_t add(const nlohmann::ordered_json &hit);
    const std::vector<SearchTitleSummary> &groups() const { return m_groups; }
    // The group of that title, if there is one.
    std::optional<size_t> indexOf(const QString &title) const;
    // One more line for the group at `index`.
    void countLine(size_t index) { ++m_groups[index].lineCount; }
    // The groups of `later`, none of whose titles is here yet, after these.
    void append(SearchTitleGroups &&later);
    void clear();

private:
    std::vector<SearchTitleSummary> m_groups;
    QHash<QString, size_t> m_index;
};

// The lines of one title, in result order.
std::vector<SearchLine> searchLinesFor(const std::vector<nlohmann::ordered_json> &hits, const QString &title);

} // namespace yj
