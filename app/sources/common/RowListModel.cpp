/*
 * Serves a list of maps to a view, with the roles numbered from Qt::UserRole + 1 in the order
 * given to the constructor. roleNames() and data() must keep to the same offset.
 */
#include "sources/common/RowListModel.h"

namespace yj {

RowListModel::RowListModel(QByteArrayList roles, QObject *parent) : QAbstractListModel(parent), m_roles(std::move(roles)) {}

int RowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    // Undoes the numbering of roleNames(): Qt::UserRole + 2 gives 1, the second role.
    // Qt::DisplayRole gives a negative number and so an empty value.
    const int key = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= m_rows.size() || key < 0 || key >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(QString::fromLatin1(m_roles.at(key)));
}

QHash<int, QByteArray> RowListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles.at(i));
    return names;
}

void RowListModel::setRows(const QList<QVariantMap> &rows)
{
    // The ranges announced to the view are inclusive, so three rows are 0 to 2, and an empty list
    // has no valid range and must skip the calls. Replacing a filled list with another emits
    // countChanged twice, the first time with a count of 0.
    if (!m_rows.isEmpty()) {
        beginRemoveRows({}, 0, static_cast<int>(m_rows.size()) - 1);
        m_rows.clear();
        endRemoveRows();
        emit countChanged();
    }
    if (rows.isEmpty())
        return;
    beginInsertRows({}, 0, static_cast<int>(rows.size()) - 1);
    m_rows = rows;
    endInsertRows();
    emit countChanged();
}

} // namespace yj
