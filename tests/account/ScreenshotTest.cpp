// Screenshots of the account pages at phone (390 × 844) and tablet
// (820 × 1180) sizes in light and dark, for looking at (no assertions on
// pixels). They land in $YJ_SCREENSHOT_DIR or ./screenshots.

#include "AccountFixture.h"
#include "QmlPageHarness.h"
#include "account/login/LoginController.h"
#include "frame/database/VideoTableAccess.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"
#include "playback/state/PlayerGlobals.h"

#include <QQuickItem>

using namespace yj;
using namespace yj::test;

namespace {

// Renders the account pages, the share poster, the Mine tab and the ad gate in four looks, each a
// screen size with a light or dark theme, and saves a picture of every state it sets up. SetUp
// applies the look to the metrics and theme singletons before a page is loaded and fills the fake
// service with two users. A test then brings a page into a known state, waits for a named item or
// a controller value and takes the shot. Where a test loads pages one after another, it closes the
// controllers and settles in between, so that a page does not start with its predecessor's state.
struct Look {
    const char *name;
    QSize size;
    bool dark;
};

class AccountScreenshots : public AccountFixture, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running. The Mine tab test writes its
        // rows into this database.
        ASSERT_TRUE(folders.openVideoDatabase());
        const Look look = GetParam();
        ScreenMetrics::instance().setOverrideSize(QSizeF(look.size));
        ThemeState::instance().setMode(look.dark ? ThemeState::Mode::Dark : ThemeState::Mode::Light);
        // ann has 260 points, bob as inviter and three invitees. The third row gives its numbers
        // as text and the others as plain numbers, so the list is drawn from both forms.
        account.service.users["ann"] = {"pw", 260, "bob", nlohmann::ordered_json::parse(R"([
            {"username":"小明","jifen":35,"rentou":2},{"username":"alice","jifen":10,"rentou":0},
            {"username":"看剧达人","jifen":"120","rentou":"5"}])")};
        account.service.users["bob"] = {"pw", 0, "", {}};
    }
    void TearDown() override
    {
        // Theme and size live in singletons, so both go back to their defaults for the tests that
        // follow.
        ThemeState::instance().setMode(ThemeState::Mode::Light);
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        AccountFixture::TearDown();
    }
    // The look's name ends the file name, so the looks do not overwrite each other: login-lottery
    // in phone-dark becomes account-login-lottery-phone-dark.
    QString shotName(const char *what) const
    {
        return QStringLiteral("account-%1-%2").arg(QLatin1String(what), QLatin1String(GetParam().name));
    }
    // Loads a route page at the look's size, with the navigator's overlays.
    QObject *load(QmlPageHarness &h, const char *page, const QVariantMap &args = {})
    {
        const QUrl url(QStringLiteral("qrc:/Yunjian/Account/%1.qml").arg(QLatin1String(page)));
        Navigator::instance().pushPage(url, args);
        QObject *o = h.loadPage(url, {{"routeId", Navigator::instance().topId()}, {"routeArgs", args}}, GetParam().size);
        h.addOverlayRoutes();
        return o;
    }
    // Stores the login and awaits the refresh, so the state is complete before a page is loaded.
    // No page has made the controller at this point, hence findOrCreate.
    void loggedIn(const QString &viptime)
    {
        store("username", "ann");
        store("viptime", viptime);
        auto *a = ControllerRegistry::instance().findOrCreate<AccountController>();
        await(a->refreshLoginState());
    }
    // The condition is never true, so this runs the event loop until the timeout of 300 and gives
    // animations time to move on before a shot.
    static void pause() { spinUntil([] { return false; }, 300); }
};

TEST_P(AccountScreenshots, Login)
{
    QmlPageHarness h;
    ASSERT_TRUE(load(h, "LoginPage"));
    ASSERT_TRUE(h.waitFor("newcomerRewardDialog"));
    pause();
    EXPECT_FALSE(h.screenshot(shotName("login-newcomer")).isEmpty());
    // Closed first, so that the next picture shows the lottery dialog without this one.
    Navigator::instance().closeTopOverlay();
    // Opened directly with a fixed result, so no draw takes place and the text is known in
    // advance.
    DialogService::instance().open(QUrl(QString::fromLatin1(LotteryResultDialogUrl)), {{"days", 17}, {"dismissible", false}});
    ASSERT_TRUE(h.waitFor("lotteryResultDialog"));
    pause();
    EXPECT_FALSE(h.screenshot(shotName("login-lottery")).isEmpty());
    EXPECT_EQ(h.find("lotteryDaysText")->property("text").toString(), QStringLiteral("您抽中了 17 天免广特权"));
}

TEST_P(AccountScreenshots, MemberCentre)
{
    {
        // The harness sits in an inner scope so that its page is gone before the controllers it
        // uses are closed.
        QmlPageHarness h;
        ASSERT_TRUE(load(h, "MemberCentrePage"));
        auto *a = ControllerRegistry::instance().find<AccountController>();
        ASSERT_TRUE(spinUntil([&] { return !a->inviterText().isEmpty(); }));
        pause();
        EXPECT_FALSE(h.screenshot(shotName("member-logged-out")).isEmpty());
    }
    // Starts the logged-in half afresh: controllers closed, navigator emptied and its routes
    // installed again, pending events handled. Only then is the login stored.
    ControllerRegistry::instance().closeAll();
    Navigator::instance().reset();
    AppRoutes::install(Navigator::instance());
    settle();
    // viptime is text holding seconds since the epoch: 30 × 86400 puts it 2,592,000 seconds, or 30
    // days, ahead.
    loggedIn(QString::number(WallClock::nowMs() / 1000 + 30 * 86400));
    QmlPageHarness h;
    ASSERT_TRUE(load(h, "MemberCentrePage"));
    pause();
    EXPECT_FALSE(h.screenshot(shotName("member-logged-in")).isEmpty());
    auto *a = ControllerRegistry::instance().find<AccountController>();
    // ann's 260 points cover the 40 asked for 7 days, so the success dialog opens.
    await(a->exchangePointsForVip(7, 40));
    ASSERT_TRUE(h.waitFor("exchangeSuccessDialog"));
    pause();
    EXPECT_FALSE(h.screenshot(shotName("member-exchange")).isEmpty());
}

TEST_P(AccountScreenshots, Invitees)
{
    {
        // A reply that does not come keeps the page in its loading state long enough to be
        // photographed.
        account.fake.route("POST", "/share/get_downline.php", FakeResponse::hanging());
        QmlPageHarness h;
        ASSERT_TRUE(load(h, "InviteesPage", {{"userName", "ann"}}));
        ASSERT_TRUE(h.waitFor("inviteesLoading"));
        pause();
        EXPECT_FALSE(h.screenshot(shotName("invitees-loading")).isEmpty());
    }
    ControllerRegistry::instance().closeAll();
    settle();
    // Puts the service's normal answers back in place of the hanging one; the pages below depend
    // on them.
    account.service.install(account.fake);
    {
        QmlPageHarness h;
        // The fake has no user of this name, which brings up the empty state.
        ASSERT_TRUE(load(h, "InviteesPage", {{"userName", "nobody"}}));
        ASSERT_TRUE(h.waitFor("inviteesEmpty"));
        pause();
        EXPECT_FALSE(h.screenshot(shotName("invitees-empty")).isEmpty());
    }
    ControllerRegistry::instance().closeAll();
    settle();
    QmlPageHarness h;
    ASSERT_TRUE(load(h, "InviteesPage", {{"userName", "ann"}}));
    ASSERT_TRUE(h.waitFor("inviteesList"));
    pause();
    EXPECT_FALSE(h.screenshot(shotName("invitees-list")).isEmpty());
}

TEST_P(AccountScreenshots, Poster)
{
    // The demo's poster image, served by the fake.
    QFile image(QStringLiteral(YJ_DEMO_DIR) + "/content/account/share-poster/poster.png");
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    // The route has to exist before the page loads and asks for its picture.
    account.fake.route("/poster.png", FakeResponse::bytes(image.readAll(), "image/png"));
    QmlPageHarness h;
    QObject *page = load(h, "SharePosterPage",
                         {{"link", invitationLink("https://yj.example/", "ann")}, {"imageUrl", account.service.posterUrl}});
    ASSERT_TRUE(page);
    ASSERT_TRUE(h.waitFor("posterQrCode"));
    auto *picture = h.find("posterImage");
    // The picture loads asynchronously; a shot taken earlier could lack it.
    ASSERT_TRUE(spinUntil([&] { return picture->property("status").toInt() == 1; })); // Image.Ready
    EXPECT_FALSE(h.screenshot(shotName("poster")).isEmpty());
    // The software renderer lets an image's texture go only while its
    // window still renders: the page leaves before the window.
    delete page;
    // This frame is drawn without the page, which gives the renderer its chance to drop the
    // texture.
    h.window()->grabWindow();
    settle();
}

TEST_P(AccountScreenshots, MineTab)
{
    const struct {
        const char *what;
        // Days of VIP left from now; without a value no viptime is stored.
        std::optional<qint64> daysAhead;
        bool logged;
    } cases[] = {{"mine-vip", 30, true}, {"mine-plain", std::nullopt, true}, {"mine-logged-out", std::nullopt, false}};
    for (const char *name : {"山河远方", "星海来信", "夏日海风：一部名字很长很长的剧集"})
        ASSERT_TRUE(VideoTableAccess(QLatin1StringView("post")).insert({{"name", name}, {"imgurl", ""}, {"detaillist", "1"}}));
    for (const auto &c : cases) {
        ControllerRegistry::instance().closeAll();
        settle();
        // Both files go before each case; otherwise the third, logged-out case would still find
        // ann from the one before.
        QFile::remove(JsonFileStore::fileForKey("username"));
        QFile::remove(JsonFileStore::fileForKey("viptime"));
        if (c.logged)
            store("username", "ann");
        if (c.daysAhead)
            store("viptime", QString::number(WallClock::nowMs() / 1000 + *c.daysAhead * 86400));
        QmlPageHarness h;
        // Loaded straight into the harness with a fixed routeId; nothing is pushed on the
        // navigator.
        ASSERT_TRUE(h.loadPage(QUrl("qrc:/Yunjian/Account/MinePage.qml"), {{"routeId", 3}}, GetParam().size));
        auto *a = ControllerRegistry::instance().find<AccountController>();
        ASSERT_TRUE(spinUntil([&] { return a && !a->inviterText().isEmpty(); }));
        pause();
        EXPECT_FALSE(h.screenshot(shotName(c.what)).isEmpty());
        // What the card shows: gold for a VIP, the logged-out prompt otherwise.
        EXPECT_EQ(h.find("mineAccountCard")->property("shade").toString(), c.daysAhead ? "gold" : "blue");
        EXPECT_EQ(qobject_cast<QQuickItem *>(h.find("mineLoggedOut"))->isVisible(), !c.logged);
    }
}

TEST_P(AccountScreenshots, AdGateOverPlayer)
{
    QmlPageHarness h;
    // The gate gets a 16:9 area of the look's width. The division is on integers: 390 gives 219
    // and 820 gives 461.
    auto *gate = qobject_cast<QQuickItem *>(h.loadPage(QUrl("qrc:/Yunjian/Playback/AdGateOverlay.qml"), {},
                                                      QSize(GetParam().size.width(), GetParam().size.width() * 9 / 16)));
    ASSERT_TRUE(gate);
    PlayerGlobals::instance().setAdGateUp(true);
    ASSERT_TRUE(h.waitFor("adGateOverlay"));
    pause();
    EXPECT_FALSE(h.screenshot(shotName("ad-gate")).isEmpty());
    EXPECT_TRUE(qobject_cast<QQuickItem *>(h.find("adGate_watch"))->isVisible());
    // The flag is global state and would otherwise still be up in the next test.
    PlayerGlobals::instance().setAdGateUp(false);
}

INSTANTIATE_TEST_SUITE_P(Looks, AccountScreenshots,
                         ::testing::Values(Look{"phone-light", {390, 844}, false}, Look{"phone-dark", {390, 844}, true},
                                           Look{"tablet-light", {820, 1180}, false},
                                           Look{"tablet-dark", {820, 1180}, true}),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             // Test names in GoogleTest may hold only letters, digits and
                             // underscores, so phone-light becomes phone_light; the file names
                             // keep the hyphen.
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

} // namespace
