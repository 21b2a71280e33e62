// The demo's account service, tried as a new user would: the device's
// inviter, registration with the first-login lottery, the points, an
// exchange, the invitees, the poster, and the host's ad-free check.

#include "AccountFixture.h"
#include "account/invitees/InviteesController.h"
#include "account/login/LoginController.h"
#include "account/session/LoginRestore.h"
#include "demo/DemoSite.h"
#include "frame/net/HttpClient.h"
#include "host/HostFiles.h"

using namespace yj;
using namespace yj::test;

namespace {

class DemoAccountTest : public AccountFixture {};

TEST_F(DemoAccountTest, NewUserJourney)
{
    demo::DemoSite site(demo::DemoSite::contentRoots(QStringLiteral(YJ_DEMO_DIR)), 0);
    ASSERT_TRUE(site.isListening());
    ConfigGlobals::instance().setServiceBaseUrl(site.base() + "/");

    // The device was invited by "demo".
    await(restoreLoginAndDetectInviter({}));
    EXPECT_EQ(stored("usernameupup"), QString("demo"));

    auto *account = ControllerRegistry::instance().findOrCreate<AccountController>();
    auto *login = ControllerRegistry::instance().put<LoginController>(new LoginController, 5);
    ASSERT_TRUE(spinUntil([&] { return login->inviterName() == "demo"; }));
    await(login->logInTask("新朋友", "secret"));
    EXPECT_EQ(snacks().value(0), QStringLiteral("注册成功"));
    ASSERT_TRUE(spinUntil([&] { return account->isLoggedIn() && account->inviterText() == "上级用户：demo"; }));
    EXPECT_EQ(account->points(), QStringLiteral("10"));
    EXPECT_TRUE(account->vipActive()); // the lottery's days
    EXPECT_TRUE(HostFiles::adFreeInForce(QDateTime::currentSecsSinceEpoch()));

    // Exchange the ten points for a day.
    const qint64 before = stored("viptime")->toLongLong();
    await(account->exchangePointsForVip(1, 10));
    EXPECT_EQ(stored("viptime"), QString::number(before + 86400));
    EXPECT_EQ(account->points(), QStringLiteral("0"));

    // The poster: the link on the demo's own base, and an image that loads.
    await(account->openSharePoster());
    ASSERT_EQ(stack().last(), QStringLiteral("SharePosterPage"));
    const QVariantMap args = Navigator::instance().stack().last().arguments;
    EXPECT_EQ(args.value("link").toString(), site.base() + "/share/?username=%E6%96%B0%E6%9C%8B%E5%8F%8B");
    const HttpResult image = await(HttpClient::send(HttpRequest::get(args.value("imageUrl").toString(), 5)));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.reply->header("Content-Type"), "image/png");

    // "demo" sees the new user among the invitees, with the 5 points earned.
    auto *invitees = ControllerRegistry::instance().put<InviteesController>(new InviteesController, 6);
    invitees->begin("demo");
    ASSERT_TRUE(spinUntil([&] { return !invitees->loading(); }));
    QStringList names;
    for (const auto &row : invitees->invitees()->rows())
        names << row.title;
    EXPECT_EQ(names, (QStringList{"小明", "alice", "看剧达人", "新朋友"}));
}

} // namespace
