#pragma once

#include "novels/records/BookSource.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace yj::novels {

// The manager's listed sources, each with its tick. Ticks live only here: a
// new list (every reload) carries none.
class SourceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the source manager")

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, GroupRole, UrlRole, EnabledRole, SelectedRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void replace(QList<BookSourceBean> sources);
    const BookSourceBean &at(int row) const { return m_rows.at(row).source; }
    int size() const { return int(m_rows.size()); }
    bool isSelected(int row) const { return m_rows.at(row).selected; }
    // Returns whether the tick changed.
    bool setSelected(int row, bool selected);
    void setEnabled(int row, bool enabled);
    // Sets every tick from the predicate; one change notice for the list.
    template <typename Pred>
    void selectWhere(Pred pred)
    {
        for (Row &r : m_rows)
            r.selected = pred(r.source, r.selected);
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {SelectedRole});
    }
    int selectedCount() const;
    QList<qint64> selectedIds() const;

private:
    struct Row {
        BookSourceBean source;
        bool selected = false;
    };
    QList<Row> m_rows;
};

} // namespace yj::novels
