// The login page and the member centre as pages: their controls reach the
// controllers (the logic itself is tested on the controllers).

#include "AccountFixture.h"
#include "QmlPageHarness.h"
#include "frame/screen/ScreenMetrics.h"

#include <QQuickItem>
#include <QTest>

using namespace yj;
using namespace yj::test;

namespace {

class AccountPagesTest : public AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
    }
    void TearDown() override
    {
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        AccountFixture::TearDown();
    }
    QObject *load(QmlPageHarness &h, const char *page, const QVariantMap &args = {})
    {
        const QUrl url(QStringLiteral("qrc:/Yunjian/Account/%1.qml").arg(QLatin1String(page)));
        Navigator::instance().pushPage(url, args);
        return h.loadPage(url, {{"routeId", Navigator::instance().topId()}, {"routeArgs", args}});
    }
    static void tap(QmlPageHarness &h, const QString &name)
    {
        auto *item = qobject_cast<QQuickItem *>(h.find(name));
        ASSERT_TRUE(item) << name.toStdString();
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    }
};

TEST_F(AccountPagesTest, LoginPageSendsWhatWasTyped)
{
    store("first_login_reward_received", "true");
    store("usernameupup", "bob");
    QmlPageHarness h;
    ASSERT_TRUE(load(h, "LoginPage"));
    ASSERT_TRUE(h.waitFor("loginButton"));
    ASSERT_TRUE(spinUntil([&] { return h.find("loginInviter")->property("text").toString() == "上级用户：bob"; }));
    auto *password = h.find("loginPassword");
    EXPECT_EQ(password->property("echoMode").toInt(), 2); // TextInput.Password
    tap(h, "loginEye");
    EXPECT_EQ(password->property("echoMode").toInt(), 0); // shown in clear
    h.find("loginUserName")->setProperty("text", " ann ");
    password->setProperty("text", "pw");
    tap(h, "loginButton");
    ASSERT_TRUE(account.fake.waitForRequests(1));
    EXPECT_EQ(account.formOf("/share/login.php"),
              (QList<QPair<QString, QString>>{{"username", "ann"}, {"password", "pw"}, {"usernameup", "bob"}}));
    EXPECT_TRUE(spinUntil([] { return Navigator::instance().currentRoute() == "/share"; }));
}

TEST_F(AccountPagesTest, MemberCentreControls)
{
    account.service.users["ann"] = {"pw", 10, "", {}};
    store("username", "ann");
    QmlPageHarness h;
    ASSERT_TRUE(load(h, "MemberCentrePage"));
    auto *a = ControllerRegistry::instance().find<AccountController>();
    ASSERT_TRUE(spinUntil([&] { return a->points() == "10"; }));
    ASSERT_TRUE(h.waitFor("memberHeader"));
    EXPECT_EQ(h.find("memberPoints")->property("text").toString(), QStringLiteral("积分：10"));
    EXPECT_FALSE(qobject_cast<QQuickItem *>(h.find("memberLoginCard"))->isVisible());

    tap(h, "exchangeButton7"); // 40 points: too few
    ASSERT_TRUE(spinUntil([] { return !ToastService::instance().history().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"当前积分 10，需要 40 积分"});

    tap(h, "memberInviteesButton");
    ASSERT_EQ(stack().last(), QStringLiteral("InviteesPage"));
    EXPECT_EQ(Navigator::instance().stack().last().arguments.value("userName").toString(), QStringLiteral("ann"));
}

TEST_F(AccountPagesTest, TopBarBackLeavesThePageWhileASnackBarShows)
{
    // The login's snack bar still shows when the user opens the invitees
    // from the member centre and goes back: one tap leaves the page, and the
    // snack bar stays for its time.
    account.service.users["ann"] = {"pw", 10, "", {}};
    store("username", "ann");
    ASSERT_TRUE(Navigator::instance().push("/share"));
    QmlPageHarness h;
    ASSERT_TRUE(load(h, "InviteesPage", {{"userName", "ann"}}));
    ASSERT_TRUE(spinUntil([&] { return !h.find("inviteesLoading")->property("visible").toBool(); }));
    SnackBarService::instance().show(QStringLiteral("登录成功"), 4000);
    tap(h, "accountTopBarBack");
    EXPECT_EQ(stack().join(QLatin1Char(',')), QStringLiteral("/share"));
    EXPECT_TRUE(SnackBarService::instance().isShowing());
    SnackBarService::instance().close();
}

} // namespace
