/*
 * Calls the desktop plug-ins the way a page would, by channel and method name through the shared
 * registry, and compares each reply with the plug-in's own record or with the clipboard, settings
 * and toasts it should have changed. The fixture empties the registry and registers everything
 * again before each test, because the registry and the services behind it last for the whole
 * process. Failures come back as replies with an error code, so the tests read ok and errorCode
 * and expect no exceptions.
 */
#include "frame/core/FrameSettings.h"
#include "frame/core/PlatformServices.h"
#include "platform/device/UrlLauncherPlugin.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/device/BrightnessVolumePlugin.h"
#include "platform/device/ClipboardChannel.h"
#include "platform/device/DesktopPlugins.h"
#include "platform/device/SharePlugin.h"
#include "platform/overlays/ToastService.h"

#include <AsyncTest.h>
#include <RecordingLinkOpener.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace yj;

namespace {

class ChannelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emptied before registering, so that the exact plug-in list does not depend on earlier
        // tests.
        channels.clear();
        connectPlatformServices(); // as the application's start-up does
        registerDesktopPlugins(channels);
        ClipboardChannel::registerWith(channels);
        // Also drops the recorded calls, which one test compares as a whole list.
        BrightnessVolumePlugin::instance().reset();
    }
    void TearDown() override
    {
        channels.clear();
        FrameSettings::instance().resetToDefaults();
    }
    // Waits for the reply, so a test can check side effects on the very next line.
    ChannelReply call(const QString &channel, const QString &method, const QVariantMap &args = {})
    {
        return test::await(channels.invoke(channel, method, args));
    }
    MessageChannelRegistry &channels = MessageChannelRegistry::instance();
};

TEST_F(ChannelsTest, HostRegistersTheEightPluginsInOrder)
{
    // The order counts in this comparison. The clipboard channel is registered in SetUp too but is
    // not listed as a plug-in.
    EXPECT_EQ(channels.plugins(),
              (QStringList{"BrightnessVolumePlugin", "VideoPlayerPlugin", "PathProviderPlugin", "GleanorPlugin",
                           "SharePlugin", "SqlitePlugin", "UrlLauncherPlugin", "WebViewPlugin"}));
}

TEST_F(ChannelsTest, BrightnessVolumeRoundTripAndKeepOnIsRecorded)
{
    auto &plugin = BrightnessVolumePlugin::instance();
    EXPECT_TRUE(call("brightness_volume", "keepOn", {{"on", true}}).ok);
    EXPECT_TRUE(plugin.keepScreenOn());

    EXPECT_TRUE(call("brightness_volume", "setBrightness", {{"value", 0.3}}).ok);
    EXPECT_DOUBLE_EQ(call("brightness_volume", "brightness").value.toDouble(), 0.3);
    EXPECT_TRUE(call("brightness_volume", "setVolume", {{"value", 1.7}}).ok);
    EXPECT_DOUBLE_EQ(call("brightness_volume", "volume").value.toDouble(), 1.0) << "clamped to 0..1";

    // Text that is no number is refused, not read as 0: the volume stays at the 1.0 set before.
    const auto bad = call("brightness_volume", "setVolume", {{"value", "loud"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.errorCode, "badArgument");
    EXPECT_DOUBLE_EQ(plugin.volume(), 1.0);

    // The record holds the value after clamping, so 1.7 appears as "setVolume 1", and the refused
    // call leaves no entry.
    EXPECT_EQ(plugin.calls(), (QStringList{"keepOn true", "setBrightness 0.3", "brightness", "setVolume 1", "volume"}));
}

TEST_F(ChannelsTest, UnknownMethodOrChannelIsAnErrorReply)
{
    // The two error codes separate a known channel without that method from a channel nobody
    // registered.
    const auto method = call("brightness_volume", "vibrate");
    EXPECT_FALSE(method.ok);
    EXPECT_EQ(method.errorCode, "notImplemented");
    const auto channel = call("battery", "level");
    EXPECT_FALSE(channel.ok);
    EXPECT_EQ(channel.errorCode, "missingPlugin");
}

TEST_F(ChannelsTest, PathsComeFromTheSettingsAndAreCreated)
{
    QTemporaryDir dir;
    // Neither folder exists yet, so finding "docs" as a directory afterwards shows that the call
    // made it.
    FrameSettings::instance().setValue("paths/documents", dir.filePath("docs"));
    FrameSettings::instance().setValue("paths/databases", dir.filePath("db"));
    EXPECT_EQ(call("paths", "documents").value.toString(), dir.filePath("docs"));
    EXPECT_TRUE(QFileInfo(dir.filePath("docs")).isDir());
    EXPECT_EQ(call("paths", "databases").value.toString(), dir.filePath("db"));
    EXPECT_FALSE(call("paths", "music").ok);
}

TEST_F(ChannelsTest, LauncherOpensOnlyWebAddresses)
{
    test::RecordingLinkOpener opener;
    opener.canOpenRule = [](const QUrl &) { return true; }; // the plug-in's own rule decides
    struct Case { const char *url; bool opens; };
    const Case cases[] = {
        {"https://example.com/dy.html", true}, {"http://127.0.0.1:8/x", true},
        {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
        {"weixin://dl", false},                {"", false},
        {"https:///nohost", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(call("url_launcher", "canLaunch", {{"url", c.url}}).value.toBool(), c.opens) << c.url;
        EXPECT_EQ(call("url_launcher", "launch", {{"url", c.url}}).value.toBool(), c.opens) << c.url;
    }
    EXPECT_EQ(opener.opened, (QList<QUrl>{QUrl("https://example.com/dy.html"), QUrl("http://127.0.0.1:8/x")}));

    // Without an opener handed in from above, nothing leaves.
    UrlLauncherPlugin::setLinkOpening({});
    // The address is one that was accepted above, so the refusal can only come from the missing
    // opener.
    EXPECT_FALSE(call("url_launcher", "canLaunch", {{"url", "https://example.com/"}}).value.toBool());
    EXPECT_FALSE(call("url_launcher", "launch", {{"url", "https://example.com/"}}).value.toBool());
    EXPECT_EQ(opener.opened.size(), 2);
    // Puts the application's own link opening back after it was emptied above.
    connectPlatformServices();
}

TEST_F(ChannelsTest, ShareCopiesToTheClipboardWithAToast)
{
    // Both histories outlast a test and are compared as whole lists below.
    SharePlugin::clearShared();
    ToastService::instance().clearHistory();
    EXPECT_TRUE(call("share", "shareText", {{"text", "邀请码 123"}}).ok);
    EXPECT_EQ(SharePlugin::shared(), QStringList{"邀请码 123"});
    EXPECT_EQ(ToastService::instance().history(), QStringList{"已复制到剪贴板"});
    // Read through another channel, which shows that sharing and the clipboard channel use the
    // same clipboard.
    EXPECT_EQ(call("clipboard", "getText").value.toString(), "邀请码 123");
    EXPECT_FALSE(call("share", "shareText", {{"text", ""}}).ok);

    EXPECT_TRUE(call("clipboard", "setText", {{"text", "[{\"name\":\"x\"}]"}}).ok);
    // Checked on Qt's clipboard directly, so the JSON text is known to arrive with its quotes
    // unchanged.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "[{\"name\":\"x\"}]");
}

} // namespace
