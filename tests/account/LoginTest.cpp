// The login page's state: the form and its trimming, the inviter field, the
// first-login lottery and its grant, the newcomer dialog's delay and the
// move to the member centre.

#include "AccountFixture.h"
#include "LogCapture.h"
#include "account/login/LoginController.h"
#include "account/service/VipExpiry.h"
#include "catalogue/home/HomeBannerController.h"
#include "host/HostFiles.h"
#include "platform/time/Clock.h"

#include <deque>
#include <limits>

using namespace yj;
using namespace yj::test;
using Variant = AccountServiceFake::Variant;

namespace {

// Takes the login flow through the real controllers: logInTask() sends the form, a first login
// draws lottery days and adds them to the stored expiry, and the member centre opens. The steps
// share state through stored keys such as "username", "viptime" and "first_login_reward_received",
// so tests set or remove these before a step and read them after it. The controllers registered
// here have an empty start(), which leaves it to the test when a step runs. Tests of a successful
// login that want no lottery store the reward as received first.
class QuietHome : public HomeBannerController {
public:
    QCoro::Task<void> start() override { co_return; }
};

class LoginTest : public AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        accountController = quietAccount();
        login = ControllerRegistry::instance().put<LoginController>(new QuietLogin);
    }
    class QuietLogin : public LoginController {
    public:
        // With nothing started here, a test picks the moment for loadInviterName() and
        // showNewcomerDialogIfPending() itself.
        QCoro::Task<void> start() override { co_return; }
    };
    // Draws r for the tier, then the offset within it.
    void draw(int r, int offset)
    {
        // The queue is shared because the lambda outlives this call, and copies of it must use up
        // the same two values. With draw(10, 2) the first value picks the tier 5-10, the second
        // adds 2 to its lower end: 7 days.
        auto values = std::make_shared<std::deque<int>>(std::deque<int>{r, offset});
        setLotteryRandom([values](int bound) {
            const int v = values->empty() ? 0 : values->front();
            if (!values->empty())
                values->pop_front();
            // Keeps the value below the bound, as a real draw would be; once the queue is empty,
            // the result is 0.
            return std::min(v, bound - 1);
        });
    }
    // Searches the history of requests by the end of the message, so it counts dialogs shown since
    // the last clearHistory(), including ones already closed.
    QList<DialogService::Request> dialogsOf(const char *page) const
    {
        QList<DialogService::Request> out;
        for (const auto &r : DialogService::instance().history())
            if (r.message.endsWith(QLatin1String(page)))
                out << r;
        return out;
    }
    void logInAndSettle(const QString &name, const QString &password)
    {
        // When the task ends, the lottery result is in the history and "/share" is on the stack.
        // The refreshes of the account and the home page may still be running, so tests wait for
        // those separately.
        await(login->logInTask(name, password));
    }

    // Both pointers belong to the registry and must not be used after closeAll().
    AccountController *accountController = nullptr;
    LoginController *login = nullptr;
};

TEST_F(LoginTest, EmptyFieldsAfterTrimmingSendNothing)
{
    // Blank name, blank password, both empty: each gives the same message, and the check comes
    // before the request, so the count stays 0.
    for (const auto &[name, password] : QList<QPair<QString, QString>>{{"   ", "pw"}, {"ann", "  "}, {"", ""}}) {
        logInAndSettle(name, password);
    }
    EXPECT_EQ(snacks(), QStringList(3, "请填写用户名和密码"));
    EXPECT_EQ(SnackBarService::instance().entries().last().durationMs, 4000);
    EXPECT_EQ(account.countOf("/share/login.php"), 0);
}

TEST_F(LoginTest, TrimsAndSendsTwoOrThreeFields)
{
    // Marks the lottery as done, which leaves the snack and the form as the sole results to look
    // at.
    store("first_login_reward_received", "true");
    logInAndSettle("  ann ", " pw  ");
    EXPECT_EQ(account.formOf("/share/login.php"), (QList<QPair<QString, QString>>{{"username", "ann"}, {"password", "pw"}}));
    EXPECT_EQ(stored("username"), QString("ann"));
    // The service does not know "ann" yet, so the login registers her and the snack says so.
    EXPECT_EQ(snacks(), QStringList{"注册成功"});

    store("usernameupup", "bob");
    // The inviter is stored as "usernameupup" but sent as "usernameup". It joins the form once
    // loadInviterName() has read it; the first login above ran without it and sent two fields.
    await(login->loadInviterName());
    EXPECT_EQ(login->inviterName(), QStringLiteral("bob"));
    logInAndSettle("carol", "pw");
    EXPECT_EQ(account.formOf("/share/login.php"),
              (QList<QPair<QString, QString>>{{"username", "carol"}, {"password", "pw"}, {"usernameup", "bob"}}));
}

TEST_F(LoginTest, RefusedOrSilentLoginsStoreNothing)
{
    account.service.users["ann"] = {"right", 0, "", {}};
    logInAndSettle("ann", "wrong");
    EXPECT_EQ(snacks(), QStringList{"密码错误"});
    EXPECT_EQ(stored("username"), std::nullopt);

    // No text msg: no message, nothing stored, even with code 200.
    account.service.setVariant("/share/login.php", Variant::NoMessage);
    logInAndSettle("ann", "right");
    // The history is not cleared, so the one entry is still the wrong password's message.
    EXPECT_EQ(snacks().size(), 1);
    EXPECT_EQ(stored("username"), std::nullopt);
    // code as the text "200": the message, nothing more.
    account.service.setVariant("/share/login.php", Variant::CodeAsText);
    logInAndSettle("ann", "right");
    EXPECT_EQ(snacks().last(), QStringLiteral("登录成功"));
    EXPECT_EQ(stored("username"), std::nullopt);
}

TEST_F(LoginTest, LotteryTiers)
{
    // The cases sit on both ends of each range of r: 0-59, 60-89, 90-98 and 99 alone.
    const struct {
        int r;
        int min;
        int max;
    } cases[] = {{0, 5, 10}, {59, 5, 10}, {60, 11, 20}, {89, 11, 20}, {90, 21, 28}, {98, 21, 28}, {99, 29, 30}};
    for (const auto &c : cases) {
        const LotteryTier &tier = lotteryTierFor(c.r);
        EXPECT_EQ(tier.min, c.min) << c.r;
        EXPECT_EQ(tier.max, c.max) << c.r;
        // The second draw spans the whole tier, both ends included.
        for (int offset : {0, c.max - c.min}) {
            QList<int> bounds;
            int call = 0;
            const int days = drawLotteryDays([&](int bound) {
                bounds << bound;
                return call++ == 0 ? c.r : offset;
            });
            EXPECT_EQ(days, c.min + offset);
            // The first bound is 100 for the tier; the second is the tier's width with both ends.
            // For 5-10 that is 10 - 5 + 1 = 6, so offsets 0 to 5 give 5 to 10 days.
            EXPECT_EQ(bounds, (QList<int>{100, c.max - c.min + 1}));
        }
    }
    EXPECT_TRUE(logs.contains("===== 抽奖结果：命中区间[29, 30]，抽中 30 天 ====="));
}

TEST_F(LoginTest, GrantArithmetic)
{
    // With the device clock pinned and the server time fixed, the expected expiry can be compared
    // to the second.
    ScopedWallClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
    const qint64 server = 1772330000;
    account.service.fixedTime = server;
    const qint64 day = 86400;
    const struct {
        const char *name;
        std::optional<QString> viptime;
        bool timeFails;
        qint64 expected;
    } cases[] = {
        {"3 days ahead + 7", QString::number(server + 3 * day), false, server + 10 * day},
        {"expired", QString::number(server - 50 * day), false, server + 7 * day},
        {"none", std::nullopt, false, server + 7 * day},
        {"empty", QString(""), false, server + 7 * day},
        {"time.php fails", std::nullopt, true, clock.now().toSecsSinceEpoch() + 7 * day},
    };
    // The days are added to the later of now and the stored expiry. An expiry 3 days ahead becomes
    // 10 days ahead, while one 50 days past, an empty one or none gives 7 days from now. The
    // device clock stands in when time.php fails.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the case before has granted; otherwise its expiry would be extended and its
        // reward flag would still be set.
        QFile::remove(JsonFileStore::fileForKey("first_login_reward_received"));
        QFile::remove(JsonFileStore::fileForKey("viptime"));
        if (c.viptime)
            store("viptime", *c.viptime);
        account.service.setVariant("/share/time.php", c.timeFails ? Variant::Status500 : Variant::Normal);
        draw(10, 2); // tier 5-10, 7 days
        EXPECT_EQ(await(accountController->grantFirstLoginReward()), 7);
        EXPECT_EQ(stored("viptime"), QString::number(c.expected));
        EXPECT_EQ(stored("first_login_reward_received"), QString("true"));
    }
    // The host's launch check sees the new expiry as ahead.
    EXPECT_TRUE(HostFiles::adFreeInForce(clock.now().toSecsSinceEpoch()));
}

// Times past any date: a server time is not taken (the device clock is),
// and a stored expiry grants nothing, as a non-digit one does.
TEST_F(LoginTest, AbsurdTimesNeverReachTheExpiryArithmetic)
{
    ScopedWallClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
    const qint64 device = clock.now().toSecsSinceEpoch();
    // The values are one so high that adding 7 days would overflow 64 bits, a negative one, and
    // the first one above the limit.
    for (const qint64 server : {std::numeric_limits<qint64>::max() - 1, qint64(-5), MaxAccountSeconds + 1}) {
        SCOPED_TRACE(server);
        QFile::remove(JsonFileStore::fileForKey("first_login_reward_received"));
        QFile::remove(JsonFileStore::fileForKey("viptime"));
        account.service.fixedTime = server;
        draw(10, 2); // 7 days
        EXPECT_EQ(await(accountController->grantFirstLoginReward()), 7);
        EXPECT_EQ(stored("viptime"), QString::number(device + 7 * 86400));
    }
    // The server time is usable again, so the -1 below can come from the stored expiry alone.
    account.service.fixedTime = device;
    QFile::remove(JsonFileStore::fileForKey("first_login_reward_received"));
    // Just 807 below the largest 64-bit value, so 7 days (604800 seconds) would not fit.
    store("viptime", "9223372036854775000");
    draw(10, 2);
    EXPECT_EQ(await(accountController->grantFirstLoginReward()), -1);
    EXPECT_EQ(stored("viptime"), QString("9223372036854775000"));
    EXPECT_EQ(formatVipExpiry("9223372036854775000"), std::nullopt);
    // The limit itself still counts as a date; one second more was refused as a server time above.
    EXPECT_TRUE(formatVipExpiry(QString::number(MaxAccountSeconds)).has_value());
}

TEST_F(LoginTest, NonDigitExpiryGrantsNothingAndStaysPending)
{
    store("viptime", "tomorrow");
    EXPECT_EQ(await(accountController->grantFirstLoginReward()), -1);
    EXPECT_EQ(stored("viptime"), QString("tomorrow"));
    // The flag must stay unset when the grant fails, or the user would lose the reward without
    // having got any days.
    EXPECT_EQ(stored("first_login_reward_received"), std::nullopt);
    EXPECT_TRUE(await(isFirstLoginRewardPending()));
    EXPECT_TRUE(logs.mentions("===== 发放首次奖励失败: "));
}

TEST_F(LoginTest, SecondGrantWhileOneRunsGetsNothing)
{
    account.service.setVariant("/share/time.php", Variant::Stall); // holds the first grant
    account.stallsEndAfter(1000);
    draw(0, 0);
    // A QCoro task runs at once up to its first wait, so this grant is already under way, held at
    // time.php, when the second is asked for.
    auto first = accountController->grantFirstLoginReward();
    EXPECT_EQ(await(accountController->grantFirstLoginReward()), -1);
    // The stalled time request does not cost the user the reward: the first grant still ends with
    // the 5 days of draw(0, 0).
    EXPECT_EQ(await(std::move(first)), 5);
    // One request means that the second grant was turned away before it asked for the time.
    EXPECT_EQ(account.countOf("/share/time.php"), 1);
}

TEST_F(LoginTest, FirstLoginShowsTheResultAndASecondDoesNot)
{
    account.service.fixedTime = 1772330000;
    // Tier 29-30 with offset 1: 29 + 1 = 30.
    draw(99, 1); // 30 days
    logInAndSettle("ann", "pw");
    EXPECT_TRUE(logs.contains("===== 检测到首次登录，开始抽奖 ====="));
    const auto results = dialogsOf("LotteryResultDialog.qml");
    ASSERT_EQ(results.size(), 1);
    const QString expiry = *stored("viptime");
    EXPECT_EQ(expiry, QString::number(1772330000 + 30 * 86400));

    // Log out, log in again with another account: no lottery.
    await(accountController->logOut());
    logInAndSettle("bob", "pw");
    EXPECT_EQ(dialogsOf("LotteryResultDialog.qml").size(), 1);
    // Logging out has emptied the expiry but not the reward flag, which belongs to the device and
    // not to the account. Bob therefore gets neither a draw nor Ann's days.
    EXPECT_EQ(stored("viptime"), QString(""));
    EXPECT_EQ(stored("username"), QString("bob"));
}

TEST_F(LoginTest, LoginRefreshesAndOpensTheMemberCentreOnce)
{
    store("first_login_reward_received", "true");
    account.service.deviceInviter = "zed";
    // The home page has to be registered before the login, so that the login finds it and
    // refreshes it.
    auto *home = ControllerRegistry::instance().put<HomeBannerController>(new QuietHome);
    logInAndSettle("ann", "pw");
    EXPECT_TRUE(Clock::requested().contains(LoginController::ShareDelayMs));
    EXPECT_EQ(stack(), QStringList{"/share"});
    EXPECT_TRUE(spinUntil([&] { return accountController->isLoggedIn() && home->loggedIn(); }));
    EXPECT_EQ(home->userName(), QStringLiteral("ann"));
    // The inviter's name arrives in a request of its own, after the login has ended, hence the
    // wait.
    EXPECT_TRUE(spinUntil([&] { return stored("usernameupup") == QString("zed"); }));

    // Already on "/share": not pushed again.
    logInAndSettle("ann", "pw");
    EXPECT_EQ(stack(), QStringList{"/share"});

    // An inviter answer that does not declare JSON is a failure: nothing stored.
    account.service.deviceInviter = "yan";
    // The reply carries "yan" as its inviter, so a stored "zed" shows that the reply was not
    // taken.
    account.service.setVariant("/share", Variant::Undeclared);
    LogCapture log;
    logInAndSettle("ann", "pw");
    // The reply is logged, then read in the same turn.
    ASSERT_TRUE(spinUntil([&] { return log.mentions(QStringLiteral("======ipipip")) && log.mentions(QStringLiteral("yan")); }));
    EXPECT_EQ(stored("usernameupup"), QString("zed"));
}

TEST_F(LoginTest, NewcomerDialogOnlyWhilePendingAndShown)
{
    // Nothing is stored, and a missing flag counts as pending.
    await(login->showNewcomerDialogIfPending());
    EXPECT_EQ(dialogsOf("NewcomerRewardDialog.qml").size(), 1);
    EXPECT_TRUE(Clock::requested().contains(LoginController::NewcomerDelayMs));

    // Leaving before the delay ends: no dialog.
    DialogService::instance().clearHistory();
    // The task is not awaited yet: it stands in its delay while closeAll() ends the page, and has
    // to notice that when it resumes.
    auto pending = login->showNewcomerDialogIfPending();
    ControllerRegistry::instance().closeAll(); // the page closes
    await(std::move(pending));
    EXPECT_TRUE(dialogsOf("NewcomerRewardDialog.qml").isEmpty());

    // Received already: no dialog.
    store("first_login_reward_received", "true");
    // closeAll() has ended the first login page, so the last part needs a new one.
    auto *again = ControllerRegistry::instance().put<LoginController>(new QuietLogin);
    await(again->showNewcomerDialogIfPending());
    EXPECT_TRUE(dialogsOf("NewcomerRewardDialog.qml").isEmpty());
}


} // namespace
