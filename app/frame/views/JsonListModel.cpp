#include "frame/views/JsonListModel.h"

namespace yj {

namespace {
QVariant toVariant(const nlohmann::ordered_json &j)
{
    using json = nlohmann::ordered_json;
    switch (j.type()) {
    case json::value_t::object: {
        QVariantMap m;
        for (auto it = j.begin(); it != j.end(); ++it)
            m.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return m;
    }
    case json::value_t::array: {
        QVariantList l;
        for (const auto &e : j)
            l.append(toVariant(e));
        return l;
    }
    case json::value_t::string: return QString::fromStdString(j.get<std::string>());
    case json::value_t::boolean: return j.get<bool>();
    case json::value_t::number_integer: return QVariant::fromValue<qlonglong>(j.get<long long>());
    case json::value_t::number_unsigned: return QVariant::fromValue<qulonglong>(j.get<unsigned long long>());
    case json::value_t::number_float: return j.get<double>();
    default: return {};
    }
}
} // namespace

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
    m_rows = std::move(rows);
    endResetModel();
    emit countChanged();
}

void JsonListModel::append(const std::vector<Json> &rows)
{
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    endInsertRows();
    emit countChanged();
}

} // namespace yj
