// The login page and the member centre as pages: their controls reach the
// controllers (the logic itself is tested on the controllers).

#include "AccountFixture.h"
#include "QmlPageHarness.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"

#include <QQuickItem>
#include <QTest>

using namespace yj;
using namespace yj::test;

namespace {

// Drives the login page, the member centre and the invitees page with real mouse clicks and checks
// what comes out at the other end: the form the fake server received, a toast, the navigator's
// stack or the pixels on screen. load pushes a page on the navigator and puts the same QML into
// the harness, so both agree on the route; tap clicks an item found by name. Stored keys and fake
// users are set before load. Replies arrive through the event loop, so the tests spin until a
// value is there before they check the rest.
class AccountPagesTest : public AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
    }
    void TearDown() override
    {
        // The metrics are a singleton that outlives the test; without this a later test in the
        // same process would inherit the phone size.
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        AccountFixture::TearDown();
    }
    QObject *load(QmlPageHarness &h, const char *page, const QVariantMap &args = {})
    {
        const QUrl url(QStringLiteral("qrc:/Yunjian/Account/%1.qml").arg(QLatin1String(page)));
        Navigator::instance().pushPage(url, args);
        // topId must be read after the push: it is the id of the entry just made, and the page
        // receives it as its routeId.
        return h.loadPage(url, {{"routeId", Navigator::instance().topId()}, {"routeArgs", args}});
    }
    static void tap(QmlPageHarness &h, const QString &name)
    {
        auto *item = qobject_cast<QQuickItem *>(h.find(name));
        // A fatal assertion in a helper returns from the helper alone: the failure is recorded,
        // but the calling test goes on.
        ASSERT_TRUE(item) << name.toStdString();
        // The click goes to the window, so normal hit-testing decides who gets it. An item of 100
        // by 40 whose corner lies at (20, 300) is clicked at (70, 320).
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    }
};

TEST_F(AccountPagesTest, LoginPageSendsWhatWasTyped)
{
    // Without this key the login page opens with the newcomer dialog, as the screenshot test
    // shows, and that could take the taps.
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
    // The spaces do not reach the server: the form checked below holds the bare name.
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
    // Password, points, inviter and invitees; the 10 comes back in points() and in the toast.
    account.service.users["ann"] = {"pw", 10, "", {}};
    store("username", "ann");
    QmlPageHarness h;
    ASSERT_TRUE(load(h, "MemberCentrePage"));
    auto *a = ControllerRegistry::instance().find<AccountController>();
    // The label is checked only after the account reply has reached the controller.
    ASSERT_TRUE(spinUntil([&] { return a->points() == "10"; }));
    ASSERT_TRUE(h.waitFor("memberHeader"));
    EXPECT_EQ(h.find("memberPoints")->property("text").toString(), QStringLiteral("积分：10"));
    EXPECT_FALSE(qobject_cast<QQuickItem *>(h.find("memberLoginCard"))->isVisible());

    tap(h, "exchangeButton7"); // 40 points: too few
    ASSERT_TRUE(spinUntil([] { return !ToastService::instance().history().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"当前积分 10，需要 40 积分"});

    tap(h, "memberInviteesButton");
    // No spin is needed: the route is on the stack by the time the click returns.
    ASSERT_EQ(stack().last(), QStringLiteral("InviteesPage"));
    EXPECT_EQ(Navigator::instance().stack().last().arguments.value("userName").toString(), QStringLiteral("ann"));
}

// A pasted name of 32,767 characters with line breaks, and such an inviter:
// each stays on its one line inside the header, elided; the top bar hides
// the column that scrolls beneath it.
TEST_F(AccountPagesTest, MemberCentreHeaderKeepsLongTextsOnTheirLinesUnderAnOpaqueBar)
{
    QString pasted;
    while (pasted.size() < 32767)
        pasted += QStringLiteral("很长的名字 long name\n");
    // The phrase has 16 UTF-16 units, so 2048 rounds make 32768 and this drops just the last line
    // break.
    pasted.truncate(32767);
    account.service.users[pasted] = {"pw", 10, pasted, {}};
    store("username", pasted);
    QmlPageHarness h;
    ASSERT_TRUE(load(h, "MemberCentrePage"));
    auto *a = ControllerRegistry::instance().find<AccountController>();
    ASSERT_TRUE(spinUntil([&] { return a->points() == "10" && !a->inviterText().isEmpty(); }));
    auto *header = qobject_cast<QQuickItem *>(h.find("memberHeader"));
    ASSERT_TRUE(header && header->isVisible());
    for (const char *name : {"memberUserName", "memberInviter"}) {
        SCOPED_TRACE(name);
        auto *text = qobject_cast<QQuickItem *>(h.find(name));
        ASSERT_TRUE(text);
        ASSERT_TRUE(text->isVisible());
        EXPECT_EQ(text->property("lineCount").toInt(), 1);
        EXPECT_TRUE(text->property("truncated").toBool());
        EXPECT_LE(text->property("paintedWidth").toReal(), text->width());
        // Twice the pixel size leaves room for one line with its ascent and descent: a 15 pixel
        // font may paint 30, which two lines would exceed.
        EXPECT_LE(text->property("paintedHeight").toReal(), text->property("font").value<QFont>().pixelSize() * 2);
        const QRectF inHeader = text->mapRectToItem(header, QRectF(0, 0, text->width(), text->height()));
        EXPECT_GE(inHeader.left(), 0);
        EXPECT_LE(inHeader.right(), header->width());
    }
    EXPECT_LT(header->height(), 260) << "the header keeps its few lines";

    // Scrolled so that the blue header lies under the top bar: the bar shows
    // its own colour there, nothing of the header.
    auto *scroller = h.find("memberScroller");
    auto *bar = qobject_cast<QQuickItem *>(h.find("memberTopBar"));
    ASSERT_TRUE(scroller && bar);
    scroller->setProperty("contentY", 100);
    const QPointF probe = header->mapToScene(QPointF(header->width() - 20, 0));
    // Only the x of the probe is used; the y is 6 below the top of the bar.
    const QPointF inBar = bar->mapFromScene(QPointF(probe.x(), bar->mapToScene(QPointF(0, 6)).y()));
    ASSERT_TRUE(bar->contains(inBar));
    // Without this guard the colour check would also pass with no header behind the bar.
    ASSERT_LT(header->mapToScene(QPointF(0, 0)).y(), bar->mapToScene(QPointF(0, 6)).y()) << "scrolled under the bar";
    const QImage shot = h.window()->grabWindow();
    // The grabbed image is in device pixels: at a ratio of 2, the scene point (300, 6) is pixel
    // (600, 12).
    const QPointF at = bar->mapToScene(inBar) * shot.devicePixelRatio();
    const QColor seen = shot.pixelColor(at.toPoint());
    const QColor expected = ThemeState::instance().card();
    EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green())
                  + std::abs(seen.blue() - expected.blue()),
              6)
        << seen.name().toStdString() << " instead of " << expected.name().toStdString();
}

TEST_F(AccountPagesTest, TopBarBackLeavesThePageWhileASnackBarShows)
{
    // The login's snack bar still shows when the user opens the invitees
    // from the member centre and goes back: one tap leaves the page, and the
    // snack bar stays for its time.
    account.service.users["ann"] = {"pw", 10, "", {}};
    store("username", "ann");
    // Gives the back button a page to return to, below the one that load pushes.
    ASSERT_TRUE(Navigator::instance().push("/share"));
    QmlPageHarness h;
    ASSERT_TRUE(load(h, "InviteesPage", {{"userName", "ann"}}));
    ASSERT_TRUE(spinUntil([&] { return !h.find("inviteesLoading")->property("visible").toBool(); }));
    SnackBarService::instance().show(QStringLiteral("登录成功"), 4000);
    tap(h, "accountTopBarBack");
    // Had the tap closed just the snack bar, InviteesPage would still be on the stack.
    EXPECT_EQ(stack().join(QLatin1Char(',')), QStringLiteral("/share"));
    EXPECT_TRUE(SnackBarService::instance().isShowing());
    SnackBarService::instance().close();
}

} // namespace
