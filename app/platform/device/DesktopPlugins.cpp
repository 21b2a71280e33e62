/*
 * Fills the channel registry with the desktop's plug-ins, some with a handler and some by key
 * alone. Invoking a channel needs a handler, so the key-only ones cannot be reached that way.
 */
#include "platform/device/DesktopPlugins.h"

#include "platform/channels/MessageChannelRegistry.h"
#include "platform/device/BrightnessVolumePlugin.h"
#include "platform/device/PathsPlugin.h"
#include "platform/device/SharePlugin.h"
#include "platform/device/UrlLauncherPlugin.h"

namespace yj {

void registerDesktopPlugins(MessageChannelRegistry &registry)
{
    // The registry lists keys in call order, so moving a line changes what plugins() returns.
    BrightnessVolumePlugin::registerWith(registry);
    registry.addPlugin(QStringLiteral("VideoPlayerPlugin"));
    PathsPlugin::registerWith(registry);
    registry.addPlugin(QStringLiteral("GleanorPlugin"));
    SharePlugin::registerWith(registry);
    registry.addPlugin(QStringLiteral("SqlitePlugin"));
    UrlLauncherPlugin::registerWith(registry);
    registry.addPlugin(QStringLiteral("WebViewPlugin"));
}

} // namespace yj
