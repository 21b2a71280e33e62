// The very first launch: the host's notice, the welcome page (which stores
// the public subscription by itself), the home tab with the operator's
// announcement over it, and the public subscription in 订阅管理.
#include "JourneyKit.h"

using namespace yj::journey;

TEST_F(JourneyTest, FirstLaunchFromTheNoticeToTheHomeTab)
{
    Journey j(QStringLiteral("first-launch"));
    ASSERT_TRUE(j.launch()); // the notice is its first screen
    ASSERT_TRUE(j.waitSeen(QStringLiteral("welcomePage")));
    ASSERT_TRUE(j.waitText(QStringLiteral("欢迎使用云笺")));
    ASSERT_TRUE(j.seenText(QStringLiteral("请仔细阅读使用协议")));
    j.shot(QStringLiteral("welcome"));

    // The main tabs come with the announcement lying over them; the tab bar
    // stays above its dimmed layer and takes taps.
    ASSERT_TRUE(j.waitSeen(QStringLiteral("announcementCard")));
    ASSERT_TRUE(j.seen(QStringLiteral("mainTabsPage")));
    ASSERT_TRUE(j.seen(QStringLiteral("announcementTitle"), QStringLiteral("欢迎体验云笺")));
    EXPECT_TRUE(j.tappable(QStringLiteral("tabItem4")));
    j.shot(QStringLiteral("announcement"));
    ASSERT_TRUE(j.tap(QStringLiteral("announcementOk")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("announcementCard")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("homePage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("hotCard"), QStringLiteral("山河远方")));
    j.shot(QStringLiteral("home"));

    // The public subscription is the one in 订阅管理.
    ASSERT_TRUE(j.tap(QStringLiteral("tabItem4")));
    ASSERT_TRUE(j.tap(QStringLiteral("mineTile_sources")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("sourceManagementPage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("subscriptionCard0"), QStringLiteral("公共订阅")));
    EXPECT_FALSE(j.seen(QStringLiteral("subscriptionCard1")));
    j.shot(QStringLiteral("public-subscription"));
}
