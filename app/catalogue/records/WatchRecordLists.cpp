#include "catalogue/records/WatchRecordLists.h"

#include "catalogue/home/HomeBannerController.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoTableAccess.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/threads/FreeOffThread.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>

namespace yj {

namespace {

const bool declaredWatchHistoryController = ControllerRegistry::declare<WatchHistoryController>()
    && ControllerRegistry::declare<FavouritesController>();

} // namespace

WatchRecordListController::WatchRecordListController(WatchRecordTable table, WatchRecordListing listing,
                                                     QObject *parent)
    : Controller(parent), m_table(table), m_listing(listing)
{
}

QCoro::Task<void> WatchRecordListController::start()
{
    co_await reloadRecords();
}

QCoro::Task<void> WatchRecordListController::reloadRecords()
{
    // Each record keeps its stored row beside it: the export and the merge
    // use the values as stored, not as the record reads them.
    QPointer<WatchRecordListController> self(this);
    // The list is rebuilt: a row still leaving goes with it, so its
    // deletion must not wait any longer (and comes before the read).
    m_removals.runAll();
    if (!self || self->isClosed())
        co_return;
    const quint64 reload = ++m_reloads;
    setRecords({}, {});
    const QLatin1StringView table = m_table.table();
    const WatchRecordListing listing = m_listing;
    std::optional<ListedRows> listed;
    if (watchRecordWorkQueued() == 0 && watchRecordRowCount(table) < OffThreadListRows) {
        listed = listStoredRows(table, listing);
    } else {
        // A long table is read and listed on the database thread, and so is
        // any table while a save waits there (the read comes after it); a
        // newer reload (or a close) meanwhile drops this one's answer.
        auto read = [table, listing] { return listStoredRows(table, listing); };
        QCoro::Task<std::optional<ListedRows>> reading = videoDatabaseOffThread(std::move(read));
        listed = co_await std::move(reading);
    }
    if (!self || self->isClosed() || !listed || reload != m_reloads)
        co_return;
    setRecords(std::move(listed->records), std::move(listed->rows));
}

std::optional<WatchRecordListController::ListedRows>
WatchRecordListController::listStoredRows(QLatin1StringView table, WatchRecordListing listing)
{
    auto rows = VideoTableAccess(table).loadAll();
    if (!rows)
        return std::nullopt;
    ListedRows out;
    out.records.reserve(qsizetype(rows->size()));
    out.rows.reserve(rows->size());
    QSet<QString> seen;
    const bool onePerName = listing == WatchRecordListing::NewestFirstOnePerName;
    for (auto it = rows->rbegin(); it != rows->rend(); ++it) {
        WatchRecord record = watchRecordFromJson(*it);
        if (onePerName) {
            if (seen.contains(record.name))
                continue;
            seen.insert(record.name);
        }
        out.records.push_back(std::move(record));
        out.rows.push_back(std::move(*it));
    }
    return out;
}

QVariantMap WatchRecordListController::kanArgs(int row) const
{
    if (row < 0 || row >= m_records.size())
        return {};
    QVariantMap out;
    const nlohmann::ordered_json args = kanArgsFromRecord(m_records[row]);
    for (auto it = args.begin(); it != args.end(); ++it)
        out.insert(QString::fromStdString(it.key()),
                   it->is_string() ? QVariant(QString::fromStdString(it->get<std::string>()))
                                   : QVariant::fromValue<qlonglong>(it->is_number_integer() ? it->get<long long>() : 0));
    return out;
}

void WatchRecordListController::setRecords(QList<WatchRecord> records, std::vector<nlohmann::ordered_json> rows)
{
    std::swap(m_records, records);
    std::shared_ptr<const std::vector<nlohmann::ordered_json>> oldRows
        = std::exchange(m_rows, std::make_shared<const std::vector<nlohmann::ordered_json>>(std::move(rows)));
    if (records.size() >= OffThreadListRows) { // freeing thousands of rows takes longer than a frame
        freeOffThread(std::make_pair(std::move(records), std::move(oldRows)));
    }
    emit recordsChanged();
}

WatchHistoryController::WatchHistoryController(QObject *parent)
    : WatchRecordListController(WatchHistoryStore(), WatchRecordListing::NewestFirstOnePerName, parent)
{
}

FavouritesController::FavouritesController(QObject *parent)
    : WatchRecordListController(FavouritesStore(), WatchRecordListing::NewestFirst, parent)
{
}

void refreshWatchHistoryLists()
{
    // A controller registered here starts as usual (its start loads its list);
    // registering keeps an instance that is already there.
    auto &registry = ControllerRegistry::instance();
    QPointer<WatchHistoryController> history = registry.findOrCreate<WatchHistoryController>();
    QPointer<HomeBannerController> home = registry.findOrCreate<HomeBannerController>();
    if (history)
        history->reloadWatchHistory();
    if (home)
        home->reloadRecentHistory();
}

QCoro::Task<bool> saveWatchRecordRow(WatchRecord record, WatchRecordTable::Place place)
{
    const bool saved = co_await WatchHistoryStore().replaceByName(record, place);
    if (saved)
        refreshWatchHistoryLists();
    co_return saved;
}

QCoro::Task<bool> saveFavouriteRow(WatchRecord record)
{
    co_return co_await FavouritesStore().replaceByName(record);
}

QCoro::Task<bool> deleteWatchRecordRows(QString name)
{
    const bool deleted = co_await WatchHistoryStore().deleteWatchRecordsByName(name);
    refreshWatchHistoryLists();
    co_return deleted;
}

QCoro::Task<bool> clearWatchRecordRows()
{
    const bool cleared = co_await WatchHistoryStore().deleteAllWatchRecords();
    refreshWatchHistoryLists();
    co_return cleared;
}

QCoro::Task<std::optional<QString>> rewriteWatchRecordRows(std::vector<nlohmann::ordered_json> rows)
{
    std::optional<QString> error = writeWatchRecordRows(rows);
    refreshWatchHistoryLists();
    co_return error;
}

std::optional<QString> writeWatchRecordRows(const std::vector<nlohmann::ordered_json> &rows)
{
    // Check everything before the first write: a bad row leaves the table as it was.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].is_object())
            return QStringLiteral("第 %1 条记录不是对象").arg(i + 1);
        for (const auto &[key, value] : rows[i].items())
            if (value.is_array() || value.is_object())
                return QStringLiteral("第 %1 条记录的 %2 不能保存列表或对象").arg(i + 1).arg(QString::fromStdString(key));
    }
    if (!VideoDatabase::isOpen())
        return QStringLiteral("数据库未打开");
    QSqlDatabase db = VideoDatabase::handle();
    if (!db.transaction())
        return db.lastError().text();
    const VideoTableAccess post(WatchHistoryStore().table());
    QString why;
    bool ok = post.deleteAll(&why);
    for (std::size_t i = 0; ok && i < rows.size(); ++i) {
        ok = post.insert(rows[i], &why).has_value();
        if (!ok)
            why = QStringLiteral("第 %1 条记录写入失败：%2").arg(i + 1).arg(why);
    }
    if (ok && db.commit())
        return std::nullopt;
    if (why.isEmpty())
        why = db.lastError().text();
    db.rollback();
    return why;
}

} // namespace yj
