#include "catalogue/records/WatchRecordLists.h"

#include "platform/controllers/ControllerRegistry.h"

#include <QMetaObject>
#include <QPointer>

namespace yj {

namespace {

const bool declared = ControllerRegistry::declare<WatchHistoryController>()
    && ControllerRegistry::declare<FavouritesController>();

QVariantList toVariantList(const QList<WatchRecord> &records)
{
    QVariantList out;
    out.reserve(records.size());
    for (const WatchRecord &r : records)
        out.push_back(toVariant(r));
    return out;
}

// The home tab's controller keeps the unfiltered recent list.
constexpr auto HomeBannerType = "HomeBannerController";
constexpr auto ReloadRecentHistory = "reloadRecentHistory";

} // namespace

QCoro::Task<void> WatchHistoryController::start()
{
    co_await reloadWatchHistory();
}

QCoro::Task<void> WatchHistoryController::reloadWatchHistory()
{
    QPointer<WatchHistoryController> self(this);
    setRecords({});
    const WatchHistoryStore store;
    auto rows = co_await store.loadWatchRecords();
    if (!self || !rows)
        co_return;
    self->setRecords(newestFirstOnePerName(std::move(*rows)));
}

QVariantList WatchHistoryController::recordsVariant() const { return toVariantList(m_records); }

void WatchHistoryController::setRecords(QList<WatchRecord> records)
{
    m_records = std::move(records);
    emit recordsChanged();
}

QCoro::Task<void> FavouritesController::start()
{
    co_await reloadFavourites();
}

QCoro::Task<void> FavouritesController::reloadFavourites()
{
    QPointer<FavouritesController> self(this);
    setRecords({});
    const FavouritesStore store;
    auto rows = co_await store.loadFavourites();
    if (!self || !rows)
        co_return;
    self->setRecords(newestFirst(std::move(*rows)));
}

QVariantList FavouritesController::recordsVariant() const { return toVariantList(m_records); }

void FavouritesController::setRecords(QList<WatchRecord> records)
{
    m_records = std::move(records);
    emit recordsChanged();
}

void refreshWatchHistoryLists()
{
    auto &registry = ControllerRegistry::instance();
    // A controller registered here starts as usual (its start loads its list).
    WatchHistoryController *history = registry.findOrCreate<WatchHistoryController>();
    Controller *home = registry.find(QLatin1String(HomeBannerType));
    static bool homeUnavailable = false; // not declared in this build: ask once
    if (!home && !homeUnavailable) {
        home = registry.ensure(QLatin1String(HomeBannerType));
        homeUnavailable = !home;
    }
    if (history)
        history->reloadWatchHistory();
    if (home)
        QMetaObject::invokeMethod(home, ReloadRecentHistory, Qt::DirectConnection);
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

} // namespace yj
