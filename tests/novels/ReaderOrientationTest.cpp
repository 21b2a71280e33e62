// The reading direction's orientations, as the platform layer records them.

#include "novels/reader/ReaderOrientation.h"
#include "platform/device/SystemUi.h"

#include <gtest/gtest.h>
#include <memory>

using namespace yj;

// Puts a recorder in place as the current system UI, applies four direction values and checks the
// recorded calls by orientation name: 1 must allow portrait but not landscape left, 2 landscape
// right but not portrait, 0 all four, and 7 must record nothing.
TEST(ReaderOrientationTest, DirectionChoosesTheAllowedOrientations)
{
    auto ui = std::make_shared<RecordingSystemUi>();
    SystemUi::setCurrent(ui);
    novels::applyReaderOrientation(1);
    novels::applyReaderOrientation(2);
    novels::applyReaderOrientation(0);
    novels::applyReaderOrientation(7); // leaves them as they are
    const QStringList calls = ui->calls();
    // Taken out before the first ASSERT, which returns on failure and would leave the recorder in
    // place for later tests.
    SystemUi::setCurrent(nullptr);
    ASSERT_EQ(calls.size(), 3) << calls.join(QStringLiteral(" | ")).toStdString();
    auto name = [](ScreenOrientation o) { return SystemUi::orientationName(o); };
    EXPECT_TRUE(calls[0].contains(name(ScreenOrientation::PortraitUp)));
    EXPECT_FALSE(calls[0].contains(name(ScreenOrientation::LandscapeLeft)));
    EXPECT_TRUE(calls[1].contains(name(ScreenOrientation::LandscapeRight)));
    EXPECT_FALSE(calls[1].contains(name(ScreenOrientation::PortraitUp)));
    for (ScreenOrientation o : {ScreenOrientation::PortraitUp, ScreenOrientation::PortraitDown,
                                ScreenOrientation::LandscapeLeft, ScreenOrientation::LandscapeRight})
        EXPECT_TRUE(calls[2].contains(name(o)));
}
