#pragma once

#include "catalogue/records/WatchRecord.h"
#include "catalogue/records/WatchRecordTable.h"
#include "platform/Controller.h"

#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The home tab's banner controller. For now it keeps the recent history:
// every `post` row, the most recently inserted first, without merging rows of
// one name (the continue card shows the first). Its start loads the list.
class HomeBannerController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QVariantList recentHistory READ recentHistoryVariant NOTIFY recentHistoryChanged)

public:
    explicit HomeBannerController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;
    // Empties the list, then refills it from `post`.
    QCoro::Task<void> reloadRecentHistory();

    const QList<WatchRecord> &recentHistory() const { return m_recentHistory; }
    QVariantList recentHistoryVariant() const;

signals:
    void recentHistoryChanged();

private:
    void setRecentHistory(QList<WatchRecord> records);

    QList<WatchRecord> m_recentHistory;
    WatchHistoryStore m_store;
};

} // namespace yj
