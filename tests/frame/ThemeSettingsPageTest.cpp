/*
 * Loads the theme settings page in a narrow and a wide window, switches it to dark through its
 * controller and takes a screenshot before and after. Controller and theme state are shared by the
 * process, so each pass closes its scope and restores the system mode before the next.
 */
#include "frame/core/FrameSettings.h"
#include "frame/theme/ThemeState.h"
#include "platform/controllers/ControllerRegistry.h"
#include "support/AsyncTest.h"
#include "support/QmlPageHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTemporaryDir>

using namespace yj;
using namespace yj::test;

namespace {

TEST(ThemeSettingsPage, SelectingDarkRestylesThePage)
{
    QTemporaryDir tmp;
    FrameSettings::instance().setValue(settings_keys::DocumentsDir, tmp.path());
    // Pins the platform preference to light, so the first picture does not depend on the machine
    // running the test.
    ThemeState::instance().setSystemDarkOverride(false);
    for (const QSize size : {QSize(390, 844), QSize(820, 1180)}) {
        QmlPageHarness harness;
        ASSERT_NE(harness.loadPage(QUrl("qrc:/Yunjian/Frame/theme/ThemeSettingsPage.qml"), {{"routeId", 77}}, size),
                  nullptr);
        ASSERT_TRUE(harness.waitFor("themeOption_auto"));
        // The condition never holds, so the full time passes and the page can settle before the
        // picture.
        spinUntil([] { return false; }, 200);
        EXPECT_FALSE(harness.screenshot(QStringLiteral("theme-light-%1").arg(size.width())).isEmpty());
        QMetaObject::invokeMethod(ControllerRegistry::instance().find("ThemeSettingsController"), "selectThemeMode",
                                  Q_ARG(QString, "dark"));
        EXPECT_TRUE(ThemeState::instance().isDark());
        EXPECT_TRUE(harness.find("themeOption_dark")->property("selected").toBool());
        spinUntil([] { return false; }, 300);
        EXPECT_FALSE(harness.screenshot(QStringLiteral("theme-dark-%1").arg(size.width())).isEmpty());
        // 77 is the routeId given to loadPage above.
        ControllerRegistry::instance().closeScope(77);
        ThemeState::instance().setMode(ThemeState::Mode::System);
    }
    ThemeState::instance().setSystemDarkOverride(std::nullopt);
    FrameSettings::instance().resetToDefaults();
}

} // namespace
