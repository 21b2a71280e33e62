#pragma once

#include "catalogue/records/WatchRecord.h"
#include "catalogue/records/WatchRecordTable.h"
#include "platform/Controller.h"

#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The watch history as the pages show it: one record per name, the most
// recently inserted first. Its start loads the list.
class WatchHistoryController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QVariantList records READ recordsVariant NOTIFY recordsChanged)
    Q_PROPERTY(int count READ count NOTIFY recordsChanged)

public:
    using Controller::Controller;

    QCoro::Task<void> start() override;
    // Empties the list, then refills it from `post`.
    QCoro::Task<void> reloadWatchHistory();

    const QList<WatchRecord> &records() const { return m_records; }
    QVariantList recordsVariant() const;
    int count() const { return int(m_records.size()); }

signals:
    void recordsChanged();

private:
    void setRecords(QList<WatchRecord> records);
    QList<WatchRecord> m_records;
    WatchHistoryStore m_store;
};

// The favourites, the most recently inserted first. Its start loads the list.
class FavouritesController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QVariantList records READ recordsVariant NOTIFY recordsChanged)
    Q_PROPERTY(int count READ count NOTIFY recordsChanged)

public:
    using Controller::Controller;

    QCoro::Task<void> start() override;
    QCoro::Task<void> reloadFavourites();

    const QList<WatchRecord> &records() const { return m_records; }
    QVariantList recordsVariant() const;
    int count() const { return int(m_records.size()); }

signals:
    void recordsChanged();

private:
    void setRecords(QList<WatchRecord> records);
    QList<WatchRecord> m_records;
    FavouritesStore m_store;
};

// After the history changed: reloads the history list and the home tab's
// recent list, creating and registering either controller when it is not
// registered yet. Nothing waits for the reloads.
void refreshWatchHistoryLists();

// Saves the record as the only `post` row of its name (saves of one name run
// one after the other), then refreshes the history lists. The record is
// copied at the call: the caller may go away before the save ends.
QCoro::Task<bool> saveWatchRecordRow(WatchRecord record,
                                     WatchRecordTable::Place place = WatchRecordTable::Place::FromRecord);
// The same on `star`, without a refresh.
QCoro::Task<bool> saveFavouriteRow(WatchRecord record);

} // namespace yj
