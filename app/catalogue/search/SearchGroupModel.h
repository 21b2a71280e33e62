#pragma once

#include "catalogue/search/SearchGrouping.h"

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace yj {

// The search results grouped by title, one row per title, for the result
// list: the view makes cards for the rows in sight only, and a run's new hits
// reach it as inserted and changed rows, not as a new list each time.
// Roles: name, imgurl, wanjie ("暂无简介" for a missing remark) and lineCount.
class SearchGroupModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by VideoSearchController")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, ImgurlRole, WanjieRole, LineCountRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows up to the result list. Hits appended since the last
    // call join their groups (rows changed) or start new ones (rows
    // inserted); a list that changed otherwise (`epoch` differs, or it is
    // shorter) is grouped anew.
    void sync(const std::vector<nlohmann::ordered_json> &hits, quint64 epoch);
    // Every row as a map {name, imgurl, wanjie, lineCount}.
    QVariantList snapshot() const;

signals:
    void countChanged();

private:
    SearchTitleGroups m_groups;
    size_t m_groupedHits = 0;
    quint64 m_epoch = ~quint64(0);
};

} // namespace yj
