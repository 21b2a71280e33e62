// The account controller and the account service's wire rules: the login
// rule, the expiry text and its validity, the user-info refresh, the fixed
// endpoints, logging out, the address rule for forms and the single "/".

#include "AccountFixture.h"
#include "account/service/VipExpiry.h"
#include "account/session/LoginRestore.h"
#include "host/HostFiles.h"

#include <QSignalSpy>

using namespace yj;
using namespace yj::test;
using Variant = AccountServiceFake::Variant;

namespace {

// Adds one shortcut for tests that look at the state after a refresh; a test that has to act
// between construction and refresh calls quietAccount() itself.
class AccountServiceTest : public AccountFixture {
protected:
    AccountController *refreshed()
    {
        // The quiet controller's start() does nothing, so the refresh awaited here is the one
        // whose results, requests and reports the test sees.
        AccountController *c = quietAccount();
        await(c->refreshLoginState());
        return c;
    }
};

TEST_F(AccountServiceTest, ExpiryTextIsTheLocalDate)
{
    // 16:00 UTC on 31 December 2024 is 1 January 2025 at UTC+8.
    EXPECT_EQ(formatVipExpiry("1735660800"), QStringLiteral("2025-01-01"));
    // This moment is midnight UTC and 08:00 local, so both zones agree on the date; only the case
    // above tells local from UTC.
    EXPECT_EQ(formatVipExpiry("1741305600"), QStringLiteral("2025-03-07"));
    // The whole text must be digits: a numeric start such as "17356" is not accepted, and an empty
    // text gives no date either.
    EXPECT_EQ(formatVipExpiry("17356x"), std::nullopt);
    EXPECT_EQ(formatVipExpiry(""), std::nullopt);
}

TEST_F(AccountServiceTest, ExpiryHoldsUntilTheEndOfTheLocalDay)
{
    // The limit is 23:59:59 itself and is exclusive: one second before it the date still counts,
    // at that second it no longer does, and the last step lands on 00:00:01 of the next day.
    ScopedWallClock clock(QDateTime(QDate(2025, 1, 1), QTime(23, 59, 58), Qt::LocalTime));
    EXPECT_TRUE(isVipValid("2025-01-01"));
    clock.advance(1000); // 23:59:59
    EXPECT_FALSE(isVipValid("2025-01-01"));
    clock.advance(2000);
    EXPECT_FALSE(isVipValid("2025-01-01"));
}

TEST_F(AccountServiceTest, VipValidityTable)
{
    ScopedWallClock clock(QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::LocalTime));
    // Text without three dash-separated parts is refused silently, while three parts that are not
    // numbers also log a parse error. With the clock at noon on 1 June, that same day is still
    // valid and 31 May is not.
    const struct {
        QString text;
        bool valid;
        bool logsParseError;
    } cases[] = {
        {"", false, false},
        {"您还不是vip用户", false, false},
        {"2025-01", false, false},
        {"abcd-01-01", false, true},
        {"2025-06-01", true, false},
        {"2026-01-31", true, false},
        {"2025-05-31", false, false},
    };
    for (const auto &c : cases) {
        // A fresh capture for each row, so a parse error logged by one row cannot satisfy the
        // next.
        LogCapture log;
        EXPECT_EQ(isVipValid(c.text), c.valid) << c.text.toStdString();
        EXPECT_EQ(log.mentions("解析VIP日期失败: "), c.logsParseError) << c.text.toStdString();
    }
}

TEST_F(AccountServiceTest, LoginRuleAcrossTheChecks)
{
    account.service.users["ann"] = {"pw", 40, "", {}};
    const struct {
        std::optional<QString> stored;
        bool loggedIn;
    } cases[] = {{std::nullopt, false}, {QString(""), false}, {QString("ann"), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or("<absent>").toStdString());
        // Removing the file gives a truly absent key, which is a different case from the stored
        // empty text in the second row; both must count as logged out.
        QFile::remove(JsonFileStore::fileForKey("username"));
        if (c.stored)
            store("username", *c.stored);
        // Without this the next row would meet the controller and pending work of the previous
        // one.
        ControllerRegistry::instance().closeAll();
        settle();
        AccountController *a = refreshed();
        EXPECT_EQ(a->isLoggedIn(), c.loggedIn);
        EXPECT_EQ(a->userName(), c.loggedIn ? QStringLiteral("ann") : QString());
        EXPECT_EQ(a->inviterText(), QStringLiteral("无上级用户"));
        EXPECT_EQ(a->points(), c.loggedIn ? QStringLiteral("40") : QStringLiteral("0"));

        // The "分享免广告" shortcut and the header's share.
        Navigator::instance().reset();
        // The reset empties the page stack, so each of the two sharing paths is judged from its
        // own first page.
        AppRoutes::install(Navigator::instance());
        await(requireLoginThenShare());
        EXPECT_EQ(stack().value(0), c.loggedIn ? QStringLiteral("/share") : QStringLiteral("/login"));
        Navigator::instance().reset();
        AppRoutes::install(Navigator::instance());
        await(shareFromDetail());
        if (!c.loggedIn)
            EXPECT_EQ(stack(), QStringList{"/login"});
        else
            EXPECT_EQ(stack(), QStringList{"SharePosterPage"});

        // The home banner's flag is set only for a name.
        int recorded = 0;
        // The callback runs once for a stored name and not at all for an absent or empty one.
        await(restoreLoginAndDetectInviter([&recorded](const QString &) { ++recorded; }));
        EXPECT_EQ(recorded, c.loggedIn ? 1 : 0);
    }
}

TEST_F(AccountServiceTest, UserInfoFillsTheState)
{
    // Set a month before the stored expiry, so the membership is active whatever the real date is.
    ScopedWallClock clock(QDateTime(QDate(2024, 12, 1), QTime(9, 0), Qt::LocalTime));
    account.service.users["ann"] = {"pw", 40, "bob", {}};
    account.service.users["bob"] = {"pw", 0, "", {}};
    store("username", "ann");
    store("viptime", "1735660800");
    AccountController *a = refreshed();
    EXPECT_TRUE(a->isLoggedIn());
    EXPECT_EQ(a->vipExpiryText(), QStringLiteral("2025-01-01"));
    EXPECT_TRUE(a->vipActive());
    EXPECT_EQ(a->inviterText(), QStringLiteral("上级用户：bob"));
    EXPECT_EQ(a->points(), QStringLiteral("40"));
    EXPECT_EQ(a->inviteeCount(), QStringLiteral("0"));
    EXPECT_TRUE(logs.contains("===== VIP到期时间: 2025-01-01 ====="));
    // The name is the only field sent; the expiry comes from the local store and is not part of
    // the request.
    EXPECT_EQ(account.formOf("/share/get_userinfo.php"), (QList<QPair<QString, QString>>{{"username", "ann"}}));
}

TEST_F(AccountServiceTest, MissingFiguresReadAsZero)
{
    // Replaces the fake's normal answer with an accepted one that lacks the figures and has an
    // empty inviter. With no expiry stored either, each value falls back to its own default text.
    account.fake.route("POST", "/share/get_userinfo.php",
                       FakeResponse::json(R"({"code":200,"data":{"usernameup":""}})"));
    store("username", "ann");
    AccountController *a = refreshed();
    EXPECT_EQ(a->points(), QStringLiteral("0"));
    EXPECT_EQ(a->inviteeCount(), QStringLiteral("0"));
    EXPECT_EQ(a->inviterText(), QStringLiteral("无上级用户"));
    EXPECT_EQ(a->vipExpiryText(), QStringLiteral("您还不是vip用户"));
}

TEST_F(AccountServiceTest, FailedUserInfoKeepsTheStoreDerivedValues)
{
    // The first three variants are answers the controller cannot use, and they are dropped without
    // a report. A 500 status and a stalled connection are request failures, and each sends one
    // error report.
    const struct {
        Variant variant;
        int reports;
    } cases[] = {{Variant::CodeAsText, 0}, {Variant::NotObject, 0}, {Variant::Undeclared, 0}, {Variant::Status500, 1},
                 {Variant::Stall, 1}};
    account.service.users["ann"] = {"pw", 40, "bob", {}};
    store("username", "ann");
    store("viptime", "1735660800");
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.variant));
        // Starts the report count anew, so each row is compared with its own number and not with a
        // running total.
        account.fake.clearRequests();
        account.service.setVariant("/share/get_userinfo.php", c.variant);
        if (c.variant == Variant::Stall)
            account.stallsEndAfter(1000);
        ControllerRegistry::instance().closeAll();
        settle();
        AccountController *a = refreshed();
        EXPECT_TRUE(a->isLoggedIn());
        EXPECT_EQ(a->userName(), QStringLiteral("ann"));
        EXPECT_EQ(a->vipExpiryText(), QStringLiteral("2025-01-01"));
        // Still "0" although the account holds 40 points, which shows that nothing from the failed
        // answer was taken over. Name and expiry survive because they come from the store.
        EXPECT_EQ(a->points(), QStringLiteral("0"));
        EXPECT_EQ(a->inviterText(), QString()); // never refreshed
        EXPECT_EQ(account.errorReports().size(), c.reports);
    }
}

TEST_F(AccountServiceTest, StallEndsAtTheRealFiveSeconds)
{
    // Puts the default time-outs back in place of the fixture's short ones, so the stall here runs
    // into the limit the application itself uses.
    setAccountTimeouts({});
    account.service.setVariant("/share/get_userinfo.php", Variant::Stall);
    store("username", "ann");
    AccountController *a = refreshed();
    ASSERT_EQ(account.errorReports().size(), 1);
    EXPECT_EQ(account.errorReports()[0]["error"], "服务器响应超时");
    EXPECT_EQ(a->points(), QStringLiteral("0"));
}

TEST_F(AccountServiceTest, NonDigitExpiryEndsTheRefreshQuietly)
{
    store("username", "ann");
    store("viptime", "soon");
    // Not refreshed() here, because the spy must be connected before the refresh begins.
    AccountController *a = quietAccount();
    QSignalSpy notified(a, &Controller::update);
    await(a->refreshLoginState());
    // The name is taken before the expiry is looked at, so the login stands. The unreadable expiry
    // then ends the refresh before the request and before the update signal.
    EXPECT_TRUE(a->isLoggedIn());
    EXPECT_EQ(notified.count(), 0);
    EXPECT_EQ(account.countOf("/share/get_userinfo.php"), 0);
}

TEST_F(AccountServiceTest, EndpointsKeepTheirConstructionBase)
{
    const QString base = account.base();
    AccountController *a = quietAccount();
    // Changed after the controller was built: the five addresses must still start with the old
    // base, which already ends in "/".
    ConfigGlobals::instance().setServiceBaseUrl("https://elsewhere.example/");
    EXPECT_EQ(a->userInfoUrl(), base + "share/get_userinfo.php");
    EXPECT_EQ(a->reducePointsUrl(), base + "share/reduce_jifen.php");
    EXPECT_EQ(a->downlineUrl(), base + "share/get_downline.php");
    EXPECT_EQ(a->inviteUrlEndpoint(), base + "share/get_url.php");
    EXPECT_EQ(a->posterUrlEndpoint(), base + "share/get_imgurl.php");
    // One "/" at the seam, whichever side carries it.
    EXPECT_EQ(accountUrl("https://svc.example/", "/share/login.php"), "https://svc.example/share/login.php");
    EXPECT_EQ(accountUrl("https://svc.example", "/share"), "https://svc.example/share");
    EXPECT_EQ(inviterRequestUrl("https://svc.example/"), "https://svc.example/share");
}

TEST_F(AccountServiceTest, LogoutClearsOnlyTheLogin)
{
    account.service.users["ann"] = {"pw", 40, "", {}};
    for (const char *key : {"first_login_reward_received", "usernameupup", "usernew", "time"})
        store(key, "kept");
    store("username", "ann");
    store("viptime", "1735660800");
    AccountController *a = refreshed();
    // Must be in place before the logout is awaited, because the task waits for an answer to its
    // dialog.
    answerDialogsWith("确定");
    await(a->confirmLogoutTask());
    // Logging out writes empty texts and does not remove the keys, which the login rule treats the
    // same as no name.
    EXPECT_EQ(stored("username"), QString(""));
    EXPECT_EQ(stored("viptime"), QString(""));
    for (const char *key : {"first_login_reward_received", "usernameupup", "usernew", "time"})
        EXPECT_EQ(stored(key), QString("kept")) << key;
    EXPECT_FALSE(a->isLoggedIn());
    EXPECT_EQ(a->points(), QStringLiteral("0"));
    EXPECT_EQ(a->inviterText(), QStringLiteral("无上级用户"));
    EXPECT_EQ(toasts(), QStringList{"已退出登录"});
    EXPECT_EQ(DialogService::instance().history().last().message, QStringLiteral("确定要退出登录吗？"));

    // "取消" changes nothing.
    store("username", "ann");
    // Takes the place of the confirming answerer. The name was stored again just before, so
    // finding it unchanged proves that cancelling writes nothing.
    answerDialogsWith("取消");
    await(a->confirmLogoutTask());
    EXPECT_EQ(stored("username"), QString("ann"));
}

TEST_F(AccountServiceTest, FormsGoOnlyToHttpsOrLoopback)
{
    EXPECT_TRUE(mayCarryAccountForm("https://svc.example/share/login.php"));
    EXPECT_TRUE(mayCarryAccountForm("http://127.0.0.1:8080/share/login.php"));
    EXPECT_TRUE(mayCarryAccountForm("http://[::1]:8080/x"));
    EXPECT_TRUE(mayCarryAccountForm("http://localhost/x"));
    EXPECT_FALSE(mayCarryAccountForm("http://svc.example/share/login.php"));
    // The host is compared as a whole, so a name that merely begins with the loopback address is
    // refused. The next case shows that the scheme counts as well, even on loopback.
    EXPECT_FALSE(mayCarryAccountForm("http://127.0.0.1.evil.example/x"));
    EXPECT_FALSE(mayCarryAccountForm("ftp://127.0.0.1/x"));

    // A plain-http service elsewhere: refused before sending, reported once
    // with the address only.
    auto reply = await(postAccountForm("http://svc.example/share/login.php",
                                       {{"username", "ann"}, {"password", "hunter2"}}));
    EXPECT_FALSE(reply);
    const auto reports = account.errorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0]["url"], "http://svc.example/share/login.php");
    // The search covers the complete report, so the password may not turn up under any field.
    EXPECT_EQ(reports[0].dump().find("hunter2"), std::string::npos);
}

TEST_F(AccountServiceTest, PasswordNeverInLogsOrReports)
{
    // A failing status is chosen because it produces an error report, the place where form data
    // could otherwise be copied.
    account.service.setVariant("/share/login.php", Variant::Status500);
    auto reply = await(postAccountForm(accountUrl(account.base(), "/share/login.php"),
                                       {{"username", "ann"}, {"password", "hunter2"}}));
    EXPECT_FALSE(reply);
    ASSERT_EQ(account.errorReports().size(), 1);
    EXPECT_EQ(account.errorReports()[0].dump().find("hunter2"), std::string::npos);
    EXPECT_FALSE(logs.mentions("hunter2"));
    // The form itself, as the service sees it.
    const auto request = account.fake.requestsTo("/share/login.php").last();
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    // The service does receive both fields, in this order, so the checks above are not passing
    // merely because the password was never sent.
    EXPECT_EQ(account.formNames("/share/login.php"), (QStringList{"username", "password"}));
}

} // namespace
