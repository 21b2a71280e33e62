/*
 * Start succeeds at once, while each load only logs its slot and reports failure with one fixed
 * text.
 */
#include "ads/NoFillAdProvider.h"

#include <QDebug>
#include <QMetaObject>

namespace yj {

namespace {
const QString NoFill = QStringLiteral("暂无广告填充");
}

QCoro::Task<AdStartResult> NoFillAdProvider::start()
{
    co_return AdStartResult{true, {}};
}

void NoFillAdProvider::loadSplash(const AdSlot &slot)
{
    qInfo().noquote() << "开屏广告请求" << slot.slotId;
    // The queued call lets the load return before the signal fires, and is dropped if this object
    // is destroyed first.
    QMetaObject::invokeMethod(this, [this] { emit splashFailed(NoFill); }, Qt::QueuedConnection);
}

void NoFillAdProvider::loadFullscreen(const AdSlot &slot, const QVariantMap &)
{
    qInfo().noquote() << "全屏视频广告请求" << slot.slotId;
    QMetaObject::invokeMethod(this, [this] { emit fullscreenFailed(NoFill); }, Qt::QueuedConnection);
}

} // namespace yj
