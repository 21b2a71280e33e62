// 我的 → 点击登录: the newcomer dialog, a login against the demo's account
// service, the lottery's result, then the member centre over it with its
// invitees and the share poster, and back to the result dialog and the login
// page.
#include "JourneySteps.h"

using namespace yj::journey;

TEST_F(JourneyTest, LoginToTheMemberCentreInviteesAndPoster)
{
    Journey j(QStringLiteral("account"));
    ASSERT_TRUE(j.launchToHome());
    ASSERT_TRUE(j.tap(QStringLiteral("tabItem4")));
    ASSERT_TRUE(j.waitText(QStringLiteral("点击登录")));
    ASSERT_TRUE(j.tap(QStringLiteral("mineAccountCard")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("loginPage")));

    // A device that never logged in is told of the newcomer's lottery.
    ASSERT_TRUE(j.waitSeen(QStringLiteral("newcomerRewardDialog")));
    ASSERT_TRUE(j.waitText(QStringLiteral("首次登录即可抽奖")));
    j.shot(QStringLiteral("newcomer"));
    ASSERT_TRUE(j.tap(QStringLiteral("rewardDialogAction")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("newcomerRewardDialog")));

    ASSERT_TRUE(j.tap(QStringLiteral("loginUserName")));
    ASSERT_TRUE(j.type(QStringLiteral("demo")));
    ASSERT_TRUE(j.tap(QStringLiteral("loginPassword")));
    ASSERT_TRUE(j.type(QStringLiteral("demo123")));
    j.shot(QStringLiteral("login-typed"));
    ASSERT_TRUE(j.tap(QStringLiteral("loginButton")));

    // The first login draws the ad-free days.
    ASSERT_TRUE(j.waitSeen(QStringLiteral("lotteryResultDialog")));
    ASSERT_TRUE(j.waitText(QStringLiteral("天免广特权")));
    j.shot(QStringLiteral("lottery"));

    // A second after the login the member centre comes over the result
    // dialog, which stays open beneath it: the demo account's points and
    // invitees.
    ASSERT_TRUE(j.waitSeen(QStringLiteral("memberCentrePage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("memberUserName"), QStringLiteral("demo")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("memberInvitees"), QStringLiteral("3")));
    EXPECT_FALSE(j.tappable(QStringLiteral("rewardDialogAction"))) << "the result dialog shows above the member centre";
    j.shot(QStringLiteral("member-centre"));

    // The invitees, left by the top bar's back while the login's snack bar
    // may still show.
    ASSERT_TRUE(j.tap(QStringLiteral("memberInviteesButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("inviteesList")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("inviteesPage"), QStringLiteral("看剧达人")));
    j.shot(QStringLiteral("invitees"));
    ASSERT_TRUE(j.tap(QStringLiteral("accountTopBarBack")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("inviteesPage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("memberCentrePage")));

    ASSERT_TRUE(j.tap(QStringLiteral("memberEarnButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("sharePosterPage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("posterQrCode")));
    ASSERT_TRUE(j.waitUntil(
        [&] {
            auto *image = j.seen(QStringLiteral("posterImage"));
            return image && image->property("status").toInt() == 1; // Image.Ready
        },
        QStringLiteral("the poster's image")));
    j.shot(QStringLiteral("share-poster"));

    // Back through the member centre: the result dialog, still open beneath
    // it, then, once answered, the login page.
    ASSERT_TRUE(j.tap(QStringLiteral("accountTopBarBack")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("sharePosterPage")));
    ASSERT_TRUE(j.tap(QStringLiteral("accountTopBarBack")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("memberCentrePage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("lotteryResultDialog")));
    j.shot(QStringLiteral("lottery-beneath"));
    ASSERT_TRUE(j.tap(QStringLiteral("rewardDialogAction")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("lotteryResultDialog")));
    ASSERT_TRUE(j.tappable(QStringLiteral("loginButton")));
    j.shot(QStringLiteral("login-again"));
}
