/*
 * Registers callbacks through which three platform classes later reach the frame's settings,
 * folders and link opener. They capture nothing, so no reference taken at registration can go
 * stale.
 */
#include "frame/core/PlatformServices.h"

#include "frame/core/FrameSettings.h"
#include "frame/net/ExternalLinkOpener.h"
#include "platform/device/PathsPlugin.h"
#include "platform/device/SystemUi.h"
#include "platform/device/UrlLauncherPlugin.h"

namespace yj {

void connectPlatformServices()
{
    // instance() is called only inside the lambda: the settings call this function when they are
    // first made, and asking here would reach an object still under construction.
    DesktopSystemUi::setSettingReader([](const QString &key) { return FrameSettings::instance().text(key); });
    PathsPlugin::setFolderLookup([](const QString &kind) -> QString {
        const auto &s = FrameSettings::instance();
        if (kind == QLatin1String("documents"))
            return s.documentsDir();
        if (kind == QLatin1String("temporary"))
            return s.temporaryDir();
        if (kind == QLatin1String("support"))
            return s.supportDir();
        if (kind == QLatin1String("databases"))
            return s.databasesDir();
        // An unknown kind gives a null string, not a fallback folder.
        return {};
    });
    UrlLauncherPlugin::setLinkOpening({
        [](const QUrl &url) { return ExternalLinkOpener::current().canOpen(url); },
        // A coroutine of its own: the address lives in its frame while the
        // opener works.
        [](QUrl url) -> QCoro::Task<bool> { co_return co_await ExternalLinkOpener::current().open(url); },
    });
}

} // namespace yj
