#pragma once

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace yj {

// A list of JSON objects for a ListView or GridView. Each row gives its
// object as the role `item` (a QVariantMap) and its position as `index`.
// Appending inserts rows, so a view keeps its scroll position; replacing
// resets the model.
class JsonListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using Json = nlohmann::ordered_json;
    // Replaced lists of at least this many rows are freed on a worker.
    static constexpr std::size_t OffThreadFreeRows = 1000;
    enum Roles { ItemRole = Qt::UserRole + 1 };

    explicit JsonListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const std::vector<Json> &rows() const { return m_rows; }
    Q_INVOKABLE QVariantMap get(int row) const;

    void replace(std::vector<Json> rows);
    // The rows are moved in, not copied: a page built on a worker lands in
    // one step.
    void append(std::vector<Json> rows);
    void clear() { replace({}); }

signals:
    void countChanged();

private:
    std::vector<Json> m_rows;
};

} // namespace yj
