#pragma once

// What a check needs of the machine, said once.
//
// Generated media: ffmpeg is installed by the project's setup script, so clips
// that cannot be made are a fault of the machine or the script, and the check
// fails with the reason instead of skipping.
//
// A display with OpenGL: the checks that need one run in the test command's
// display step (ctest's "display_checks", under Xvfb), which sets
// YJ_REQUIRE_DISPLAY=1; there a missing display fails. In the headless run
// they skip, saying where they run instead.

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace yj::test {

inline bool displayRequired()
{
    return qEnvironmentVariableIntValue("YJ_REQUIRE_DISPLAY") == 1;
}

inline bool hasOpenGlDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace yj::test

// In a test body or a fixture's SetUp.
#define YJ_REQUIRE_DISPLAY()                                                                                  \
    do {                                                                                                      \
        if (!::yj::test::hasOpenGlDisplay()) {                                                                \
            if (::yj::test::displayRequired())                                                                \
                FAIL() << "no display with OpenGL (platform " << qPrintable(QGuiApplication::platformName()) \
                       << ")";                                                                                \
            GTEST_SKIP() << "needs a display with OpenGL: runs in ctest's display_checks (Xvfb)";            \
        }                                                                                                     \
    } while (false)

#define YJ_REQUIRE_MEDIA(ok, problem)                                                     \
    do {                                                                                  \
        if (!(ok))                                                                        \
            FAIL() << "test media could not be generated (ffmpeg?): " << (problem);      \
    } while (false)
