// The press animation of "分享文案": 1.0 at rest, 0.9 once held for its
// 100 ms, back to 1.0 after release.
#include "frame/views/PressScale.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace yj;

TEST(PressScale, RestHeldAndReleased)
{
    PressScale press;
    EXPECT_DOUBLE_EQ(press.scale(), 1.0);
    QSignalSpy settled(&press, &PressScale::settled);
    press.press();
    EXPECT_TRUE(press.isRunning());
    ASSERT_TRUE(settled.wait(5000));
    EXPECT_NEAR(press.scale(), 0.9, 1e-9);
    EXPECT_EQ(PressScale::DurationMs, 100);
    press.release();
    ASSERT_TRUE(settled.wait(5000));
    EXPECT_NEAR(press.scale(), 1.0, 1e-9);
}
