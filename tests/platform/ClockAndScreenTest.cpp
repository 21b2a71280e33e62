/*
 * Checks a clock that shortens its delays by a scale while remembering the milliseconds asked for,
 * and a simulated screen whose size comes from a settings text and turns with the orientation
 * lock. The scale, the settings and the turn handler are process-wide, so a test that changes one
 * puts it back before it ends.
 */
#include "frame/core/FrameSettings.h"
#include "platform/device/SystemUi.h"
#include "platform/time/Clock.h"

#include <AsyncTest.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

using namespace yj;

TEST(Clock, ScalesDelaysAndRemembersTheRealConstants)
{
    // Requests pile up across the process, and the list is compared exactly below.
    Clock::clearRequested();
    Clock::setScale(0.001);
    QElapsedTimer t;
    t.start();
    test::await(Clock::delay(4000));
    QObject owner;
    QTimer *timer = Clock::makeTimer(500, &owner);
    EXPECT_EQ(timer->interval(), 1); // 0.5 rounds up
    EXPECT_EQ(Clock::requested(), (QList<int>{4000, 500}));
    EXPECT_LT(t.elapsed(), 3000) << "a 4 s delay scaled to 4 ms";
    // This also returns the tests that follow to real time.
    Clock::setScale(-1);
    EXPECT_EQ(Clock::scale(), 1.0) << "a bad scale falls back to real time";
}

TEST(SystemUi, SimulatedScreenSizes)
{
    struct Case { const char *setting; QSizeF size; };
    // Names match in any letter case and "WxH" is read as numbers; an empty, unknown or zero size
    // falls back to the phone's 390x844.
    const Case cases[] = {
        {"phone", {390, 844}}, {"tablet", {820, 1180}}, {"TABLET", {820, 1180}},
        {"1024x768", {1024, 768}}, {"", {390, 844}}, {"huge", {390, 844}}, {"0x0", {390, 844}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopSystemUi::simulatedSize(c.setting), c.size) << c.setting;
}

TEST(SystemUi, PortraitLockTurnsALandscapeSimulationUpright)
{
    FrameSettings::instance().setValue(DesktopSystemUi::SettingKey, "1024x768");
    DesktopSystemUi ui;
    EXPECT_EQ(ui.screenSize(), QSizeF(1024, 768));
    // The lock swaps the sides, 1024x768 to 768x1024, and leaves the setting alone.
    ui.setPreferredOrientations({ScreenOrientation::PortraitUp, ScreenOrientation::PortraitDown});
    EXPECT_EQ(ui.screenSize(), QSizeF(768, 1024));
    EXPECT_EQ(ui.calls(), QStringList{"orientations portraitUp,portraitDown"});
    FrameSettings::instance().resetToDefaults();
}

TEST(SystemUi, LandscapeLockLaysAPortraitSimulationDownAndTellsTheTurn)
{
    FrameSettings::instance().setValue(DesktopSystemUi::SettingKey, "390x844");
    QList<QSizeF> turns;
    SystemUi::setTurnHandler([&turns](QSizeF size) { turns.append(size); });
    DesktopSystemUi ui;
    ui.setPreferredOrientations({ScreenOrientation::LandscapeRight});
    EXPECT_EQ(ui.screenSize(), QSizeF(844, 390));
    ui.setPreferredOrientations({ScreenOrientation::LandscapeLeft}); // still landscape: no turn
    ui.setPreferredOrientations({ScreenOrientation::PortraitUp, ScreenOrientation::PortraitDown});
    EXPECT_EQ(ui.screenSize(), QSizeF(390, 844));
    // Two entries for three calls: the handler hears only real turns, each with the new size.
    EXPECT_EQ(turns, (QList<QSizeF>{{844, 390}, {390, 844}}));
    // The handler holds a reference to the local list, so it must be removed before the test
    // returns.
    SystemUi::setTurnHandler({});
    FrameSettings::instance().resetToDefaults();
}
