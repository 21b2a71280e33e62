/*
 * Presents the sources as rows that pair a record with a tick. Loading a list resets the whole
 * model and starts it unticked, while single changes notify just the row and role concerned. It
 * neither stores anything nor tells the page about changed counts; the owner does both after
 * calling it.
 */
#include "novels/sources/SourceListModel.h"

namespace yj::novels {

int SourceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SourceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        // -1 stands for a source that has no id.
        return r.source.id ? QVariant(*r.source.id) : QVariant(-1);
    case NameRole:
        return r.source.bookSourceName;
    case GroupRole:
        return r.source.bookSourceGroup.value_or(QString());
    case UrlRole:
        return r.source.bookSourceUrl;
    case EnabledRole:
        return r.source.enabled;
    case SelectedRole:
        return r.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> SourceListModel::roleNames() const
{
    return {{IdRole, "sourceId"}, {NameRole, "name"},        {GroupRole, "group"},
            {UrlRole, "url"},     {EnabledRole, "sourceEnabled"}, {SelectedRole, "selected"}};
}

void SourceListModel::replace(QList<BookSourceBean> sources)
{
    // A reset makes views read all rows anew, so no per-row notices are needed for the new list.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(sources.size());
    for (BookSourceBean &s : sources)
        m_rows.append(Row{std::move(s), false});
    endResetModel();
}

bool SourceListModel::setSelected(int row, bool selected)
{
    // False covers both a bad row and an unchanged tick, so the caller can skip its own notice.
    if (row < 0 || row >= m_rows.size() || m_rows[row].selected == selected)
        return false;
    m_rows[row].selected = selected;
    emit dataChanged(index(row), index(row), {SelectedRole});
    return true;
}

void SourceListModel::setEnabled(int row, bool enabled)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].source.enabled = enabled;
    emit dataChanged(index(row), index(row), {EnabledRole});
}

int SourceListModel::selectedCount() const
{
    int n = 0;
    for (const Row &r : m_rows)
        n += r.selected ? 1 : 0;
    return n;
}

QList<qint64> SourceListModel::selectedIds() const
{
    QList<qint64> ids;
    // Ticked sources without an id are left out, so the list can be shorter than selectedCount().
    for (const Row &r : m_rows)
        if (r.selected && r.source.id)
            ids.append(*r.source.id);
    return ids;
}

} // namespace yj::novels
