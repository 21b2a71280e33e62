/*
 * Runs prepareApp() and checks what it leaves behind in process-wide singletons: the theme mode,
 * the calls recorded by the system UI and the keep-screen-on plug-in, and the registered download
 * controller. The fixture first puts these singletons into a known state and points the app
 * folders into a temporary directory. A test then arranges stored text, screen size or plug-ins,
 * and only after that awaits prepareApp(), because the startup steps react to what they find.
 */
#include "AppEntry.h"
#include "downloads/controller/DownloadController.h"
#include "frame/core/FrameSettings.h"
#include "frame/store/JsonFileStore.h"
#include "frame/theme/ThemeState.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/BrightnessVolumePlugin.h"
#include "platform/device/DesktopPlugins.h"
#include "platform/device/SystemUi.h"

#include <AsyncTest.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace yj;

namespace {

class AppEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto &s = FrameSettings::instance();
        s.resetToDefaults();
        s.setValue(settings_keys::DocumentsDir, dir.filePath("Documents"));
        s.setValue(settings_keys::DatabasesDir, dir.filePath("databases"));
        // storeThemeMode() opens its file with QFile, which creates no folders, so Documents has
        // to exist beforehand.
        QDir().mkpath(dir.filePath("Documents"));
        ui = std::make_shared<RecordingSystemUi>();
        SystemUi::setCurrent(ui);
        // The registry outlives a test and one test empties it, so the plug-ins are registered
        // afresh each time.
        MessageChannelRegistry::instance().clear();
        registerDesktopPlugins(MessageChannelRegistry::instance());
        BrightnessVolumePlugin::instance().reset();
        ControllerRegistry::instance().closeAll();
    }
    void TearDown() override
    {
        ControllerRegistry::instance().closeAll();
        // Destroys objects handed to deleteLater() now, while the settings still point at this
        // test's folders.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SystemUi::setCurrent(nullptr);
        ThemeState::instance().setMode(ThemeState::Mode::System);
        FrameSettings::instance().resetToDefaults();
    }
    // Writes the bytes straight to the key's file, past the store's own writer; the QFile
    // destructor closes it before prepareApp() reads.
    void storeThemeMode(const QByteArray &text)
    {
        QFile f(JsonFileStore::fileForKey("theme_mode"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingSystemUi> ui;
};

TEST_F(AppEntryTest, ThemeModeFromTheStore)
{
    struct Case { const char *stored; ThemeState::Mode mode; };
    // Only the exact texts "dark" and "light" choose a mode. A missing file (null), an empty one,
    // other capitals or a trailing newline all give System.
    const Case cases[] = {
        {nullptr, ThemeState::Mode::System}, {"auto", ThemeState::Mode::System},
        {"Dark", ThemeState::Mode::System},  {"", ThemeState::Mode::System},
        {"dark", ThemeState::Mode::Dark},    {"light", ThemeState::Mode::Light},
        {"dark\n", ThemeState::Mode::System},
    };
    for (const auto &c : cases) {
        QFile::remove(JsonFileStore::fileForKey("theme_mode"));
        if (c.stored)
            storeThemeMode(c.stored);
        // Starts from a mode other than the expected one, so a prepareApp() that sets nothing
        // fails: Light expected starts from Dark, System or Dark expected starts from Light.
        ThemeState::instance().setMode(ThemeState::Mode::Light == c.mode ? ThemeState::Mode::Dark
                                                                          : ThemeState::Mode::Light);
        test::await(prepareApp());
        EXPECT_EQ(ThemeState::instance().mode(), c.mode) << (c.stored ? c.stored : "(none)");
    }
}

TEST_F(AppEntryTest, PhoneStepsInOrderAndTheDownloadControllerOnce)
{
    test::await(prepareApp());
    EXPECT_EQ(ui->calls(), (QStringList{"systemUi manual top,bottom", "orientations portraitUp,portraitDown"}));
    // The plug-in call may arrive after prepareApp() has finished, so it is polled for.
    EXPECT_TRUE(test::spinUntil([] { return BrightnessVolumePlugin::instance().keepScreenOn(); }));
    EXPECT_EQ(BrightnessVolumePlugin::instance().calls(), QStringList{"keepOn true"});
    auto *downloads = ControllerRegistry::instance().find<DownloadController>();
    ASSERT_NE(downloads, nullptr);
    test::await(prepareApp());
    EXPECT_EQ(ControllerRegistry::instance().find<DownloadController>(), downloads) << "first instance kept";
}

TEST_F(AppEntryTest, WideScreenKeepsEveryOrientationAndAMissingPluginChangesNothing)
{
    // At this size the portrait lock seen in the previous test must not be requested.
    ui->setScreenSize({820, 1180});
    MessageChannelRegistry::instance().clear(); // no keep-screen-on plug-in
    storeThemeMode("dark");
    test::await(prepareApp());
    EXPECT_EQ(ui->calls(), QStringList{"systemUi manual top,bottom"});
    EXPECT_EQ(ThemeState::instance().mode(), ThemeState::Mode::Dark);
    EXPECT_NE(ControllerRegistry::instance().find<DownloadController>(), nullptr);
}

} // namespace
