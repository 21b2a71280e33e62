/*
 * Checks the theme settings controller against the process-wide theme state and the file that
 * keeps the chosen mode. Each test gets a temporary documents folder and a system preference
 * pinned to light, and tear-down restores the shared singletons because they outlive the test. The
 * controller's write is not awaited, so the checks poll the file instead of reading it once.
 */
#include "frame/core/FrameSettings.h"
#include "frame/store/JsonFileStore.h"
#include "frame/theme/ThemeSettingsController.h"
#include "frame/theme/ThemeState.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace yj;
using namespace yj::test;

namespace {

class ThemeSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        FrameSettings::instance().setValue(settings_keys::DocumentsDir, tmp.path());
        ThemeState::instance().setSystemDarkOverride(false);
        ThemeState::instance().setMode(ThemeState::Mode::System);
    }
    void TearDown() override
    {
        ThemeState::instance().setMode(ThemeState::Mode::System);
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
        FrameSettings::instance().resetToDefaults();
    }
    // The stored mode once the (not awaited) write has landed.
    static std::optional<QString> stored(const QString &expected)
    {
        const auto read = [] () -> std::optional<QString> {
            QFile file(JsonFileStore::fileForKey("theme_mode")); // written whole (atomic replace)
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return QString::fromUtf8(file.readAll());
        };
        // The result of the wait is dropped and the file read once more, so after a timeout the
        // caller's comparison shows the text that was really there.
        spinUntil([&] { return read() == expected; });
        return read();
    }
    QTemporaryDir tmp;
};

// What the page selects and writes back when it opens.
struct OpenCase {
    // No value means the file is absent, an empty string that it is there without text; both open
    // as auto.
    std::optional<QString> stored;
    QString mode;
    ThemeState::Mode applied;
};

TEST_F(ThemeSettingsTest, OpeningAppliesAndWritesTheStoredMode)
{
    const std::vector<OpenCase> cases = {
        {std::nullopt, "auto", ThemeState::Mode::System},
        {QString(""), "auto", ThemeState::Mode::System},
        {QString("dark"), "dark", ThemeState::Mode::Dark},
        {QString("light"), "light", ThemeState::Mode::Light},
        {QString("Dakr"), "Dakr", ThemeState::Mode::System}, // no option highlighted, written back as is
    };
    for (const auto &c : cases) {
        // The page of the previous case wrote its mode back, so the file is removed to keep the
        // cases independent.
        QFile::remove(JsonFileStore::fileForKey("theme_mode"));
        if (c.stored)
            ASSERT_TRUE(await(writeStoreValue("theme_mode", *c.stored)));
        ThemeSettingsController page;
        await(page.start());
        EXPECT_EQ(page.mode(), c.mode);
        EXPECT_EQ(ThemeState::instance().mode(), c.applied) << c.mode.toStdString();
        // The first two cases stored no mode, so finding auto here shows that opening the page
        // wrote it.
        EXPECT_EQ(stored(c.mode), c.mode);
    }
}

TEST_F(ThemeSettingsTest, ChoosingDarkSwitchesAtOnceAndIsKeptForTheNextStart)
{
    ThemeSettingsController page;
    await(page.start());
    EXPECT_FALSE(ThemeState::instance().isDark());
    page.selectThemeMode("dark");
    EXPECT_TRUE(ThemeState::instance().isDark());
    EXPECT_EQ(stored("dark"), "dark");
    EXPECT_EQ(ThemeState::modeFromStored(stored("dark")), ThemeState::Mode::Dark);

    // Following the system reads the platform's preference.
    page.selectThemeMode("auto");
    // The preference changes after auto was chosen, so isDark() has to follow it and not a value
    // taken at selection.
    ThemeState::instance().setSystemDarkOverride(true);
    EXPECT_TRUE(ThemeState::instance().isDark());
    EXPECT_EQ(stored("auto"), "auto");
}

TEST_F(ThemeSettingsTest, OptionsInPageOrder)
{
    ThemeSettingsController page;
    QStringList values;
    for (const auto &o : page.options())
        values << o.toMap().value("value").toString();
    EXPECT_EQ(values, (QStringList{"auto", "light", "dark"}));
    EXPECT_EQ(page.options().first().toMap().value("title"), "跟随系统");
}

} // namespace
