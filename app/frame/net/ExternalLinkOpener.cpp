#include "frame/net/ExternalLinkOpener.h"

#include "frame/net/ErrorReport.h"
#include "frame/net/HttpClient.h"

#include <QDebug>
#include <QDesktopServices>

namespace yj {

namespace {
ExternalLinkOpener *g_installed = nullptr;
} // namespace

ExternalLinkOpener &ExternalLinkOpener::current()
{
    static DesktopLinkOpener desktop;
    return g_installed ? *g_installed : desktop;
}

void ExternalLinkOpener::setCurrent(ExternalLinkOpener *opener) { g_installed = opener; }

bool DesktopLinkOpener::canOpen(const QUrl &url) const { return HttpClient::isFetchable(url); }

QCoro::Task<bool> DesktopLinkOpener::open(const QUrl &url)
{
    co_return QDesktopServices::openUrl(url);
}

QCoro::Task<bool> openExternalLink(const QString &url)
{
    const QUrl parsed(url);
    ExternalLinkOpener &opener = ExternalLinkOpener::current();
    if (!opener.canOpen(parsed)) {
        qWarning().noquote() << "Could not launch " + addressWithoutUserInfo(url);
        co_return false;
    }
    co_return co_await opener.open(parsed);
}

QCoro::Task<void> openInExternalApp(const QString &url)
{
    if (url.isEmpty())
        co_return;
    const QUrl parsed(url);
    ExternalLinkOpener &opener = ExternalLinkOpener::current();
    if (opener.canOpen(parsed))
        co_await opener.open(parsed);
}

} // namespace yj
