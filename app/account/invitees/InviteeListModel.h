#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace yj {

// The rows of the invitees page as the service sent them: a title
// ("未知用户" without `username`), the avatar letter, and the two chips'
// values ("0" when missing). A new list updates the rows in place, inserting
// or removing only the difference.
class InviteeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by InviteesController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, InitialRole, PointsRole, InviteesRole };

    struct Row {
        QString title;
        QString initial;
        QString points;
        QString invitees;
        bool operator==(const Row &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    static Row rowFromJson(const nlohmann::ordered_json &item);

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const std::vector<Row> &rows() const { return m_rows; }

    void setRows(std::vector<Row> rows);

signals:
    void countChanged();

private:
    std::vector<Row> m_rows;
};

} // namespace yj
