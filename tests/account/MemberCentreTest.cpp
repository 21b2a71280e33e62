// The member centre's actions: the points exchange, the poster's two
// requests and the invitation link, the new-user ad-free day and the
// reward callback of the advertisement gate.

#include "AccountFixture.h"
#include "account/service/VipExpiry.h"
#include "playback/state/PlayerAccountActions.h"
#include "playback/state/PlayerGlobals.h"

#include <QSignalSpy>

using namespace yj;
using namespace yj::test;
using Variant = AccountServiceFake::Variant;

namespace {

// Calls the member centre's actions on an AccountController and checks what they send, store, show
// and open. loggedIn() prepares most exchange tests: it enters the user in the fake service,
// stores the name and refreshes the controller, which then holds the points the exchange is first
// checked against. An exchange goes on to the service, extends the stored "viptime" and refreshes
// the points. The ad gate tests work on PlayerGlobals, a singleton, and on the key "time", which
// is in milliseconds while "viptime" is in seconds.
class MemberCentreTest : public AccountFixture {
protected:
    AccountController *loggedIn(const QString &name, qint64 points)
    {
        account.service.users[name] = {"pw", points, "", {}};
        store("username", name);
        AccountController *a = quietAccount();
        await(a->refreshLoginState());
        return a;
    }
    QList<DialogService::Request> successDialogs() const
    {
        QList<DialogService::Request> out;
        for (const auto &r : DialogService::instance().history())
            if (r.message.endsWith(QLatin1String("ExchangeSuccessDialog.qml")))
                out << r;
        return out;
    }
    static constexpr qint64 Day = 86400;
    static constexpr qint64 Server = 1772330000;
};

TEST_F(MemberCentreTest, TooFewPointsSendNothing)
{
    AccountController *a = quietAccount();
    // The refresh is what fills in the "0" for a logged-out user; the toast below quotes it.
    await(a->refreshLoginState()); // logged out: points "0"
    await(a->exchangePointsForVip(1, 10));
    EXPECT_EQ(toasts(), QStringList{"当前积分 0，需要 10 积分"});
    EXPECT_EQ(account.countOf("/share/reduce_jifen.php"), 0);
}

TEST_F(MemberCentreTest, PointsThatAreNoNumberCountAsZero)
{
    account.fake.route("POST", "/share/get_userinfo.php",
                       FakeResponse::json(R"({"code":200,"data":{"jifen":"很多","rentou":1,"usernameup":""}})"));
    store("username", "ann");
    AccountController *a = quietAccount();
    await(a->refreshLoginState());
    ASSERT_EQ(a->points(), QStringLiteral("很多"));
    await(a->exchangePointsForVip(1, 10));
    // The toast shows the text as the service sent it, though it counts as 0 in the comparison.
    EXPECT_EQ(toasts(), QStringList{"当前积分 很多，需要 10 积分"});
    EXPECT_EQ(account.countOf("/share/reduce_jifen.php"), 0);
}

// A balance beyond 32 bits is a balance like any other.
TEST_F(MemberCentreTest, LargeBalancesAreEnough)
{
    store("username", "ann");
    AccountController *a = quietAccount();
    // The first value is one above the largest signed 32-bit number, the last is the largest
    // signed 64-bit one.
    for (const char *points : {"2147483648", "3000000000", "9223372036854775807"}) {
        SCOPED_TRACE(points);
        const QByteArray body = QByteArray(R"({"code":200,"data":{"jifen":")") + points + R"(","rentou":1,"usernameup":""}})";
        account.fake.route("POST", "/share/get_userinfo.php", FakeResponse::json(body));
        await(a->refreshLoginState());
        ASSERT_EQ(a->points(), QString::fromLatin1(points));
        // Requests add up over the loop, so the check is for one more than before.
        const int sentBefore = account.countOf("/share/reduce_jifen.php");
        ToastService::instance().clearHistory();
        await(a->exchangePointsForVip(360, 500));
        EXPECT_EQ(account.countOf("/share/reduce_jifen.php"), sentBefore + 1);
        // The outcome of the exchange does not matter here, just that no toast complains about too
        // few points.
        for (const QString &t : toasts())
            EXPECT_FALSE(t.startsWith(QStringLiteral("当前积分"))) << t.toStdString();
    }
}

TEST_F(MemberCentreTest, ExactPointsExchangeAndExtendTheExpiry)
{
    account.service.fixedTime = Server;
    // The balance equals the price, which has to be enough.
    AccountController *a = loggedIn("ann", 40);
    store("viptime", QString::number(Server + 3 * Day));
    await(a->exchangePointsForVip(7, 40));
    EXPECT_EQ(account.formOf("/share/reduce_jifen.php"),
              (QList<QPair<QString, QString>>{{"username", "ann"}, {"amount", "40"}}));
    // The 7 days go on top of the 3 still left, so 10 days from the server's time.
    EXPECT_EQ(stored("viptime"), QString::number(Server + 10 * Day));
    EXPECT_EQ(a->points(), QStringLiteral("0")); // refreshed from the service
    EXPECT_EQ(a->vipExpiryText(), *formatVipExpiry(QString::number(Server + 10 * Day)));
    ASSERT_EQ(successDialogs().size(), 1);
    EXPECT_TRUE(loadingClosed());
}

TEST_F(MemberCentreTest, ExpiredOrUnknownTimeCountsFromNow)
{
    ScopedWallClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
    account.service.fixedTime = Server;
    // The balance covers both exchanges below: 100 - 40 leaves 60, and the second costs 10.
    AccountController *a = loggedIn("ann", 100);
    store("viptime", QString::number(Server - 9 * Day));
    await(a->exchangePointsForVip(7, 40));
    EXPECT_EQ(stored("viptime"), QString::number(Server + 7 * Day));

    // time.php fails: the device clock.
    account.service.setVariant("/share/time.php", Variant::Status500);
    // An empty expiry counts as none, so the day starts now.
    store("viptime", "");
    await(a->exchangePointsForVip(1, 10));
    EXPECT_EQ(stored("viptime"), QString::number(clock.now().toSecsSinceEpoch() + Day));
    // The history holds the dialogs of both exchanges.
    EXPECT_EQ(successDialogs().size(), 2);
    EXPECT_TRUE(loadingClosed());
}

TEST_F(MemberCentreTest, RefusalsAndFailuresCloseTheLoadingIndicator)
{
    // A code sent as the text "200" shows the service's message but is no success: the expiry
    // stays empty and no dialog opens. Of the five cases, the status 500 alone is reported as an
    // error.
    const struct {
        const char *name;
        Variant variant;
        qint64 serverPoints;
        QString toast;
        int reports;
    } cases[] = {
        {"refused with msg", Variant::Normal, 5, "积分不足", 0},
        {"refused without msg", Variant::NoMessage, 5, "兑换失败，请稍后重试", 0},
        {"code as text", Variant::CodeAsText, 100, "兑换成功", 0},
        {"not an object", Variant::NotObject, 100, "网络错误，请稍后重试", 0},
        {"status 500", Variant::Status500, 100, "网络错误，请稍后重试", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        account.fake.clearRequests();
        ToastService::instance().clearHistory();
        AccountController *a = loggedIn("ann", 100); // the app sees 100 points
        // Lowered after loggedIn() has fetched 100, so the app's own check passes and the refusal
        // has to come from the service. The next case's loggedIn() writes the user anew.
        account.service.users["ann"].points = c.serverPoints;
        account.service.setVariant("/share/reduce_jifen.php", c.variant);
        store("viptime", "");
        await(a->exchangePointsForVip(7, 40));
        EXPECT_EQ(toasts(), QStringList{c.toast});
        EXPECT_EQ(stored("viptime"), QString(""));
        EXPECT_TRUE(successDialogs().isEmpty());
        EXPECT_TRUE(loadingClosed());
        EXPECT_EQ(account.errorReports().size(), c.reports);
        // Ends this case's controller, and settle() lets pending work finish, so that the next
        // case starts with a new one.
        ControllerRegistry::instance().closeAll();
        settle();
    }
}

TEST_F(MemberCentreTest, NonDigitExpiryIsANetworkError)
{
    AccountController *a = loggedIn("ann", 100);
    store("viptime", "later");
    // 100 points cover the price of 40, so it is the expiry text that fails; the user sees the
    // same toast as for a failed request.
    await(a->exchangePointsForVip(7, 40));
    EXPECT_EQ(toasts(), QStringList{"网络错误，请稍后重试"});
    EXPECT_TRUE(loadingClosed());
}

TEST_F(MemberCentreTest, PosterOpensWithTheEncodedLink)
{
    // The name must be encoded as one query value: a bare "&" or "#" would cut it short, and a "+"
    // could be read as a space. Names outside ASCII go as the percent codes of their UTF-8 bytes.
    const struct {
        std::optional<QString> name;
        QString tail;
    } cases[] = {
        {QString("ann42"), "share/?username=ann42"},
        {QString("a b&c#d+e"), "share/?username=a%20b%26c%23d%2Be"},
        {QString("小明"), "share/?username=%E5%B0%8F%E6%98%8E"},
        {std::nullopt, "share/?username="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tail.toStdString());
        Navigator::instance().reset();
        AppRoutes::install(Navigator::instance());
        ControllerRegistry::instance().closeAll();
        settle();
        // In the last case the name stored by the case before has not been removed. The new
        // controller has not been refreshed, though, so it holds no name and the link ends after
        // "username=".
        AccountController *a = c.name ? loggedIn(*c.name, 0) : quietAccount();
        await(a->openSharePoster());
        ASSERT_EQ(stack(), QStringList{"SharePosterPage"});
        const QVariantMap args = Navigator::instance().stack().last().arguments;
        EXPECT_EQ(args.value("link").toString(), "https://yj.example/" + c.tail);
        EXPECT_EQ(args.value("imageUrl").toString(), account.service.posterUrl);
        EXPECT_TRUE(loadingClosed());
    }
}

TEST_F(MemberCentreTest, PosterNeedsBothReplies)
{
    for (const char *path : {"/share/get_url.php", "/share/get_imgurl.php"}) {
        for (Variant v : {Variant::CodeAsText, Variant::NotObject, Variant::Status500, Variant::Refuse}) {
            SCOPED_TRACE(std::string(path) + " " + std::to_string(int(v)));
            // One path is broken at a time while the other answers normally, so each of the eight
            // rounds shows that one bad reply is enough to stop the poster.
            account.service.clearVariants();
            account.service.setVariant(path, v);
            ToastService::instance().clearHistory();
            AccountController *a = quietAccount();
            await(a->openSharePoster());
            EXPECT_EQ(toasts(), QStringList{"网络配置获取失败请重试"});
            EXPECT_TRUE(stack().isEmpty());
            EXPECT_TRUE(loadingClosed());
        }
    }
}

TEST_F(MemberCentreTest, NewUserDayOnlyOnce)
{
    ScopedWallClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
    auto &g = PlayerGlobals::instance();
    g.setAdGateUp(true);
    PlayerAccountActions::instance().skipAsNewUser(); // the gate's "新用户跳过"
    // skipAsNewUser() gives nothing to await, so the toast marks the end of the grant.
    EXPECT_TRUE(spinUntil([] { return !ToastService::instance().history().isEmpty(); }));
    EXPECT_FALSE(g.adGateUp());
    EXPECT_EQ(toasts(), QStringList{"恭喜获得1天免广特权"});
    EXPECT_EQ(stored("time"), QString::number(clock.now().toMSecsSinceEpoch() + 86400000));
    EXPECT_EQ(stored("usernew"), QString("str"));

    g.setAdGateUp(true);
    // Five seconds later a second grant would store a different time, so the unchanged value below
    // proves that nothing was written.
    clock.advance(5000);
    await(grantNewUserAdFreeDay());
    EXPECT_EQ(toasts().last(), QStringLiteral("您已经领取过了请观看广告吧"));
    // A refused grant leaves the gate up, and the user still has to watch the advertisement.
    EXPECT_TRUE(g.adGateUp());
    EXPECT_EQ(stored("time"), QString::number(QDateTime(QDate(2026, 3, 1), QTime(10, 0)).toMSecsSinceEpoch() + 86400000));
    // The globals outlive the test, so the gate is put down for the tests after it.
    g.setAdGateUp(false);
}

TEST_F(MemberCentreTest, RewardAdWatchedEndsTheGateUntilMidnight)
{
    ScopedWallClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 30), Qt::LocalTime));
    auto &g = PlayerGlobals::instance();
    g.setAdGateUp(true);
    PlayerAccountActions::instance().rewardAdWatched();
    EXPECT_TRUE(logs.contains("++++++++激励广告播放触发"));
    EXPECT_FALSE(g.adGateUp());
    // The reward ends at the next midnight and not after 24 hours: watched at 23:30, it lasts 30
    // minutes.
    EXPECT_EQ(stored("time"), QString::number(QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch()));
}

TEST_F(MemberCentreTest, ViewingResetLowersTheGate)
{
    auto &g = PlayerGlobals::instance();
    // Raised first, so that the reset has something to lower.
    g.setAdGateUp(true);
    g.resetForViewing();
    EXPECT_FALSE(g.adGateUp());
}

} // namespace
