/*
 * Opens a page whose address is made by plain concatenation, so the base address has to bring its
 * own trailing slash.
 */
#include "sources/common/GroupLink.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/net/ExternalLinkOpener.h"

namespace yj {

QCoro::Task<void> openSourceGroupPage()
{
    co_await openExternalLink(serviceBaseUrl() + QStringLiteral("dy.html"));
}

} // namespace yj
