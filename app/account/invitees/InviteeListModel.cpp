/*
 * Turns the service's items into display rows and hands them to a view. rowFromJson() settles the
 * fallbacks once, so data() only returns finished texts. setRows() matches old and new rows by
 * position, which lets a view keep its delegates for rows that did not change.
 */
#include "account/invitees/InviteeListModel.h"

#include "account/service/AccountRequests.h"

namespace yj {

InviteeListModel::Row InviteeListModel::rowFromJson(const nlohmann::ordered_json &item)
{
    Row row;
    // A null name counts as missing and gets the fallback title, with "?" as its initial.
    const bool hasName = item.is_object() && item.contains("username") && !item["username"].is_null();
    row.title = hasName ? memberText(item, "username", QString()) : QStringLiteral("未知用户");
    const QString name = hasName ? row.title : QString();
    // A character outside the basic plane, such as an emoji, takes two UTF-16 units, and cutting
    // after one would leave half of it. "anna" gives "A".
    row.initial = name.isEmpty() ? QStringLiteral("?") : name.left(name.at(0).isHighSurrogate() ? 2 : 1).toUpper();
    row.points = memberText(item, "jifen");
    row.invitees = memberText(item, "rentou");
    return row;
}

QVariant InviteeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case TitleRole: return row.title;
    case InitialRole: return row.initial;
    case PointsRole: return row.points;
    case InviteesRole: return row.invitees;
    default: return {};
    }
}

QHash<int, QByteArray> InviteeListModel::roleNames() const
{
    return {{TitleRole, "title"}, {InitialRole, "initial"}, {PointsRole, "points"}, {InviteesRole, "invitees"}};
}

void InviteeListModel::setRows(std::vector<Row> rows)
{
    const int oldCount = int(m_rows.size());
    const int newCount = int(rows.size());
    const int common = std::min(oldCount, newCount);
    // Going from 5 rows to 3 removes rows 3 and 4, then compares 0 to 2.
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        m_rows.resize(size_t(newCount));
        endRemoveRows();
    }
    for (int i = 0; i < common; ++i) {
        if (m_rows[size_t(i)] == rows[size_t(i)])
            continue;
        m_rows[size_t(i)] = rows[size_t(i)];
        emit dataChanged(index(i), index(i));
    }
    if (newCount > oldCount) {
        // Going from 3 rows to 5 announces rows 3 and 4 before they are appended, as the model
        // protocol requires.
        beginInsertRows({}, oldCount, newCount - 1);
        for (int i = oldCount; i < newCount; ++i)
            m_rows.push_back(std::move(rows[size_t(i)]));
        endInsertRows();
    }
    if (newCount != oldCount)
        emit countChanged();
}

} // namespace yj
