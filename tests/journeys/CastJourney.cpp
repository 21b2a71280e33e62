// 投TV → the demo television → the cast overlay → 退出投屏.
#include "JourneySteps.h"

#include "fake/RendererFake.h"

using namespace yj;
using namespace yj::journey;

TEST_F(JourneyTest, CastToTheDemoTelevisionAndStop)
{
    Journey j(QStringLiteral("cast"));
    ASSERT_TRUE(j.launchToHome());
    ASSERT_TRUE(searchAndPlay(j, QStringLiteral("山河远方")));
    test::RendererFake &tv = *j.television();
    const int device = j.televisionDevice();

    ASSERT_TRUE(j.tap(QStringLiteral("infoAction_tv")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("castDeviceSheet")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("castDeviceRow0"), QString::fromUtf8(DemoTelevision)));
    j.shot(QStringLiteral("devices"));
    ASSERT_TRUE(j.tap(QStringLiteral("castDeviceRow0"), QString::fromUtf8(DemoTelevision)));

    // The television is told the episode's address and to play; the player
    // shows the cast overlay.
    ASSERT_TRUE(j.waitSeen(QStringLiteral("castOverlay")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("castDeviceName"), QString::fromUtf8(DemoTelevision)));
    ASSERT_TRUE(j.waitUntil([&] { return tv.actions(device).contains(QStringLiteral("Play")); },
                            QStringLiteral("the television told to play")));
    EXPECT_TRUE(tv.actions(device).contains(QStringLiteral("SetAVTransportURI")));
    j.shot(QStringLiteral("casting"));

    // 退出投屏: the overlay goes and the phone plays the episode again.
    ASSERT_TRUE(j.tap(QStringLiteral("castExit")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("castOverlay")));
    ASSERT_TRUE(j.waitPlaying());
    j.shot(QStringLiteral("back-on-the-phone"));
}
