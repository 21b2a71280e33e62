// The very first launch: the host's notice, the welcome page, the public
// subscription added by its address, the home tab with the operator's
// announcement over it.
#include "JourneyKit.h"

#include "screens/HostWindow.h"

using namespace yj::journey;

TEST_F(JourneyTest, FirstLaunchFromTheNoticeToTheHomeTab)
{
    Journey j(QStringLiteral("first-launch"));
    ASSERT_TRUE(j.launch());
    ASSERT_TRUE(j.waitSeen(QStringLiteral("welcomePage")));
    ASSERT_TRUE(j.waitText(QStringLiteral("欢迎使用云笺")));
    ASSERT_TRUE(j.seenText(QStringLiteral("请仔细阅读使用协议")));
    j.shot(QStringLiteral("welcome"));

    ASSERT_TRUE(j.tap(QStringLiteral("addSourceButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("sourceManagementPage")));
    j.shot(QStringLiteral("source-hub"));
    ASSERT_TRUE(j.tap(QStringLiteral("addSubscriptionButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("addSubscriptionDialog")));
    ASSERT_TRUE(j.tap(QStringLiteral("subscriptionAddressInput")));
    ASSERT_TRUE(j.type(j.base() + QStringLiteral("/dy/dynew.json")));
    j.shot(QStringLiteral("public-subscription-typed"));
    ASSERT_TRUE(j.tap(QStringLiteral("addSubscriptionSubmit")));

    // The first source makes the main tabs; the announcement lies over them.
    ASSERT_TRUE(j.waitSeen(QStringLiteral("announcementCard")));
    ASSERT_TRUE(j.seen(QStringLiteral("mainTabsPage")));
    EXPECT_FALSE(j.seen(QStringLiteral("announcementTitle"))->property("text").toString().isEmpty());
    j.shot(QStringLiteral("announcement"));
    // The card keeps the tabs from taps until it is closed.
    EXPECT_FALSE(j.tappable(QStringLiteral("tabItem1")));
    ASSERT_TRUE(j.tap(QStringLiteral("announcementOk")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("announcementCard")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("homePage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("hotCard")));
    j.shot(QStringLiteral("home"));
}
