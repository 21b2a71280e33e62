/*
 * Registers the shell's plugins with the process-wide channel registry, then checks the plugin
 * order, two channel names and the replies of the Gleanor channel. The registry is a singleton, so
 * the test empties it before registering and again at the end.
 */
#include "AsyncTest.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "plugins/PluginRegistrant.h"

#include <gtest/gtest.h>

namespace {

TEST(PluginRegistration, EightPluginsInOrderAndTheRuleParserChannelAnswers)
{
    auto &registry = yj::MessageChannelRegistry::instance();
    registry.clear();
    yj::PluginRegistrant::registerWith(registry);

    const QStringList expected{"BrightnessVolumePlugin", "VideoPlayerPlugin", "PathProviderPlugin", "GleanorPlugin",
                               "SharePlugin",            "SqlitePlugin",      "UrlLauncherPlugin",  "WebViewPlugin"};
    // Comparing the whole list checks order and number together, so an added plugin fails here as
    // surely as a swapped one.
    EXPECT_EQ(registry.plugins(), expected);
    EXPECT_TRUE(registry.hasChannel("brightness_volume"));
    ASSERT_TRUE(registry.hasChannel("Gleanor"));

    // Every method, whatever its name and arguments, gets the platform text.
    for (const QString &method : {QStringLiteral("getPlatformVersion"), QStringLiteral("任意方法")}) {
        const yj::ChannelReply reply =
            yj::test::await(registry.invoke("Gleanor", method, {{QStringLiteral("x"), 1}}));
        ASSERT_TRUE(reply.ok) << reply.errorMessage.toStdString();
        EXPECT_TRUE(reply.value.toString().startsWith("iOS ")) << reply.value.toString().toStdString();
    }
    // A failed ASSERT above returns before this line.
    registry.clear();
}

} // namespace
