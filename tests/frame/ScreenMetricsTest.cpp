/*
 * Checks play time formatting, the classification of screen sizes and the rule for the dark theme.
 * The first two tests run tables through functions of their input, while the last two change
 * process-wide singletons and clear their overrides before they end.
 */
#include "frame/screen/PageObservers.h"
#include "frame/screen/PlayTimeFormat.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace yj;

TEST(ScreenMetrics, FormatPlayTime)
{
    struct Case { qint64 ms; const char *text; };
    // Times round to the nearest second, so 499 ms gives 0 and 500 ms gives 1, and 59,500 ms
    // carries into the minutes. Hours do not wrap at 24, and negative times show as zero.
    const Case cases[] = {
        {0, "00:00:00"},          {499, "00:00:00"},          {500, "00:00:01"},
        {59'500, "00:01:00"},     {61'000, "00:01:01"},       {3'600'000, "01:00:00"},
        {5'025'000, "01:23:45"},  {360'000'000, "100:00:00"}, {-1'500, "00:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatPlayTime(c.ms), c.text) << c.ms;
    EXPECT_EQ(ScreenMetrics::instance().formatPlayTime(std::nan("")), "00:00:00");
}

TEST(ScreenMetrics, WideAndLandscapeByTheShorterSide)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { QSizeF size; bool wide; bool landscape; };
    // Wide starts at 600 on the shorter side, whichever way the screen is turned. Landscape needs
    // width greater than height, so the 700 square is not landscape.
    const Case cases[] = {
        {{600, 1000}, true, false}, {{1000, 600}, true, true},  {{599, 1000}, false, false},
        {{1000, 599}, false, true}, {{700, 700}, true, false},  {{390, 844}, false, false},
        {{nan, 800}, true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ScreenMetrics::isWideFor(c.size), c.wide) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(ScreenMetrics::isLandscapeFor(c.size), c.landscape) << c.size.width() << "x" << c.size.height();
    }
    EXPECT_EQ(ScreenMetrics::logicalSizeOf({1170, 2532}, 3.0), QSizeF(390, 844));
}

TEST(ScreenMetrics, OverrideDrivesTheHelpersAndRebuildsObservers)
{
    auto &m = ScreenMetrics::instance();
    QObject page; // no rebuildPage(): registering is still harmless
    PageObservers::instance().add(&page);
    // Read after add(), so the rise checked below comes from the size change and not from
    // registering.
    const int before = PageObservers::instance().revision();
    m.setOverrideSize(QSizeF(820, 1180));
    EXPECT_TRUE(isWideScreen());
    EXPECT_FALSE(isLandscape());
    EXPECT_EQ(logicalScreenWidth(), 820);
    EXPECT_GT(PageObservers::instance().revision(), before);
    // page lives on the stack and the observer list does not, so it is taken out before the test
    // returns.
    PageObservers::instance().remove(&page);
    EXPECT_FALSE(PageObservers::instance().contains(&page));
    m.setOverrideSize(std::nullopt);
}

TEST(ThemeState, DarkThemeNeedsTheRoot)
{
    auto &t = ThemeState::instance();
    t.setRootReady(false);
    t.setMode(ThemeState::Mode::Dark);
    EXPECT_FALSE(isDarkTheme()) << "no root navigator yet: the default light theme";
    t.setRootReady(true);
    EXPECT_TRUE(isDarkTheme());
    t.setMode(ThemeState::Mode::System);
    // In System mode the override decides the answer, whatever theme the machine running the test
    // has.
    t.setSystemDarkOverride(false);
    EXPECT_FALSE(isDarkTheme());
    t.setSystemDarkOverride(true);
    EXPECT_TRUE(isDarkTheme());
    t.setSystemDarkOverride(std::nullopt);
    t.setRootReady(false);
}
