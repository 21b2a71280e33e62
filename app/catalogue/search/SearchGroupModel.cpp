/*
 * Turns the growing hit list of a search into list rows, one per title. sync() compares the list
 * with what m_epoch and m_groupedHits remember, then either regroups everything or takes only the
 * hits past those already counted. Such hits raise the line count of rows already shown, or gather
 * in a separate set that is appended as new rows. data() and snapshot() read the resulting groups.
 */
#include "catalogue/search/SearchGroupModel.h"

#include "catalogue/search/SearchJson.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace yj {

int SearchGroupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_groups.groups().size());
}

QVariant SearchGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SearchTitleSummary &group = m_groups.groups()[size_t(index.row())];
    switch (role) {
    case NameRole: return group.name;
    case ImgurlRole: return search_json::asText(group.imgurl);
    // The remark as the answer holds it, a blank one too; only a missing one
    // reads "暂无简介".
    case WanjieRole: return group.wanjie.is_null() ? QStringLiteral("暂无简介") : search_json::asText(group.wanjie);
    case LineCountRole: return group.lineCount;
    }
    return {};
}

QHash<int, QByteArray> SearchGroupModel::roleNames() const
{
    return {{NameRole, "name"}, {ImgurlRole, "imgurl"}, {WanjieRole, "wanjie"}, {LineCountRole, "lineCount"}};
}

void SearchGroupModel::sync(const std::vector<nlohmann::ordered_json> &hits, quint64 epoch)
{
    // A list of the same epoch that has not shrunk is taken as the old one with hits added at its
    // end, so an equal length means there is nothing to do.
    if (epoch != m_epoch || hits.size() < m_groupedHits) {
        const bool hadRows = rowCount() > 0;
        beginResetModel();
        m_groups = SearchTitleGroups(); // the old groups' storage goes with them
        m_groupedHits = 0;
        m_epoch = epoch;
        endResetModel();
        if (hadRows)
            emit countChanged();
    }
    if (m_groupedHits == hits.size())
        return;
    // Hits of titles already shown count a line more; the others form new
    // groups, which the view hears of before they are added.
    SearchTitleGroups fresh;
    std::optional<std::pair<size_t, size_t>> joined; // first and last row changed
    for (size_t i = m_groupedHits; i < hits.size(); ++i) {
        const QString title = searchHitTitle(hits[i]);
        if (const auto row = m_groups.indexOf(title)) {
            m_groups.countLine(*row);
            // One span covers the changed rows: hits joining row 4 and then row 1 give (1, 4), and
            // rows 2 and 3 are announced too, changed or not.
            joined = joined ? std::pair(std::min(joined->first, *row), std::max(joined->second, *row))
                            : std::pair(*row, *row);
        } else {
            // Two new hits of one unseen title become a single row with a lineCount of 2, since
            // `fresh` groups its own hits.
            fresh.add(hits[i]);
        }
    }
    m_groupedHits = hits.size();
    if (joined)
        emit dataChanged(index(int(joined->first)), index(int(joined->second)), {LineCountRole});
    if (!fresh.groups().empty()) {
        const int first = rowCount();
        // The range is inclusive and rowCount() reads m_groups, so it is worked out before the
        // append: 5 rows and 2 new groups give rows 5 to 6.
        beginInsertRows({}, first, first + int(fresh.groups().size()) - 1);
        m_groups.append(std::move(fresh));
        endInsertRows();
        emit countChanged();
    }
}

QVariantList SearchGroupModel::snapshot() const
{
    QVariantList out;
    const int rows = rowCount();
    out.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QVariantMap item;
        const QModelIndex at = index(row);
        item.insert(QStringLiteral("name"), data(at, NameRole));
        item.insert(QStringLiteral("imgurl"), data(at, ImgurlRole));
        item.insert(QStringLiteral("wanjie"), data(at, WanjieRole));
        item.insert(QStringLiteral("lineCount"), data(at, LineCountRole));
        out << item;
    }
    return out;
}

} // namespace yj
