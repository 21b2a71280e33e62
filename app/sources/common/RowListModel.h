#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace yj {

// A list of rows (maps with the same keys) for a ListView: each key is a role
// of the same name. setRows() removes the rows that are gone and inserts the
// new ones, so the view sees row removals and inserts, never a reset.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit RowListModel(QByteArrayList roles, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Empties the list first, then fills it with the new rows (the listeners
    // see the empty list in between).
    void setRows(const QList<QVariantMap> &rows);
    void clear() { setRows({}); }

    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    Q_INVOKABLE QVariantMap get(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QVariantMap(); }

signals:
    void countChanged();

private:
    QByteArrayList m_roles;
    QList<QVariantMap> m_rows;
};

} // namespace yj
