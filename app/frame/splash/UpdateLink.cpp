/*
 * Checks an update address, hands it to the external opener and shows a toast when either step
 * fails.
 */
#include "frame/splash/UpdateLink.h"

#include "frame/config/RemoteConfigRecords.h"
#include "frame/net/ExternalLinkOpener.h"
#include "platform/overlays/ToastService.h"

#include <QDebug>

namespace yj {

QCoro::Task<bool> openUpdateLink(const QString &address)
{
    if (!isOpenableExternalUrl(address)) {
        qWarning().noquote() << "拒绝打开非 http/https 的更新地址：" + address;
        showTextToast(QStringLiteral("更新地址无效"));
        co_return false;
    }
    // Callers may leave this task unawaited, so the address reference must not be read after the
    // wait.
    const bool opened = co_await openExternalLink(address.trimmed());
    if (!opened)
        showTextToast(QStringLiteral("无法打开更新地址"));
    co_return opened;
}

} // namespace yj
