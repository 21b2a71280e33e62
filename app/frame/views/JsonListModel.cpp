/*
 * Serves a flat vector of JSON objects to QML views, converting a row to a variant each time it is
 * asked for. Changes go through replace() or append(), which bracket the vector update with the
 * model's begin and end calls.
 */
#include "frame/views/JsonListModel.h"

#include "frame/core/JsonVariant.h"
#include "platform/threads/FreeOffThread.h"

namespace yj {

JsonListModel::JsonListModel(QObject *parent) : QAbstractListModel(parent) {}

int JsonListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant JsonListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || role != ItemRole)
        return {};
    return toVariant(m_rows[std::size_t(index.row())]);
}

QHash<int, QByteArray> JsonListModel::roleNames() const { return {{ItemRole, "item"}}; }

QVariantMap JsonListModel::get(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    return toVariant(m_rows[std::size_t(row)]).toMap();
}

void JsonListModel::replace(std::vector<Json> rows)
{
    beginResetModel();
    std::swap(m_rows, rows);
    endResetModel();
    // After the swap rows holds the old list; a shorter one is freed here on return.
    if (rows.size() >= OffThreadFreeRows)
        freeOffThread(std::move(rows)); // the old rows
    emit countChanged();
}

void JsonListModel::append(std::vector<Json> rows)
{
    // An empty insert would give a last row before the first.
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    // The last row is inclusive: 5 rows added to 20 span 20 to 24.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
    emit countChanged();
}

} // namespace yj
