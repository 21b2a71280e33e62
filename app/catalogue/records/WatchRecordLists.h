#pragma once

#include "catalogue/records/WatchRecord.h"
#include "catalogue/records/WatchRecordListing.h"
#include "catalogue/records/WatchRecordTable.h"
#include "platform/Controller.h"
#include "platform/controllers/PendingRemovals.h"

#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace yj {

// A controller whose observable `records` mirror one table of watch
// records. Its start loads the list.
class WatchRecordListController : public Controller {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantList records READ recordsVariant NOTIFY recordsChanged)
    Q_PROPERTY(int count READ count NOTIFY recordsChanged)

public:
    QCoro::Task<void> start() override;
    // A confirmed deletion whose row is still leaving runs now.
    void close() override { m_removals.runAll(); }

    // The row of a confirmed swipe delete has left the list: its deletion
    // runs now (see requestDelete of the two pages' controllers).
    Q_INVOKABLE void finishDelete(const QString &name) { m_removals.run(name); }
    // Holds the deletion of a confirmed swipe until its row has left.
    void holdRemoval(const QString &name, std::function<void()> removal) { m_removals.hold(name, std::move(removal)); }

    const QList<WatchRecord> &records() const { return m_records; }
    QVariantList recordsVariant() const { return toVariantList(m_records); }
    int count() const { return int(m_records.size()); }
    // The "/kan" arguments of the record on show at that row (8 or 13 keys).
    Q_INVOKABLE QVariantMap kanArgs(int row) const;
    // The stored row of each record, in the same order.
    const std::vector<nlohmann::ordered_json> &storedRows() const { return *m_rows; }
    // The same rows, shared: a worker may read them while the list moves on
    // (a reload puts a new list in place; these stay as they were).
    std::shared_ptr<const std::vector<nlohmann::ordered_json>> sharedStoredRows() const { return m_rows; }

signals:
    void recordsChanged();

protected:
    WatchRecordListController(WatchRecordTable table, WatchRecordListing listing, QObject *parent);
    // Empties the list, then refills it from the table.
    QCoro::Task<void> reloadRecords();

private:
    struct ListedRows {
        QList<WatchRecord> records;
        std::vector<nlohmann::ordered_json> rows;
    };
    // The table's rows as the list shows them, each with its stored row.
    static std::optional<ListedRows> listStoredRows(QLatin1StringView table, WatchRecordListing listing);
    void setRecords(QList<WatchRecord> records, std::vector<nlohmann::ordered_json> rows);

    quint64 m_reloads = 0;

    QList<WatchRecord> m_records;
    std::shared_ptr<const std::vector<nlohmann::ordered_json>> m_rows
        = std::make_shared<const std::vector<nlohmann::ordered_json>>();
    WatchRecordTable m_table;
    WatchRecordListing m_listing;
    PendingRemovals m_removals;
};

// The watch history as the pages show it: one record per name, the most
// recently inserted first.
class WatchHistoryController : public WatchRecordListController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool menuOpen READ menuOpen WRITE setMenuOpen NOTIFY menuOpenChanged)

public:
    explicit WatchHistoryController(QObject *parent = nullptr);
    QCoro::Task<void> reloadWatchHistory() { return reloadRecords(); }

    bool menuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool open);

    // The history page's actions. Each shows its own toasts and dialogs.
    Q_INVOKABLE void exportWatchRecords();
    Q_INVOKABLE void importWatchRecords();
    Q_INVOKABLE void clearWatchRecords();
    // The swipe: asks first and answers with deleteDecided; on "删除" the
    // row leaves the list and then calls finishDelete, which deletes every
    // row of the name.
    Q_INVOKABLE void requestDelete(const QString &name);

    // The two ways of an import; a bad element changes nothing.
    QCoro::Task<void> mergeWatchRecords(nlohmann::ordered_json imported);
    QCoro::Task<void> replaceWatchRecords(nlohmann::ordered_json imported);
    // The steps behind the buttons, awaitable for tests.
    QCoro::Task<void> runExport();
    QCoro::Task<void> runImport();
    // Runs on the worker that lets go of an import's list that was not
    // written (cancelled, or the page closed), before it does (tests hold it
    // there).
    static void setImportFreeHoldForTests(std::function<void()> hold);

signals:
    void menuOpenChanged();
    void deleteDecided(const QString &name, bool removed);

private:
    bool m_menuOpen = false;
};

// The favourites, the most recently inserted first.
class FavouritesController : public WatchRecordListController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")

public:
    explicit FavouritesController(QObject *parent = nullptr);
    QCoro::Task<void> reloadFavourites() { return reloadRecords(); }

    Q_INVOKABLE void clearFavourites();
    Q_INVOKABLE void requestDelete(const QString &name);

signals:
    void deleteDecided(const QString &name, bool removed);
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

// The history pages' changes of `post`, each followed by a refresh of the
// history lists. False when the table was not changed.
// Deletes every row of the name, also rows that are not on show.
QCoro::Task<bool> deleteWatchRecordRows(QString name);
QCoro::Task<bool> clearWatchRecordRows();
// Replaces the whole history by the rows (objects keyed by column name, in
// the order given, duplicates of a name included), in one transaction: every
// row is checked first (an object of values a column can hold, no list or
// object), and a row that cannot be written rolls everything back. Gives the
// error; the history is then as it was. The lists are refreshed either way.
QCoro::Task<std::optional<QString>> rewriteWatchRecordRows(std::vector<nlohmann::ordered_json> rows);
// The same without the refresh (benchmarks, callers that refresh themselves).
std::optional<QString> writeWatchRecordRows(const std::vector<nlohmann::ordered_json> &rows);

} // namespace yj
