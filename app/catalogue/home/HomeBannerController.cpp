#include "catalogue/home/HomeBannerController.h"

#include "catalogue/records/WatchRecordListing.h"
#include "platform/controllers/ControllerRegistry.h"

namespace yj {

namespace {
const bool declared = ControllerRegistry::declare<HomeBannerController>();
} // namespace

HomeBannerController::HomeBannerController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> HomeBannerController::start()
{
    co_await reloadRecentHistory();
}

QCoro::Task<void> HomeBannerController::reloadRecentHistory()
{
    return refillRecordList(this, &HomeBannerController::setRecentHistory, m_store,
                            WatchRecordListing::NewestFirst);
}

QVariantList HomeBannerController::recentHistoryVariant() const
{
    return toVariantList(m_recentHistory);
}

void HomeBannerController::setRecentHistory(QList<WatchRecord> records)
{
    m_recentHistory = std::move(records);
    emit recentHistoryChanged();
}

} // namespace yj
