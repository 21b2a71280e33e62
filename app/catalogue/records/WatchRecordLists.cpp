#include "catalogue/records/WatchRecordLists.h"

#include "catalogue/home/HomeBannerController.h"
#include "platform/controllers/ControllerRegistry.h"

namespace yj {

namespace {

const bool declared = ControllerRegistry::declare<WatchHistoryController>()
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
    return refillRecordList(this, &WatchRecordListController::setRecords, m_table, m_listing);
}

void WatchRecordListController::setRecords(QList<WatchRecord> records)
{
    m_records = std::move(records);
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
    const WatchHistoryStore post;
    std::optional<QString> error;
    if (!co_await post.deleteAllWatchRecords())
        error = QStringLiteral("数据库未打开");
    for (std::size_t i = 0; !error && i < rows.size(); ++i) {
        QString dbError;
        if (!rows[i].is_object())
            error = QStringLiteral("第 %1 条记录不是对象").arg(i + 1);
        else if (!co_await post.insertObject(rows[i], &dbError))
            error = QStringLiteral("第 %1 条记录写入失败：%2").arg(i + 1).arg(dbError);
    }
    refreshWatchHistoryLists();
    co_return error;
}

} // namespace yj
