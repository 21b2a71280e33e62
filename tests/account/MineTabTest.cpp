// The Mine tab as a page: the account card by login and VIP state, the
// recent history strip, the card's and tiles' targets, and logging out.

#include "AccountFixture.h"
#include "QmlPageHarness.h"
#include "account/mine/MineTabViews.h"
#include "catalogue/records/WatchRecordLists.h"
#include "frame/database/VideoTableAccess.h"
#include "frame/screen/ScreenMetrics.h"

#include <QQuickItem>
#include <QTest>

using namespace yj;
using namespace yj::test;
using Json = nlohmann::ordered_json;

namespace {

// Loads the Mine page from its QML in a window and reads or clicks its items by their object
// names. A test first puts its data into the stored keys, the fake service and the "post" table,
// then calls open(), which loads the page and looks up the two controllers behind it. Their data
// arrives later, so tests wait for the history count or for accountSettled() before they look at
// the page. Clicks go to screen positions, which is why the size is fixed and the layout has to be
// at rest; where they lead is read from the Navigator's stack.
constexpr int MainRoute = 3;

class MineTabTest : public AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        ASSERT_TRUE(folders.openVideoDatabase());
        // The clicks need the same layout on each machine, so the size is not left to the real
        // screen.
        ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
    }
    void TearDown() override
    {
        // The override sits in a singleton and would otherwise reach the tests that follow.
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        AccountFixture::TearDown();
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on with a record
    // missing.
    static void insertRecord(const Json &row) { ASSERT_TRUE(VideoTableAccess(QLatin1StringView("post")).insert(row)); }
    QObject *open(QmlPageHarness &harness)
    {
        QObject *page = harness.loadPage(QUrl("qrc:/Yunjian/Account/MinePage.qml"), {{"routeId", MainRoute}});
        // Looked up after the page has loaded; before that both pointers are null, so the waits
        // test them first.
        account_ = ControllerRegistry::instance().find<AccountController>();
        history = ControllerRegistry::instance().find<WatchHistoryController>();
        return page;
    }
    bool accountSettled()
    {
        // The inviter text is filled for logged-out users too, so it marks the end of the first
        // refresh in either state.
        return spinUntil([this] { return account_ && !account_->inviterText().isEmpty(); });
    }
    static bool visible(QmlPageHarness &h, const char *name)
    {
        auto *item = qobject_cast<QQuickItem *>(h.find(name));
        // An item that is not found counts as not visible, so a misspelt name would also satisfy
        // an EXPECT_FALSE.
        return item && item->isVisible();
    }
    static void tap(QmlPageHarness &h, const char *name)
    {
        auto *item = qobject_cast<QQuickItem *>(h.find(name));
        ASSERT_TRUE(item) << name;
        // The click is sent to the window at the item's centre, so it reaches whatever lies on top
        // there; an item still moving would be missed.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    AccountController *account_ = nullptr;
    WatchHistoryController *history = nullptr;
};

TEST_F(MineTabTest, RecentHistoryShowsTheTenNewest)
{
    // The times run from 0 to 14, so the ten newest are "剧14" down to "剧5".
    for (int i = 0; i < 15; ++i)
        insertRecord({{"name", "剧" + std::to_string(i)}, {"imgurl", ""}, {"time", i}, {"detaillist", "1"}});
    QmlPageHarness harness;
    ASSERT_TRUE(open(harness));
    // All 15 records must have been read before the strip's limit of 10 means anything.
    ASSERT_TRUE(spinUntil([&] { return history && history->count() == 15; }));
    ASSERT_TRUE(harness.waitFor("mineHistoryStrip"));
    auto *strip = harness.find("mineHistoryStrip");
    EXPECT_EQ(strip->property("count").toInt(), 10);
    const QVariantList shown = MineTabViews::instance().recent(history->recordsVariant());
    EXPECT_EQ(shown.first().toMap().value("name").toString(), QStringLiteral("剧14"));
    EXPECT_EQ(shown.last().toMap().value("name").toString(), QStringLiteral("剧5"));
    // the posters have softened corners (cut by the image provider)
    QObject *poster = harness.find("mineHistoryPoster");
    ASSERT_TRUE(poster);
    EXPECT_GT(poster->property("radius").toReal(), 0.0);
    tap(harness, "mineMoreHistory");
    EXPECT_EQ(stack(), QStringList{"WatchHistoryPage"});
}

TEST_F(MineTabTest, HistoryItemsOpenTheWatchPageWithTheirForm)
{
    // The record with a path in "detaillist" and the further detail fields is opened with 13
    // arguments; the one below, with "1" there, gets 8.
    insertRecord({{"name", "网页剧"}, {"laiyuan", "站"}, {"imgurl", ""}, {"time", 3}, {"detailurl", "d"}, {"detailua", ""},
                  {"xianlu", 0}, {"jishu", 1}, {"searchUrl", "s"}, {"detaillist", "//div"}, {"detailxl", "x"},
                  {"detailjs", "j"}, {"detailjsurl", "u"}});
    // Both records have the time 3, so the one inserted later comes first and becomes item 0.
    insertRecord({{"name", "接口剧"}, {"laiyuan", "站"}, {"imgurl", ""}, {"time", 3}, {"detailurl", "d"}, {"detailua", ""},
                  {"xianlu", 0}, {"jishu", 1}, {"detaillist", "1"}});
    QmlPageHarness harness;
    ASSERT_TRUE(open(harness));
    ASSERT_TRUE(spinUntil([&] { return history && history->count() == 2; }));
    ASSERT_TRUE(accountSettled()); // the card has its final height
    ASSERT_TRUE(harness.waitFor("mineHistoryStrip"));
    auto *card = qobject_cast<QQuickItem *>(harness.find("mineAccountCard"));
    auto *strip = qobject_cast<QQuickItem *>(harness.find("mineHistoryStrip"));
    // Laid out below the card once the card has its logged-out height.
    ASSERT_TRUE(spinUntil([&] { return strip->mapToScene({0, 0}).y() > card->mapToScene({0, card->height()}).y(); }));
    for (int i = 0; i < 2; ++i) {
        // Empties the stack and sets the routes again, so that the second tap is judged by its own
        // page alone.
        Navigator::instance().reset();
        AppRoutes::install(Navigator::instance());
        tap(harness, i == 0 ? "mineHistoryItem0" : "mineHistoryItem1");
        ASSERT_EQ(stack(), QStringList{"/kan"});
        const QVariantMap args = Navigator::instance().stack().last().arguments;
        EXPECT_EQ(args.size(), i == 0 ? 8 : 13) << i; // newest first: the API record
        EXPECT_EQ(args.value("name").toString(), i == 0 ? QStringLiteral("接口剧") : QStringLiteral("网页剧"));
    }
    EXPECT_EQ(MineTabViews::instance().recordName(QVariant()), QStringLiteral("未知"));
    EXPECT_EQ(MineTabViews::instance().recordName(QString()), QStringLiteral("未知"));
}

TEST_F(MineTabTest, CardByLoginAndVipState)
{
    // 1767196800 is 16:00 UTC on 2025-12-31, already 2026-01-01 at UTC+8, the date the pill is
    // expected to show. 1735660800 lies one year earlier and so before this clock.
    ScopedWallClock clock(QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::LocalTime));
    const struct {
        const char *name;
        std::optional<QString> user;
        std::optional<QString> viptime;
        QString shade;
        bool badge;
        QString pill;
    } cases[] = {
        {"logged out", std::nullopt, std::nullopt, "blue", false, ""},
        {"plain user", QString("ann"), std::nullopt, "blue", false, "普通用户"},
        {"future expiry", QString("ann"), QString("1767196800"), "gold", true, "⭐ VIP会员 到期:2026-01-01"},
        {"past expiry", QString("ann"), QString("1735660800"), "blue", false, "普通用户"},
    };
    account.service.users["ann"] = {"pw", 30, "bob", {}};
    account.service.users["bob"] = {"pw", 0, "", {}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The old controllers have to go before the stored keys change, so that the next page
        // reads the new user and expiry from the start.
        ControllerRegistry::instance().closeAll();
        settle();
        QFile::remove(JsonFileStore::fileForKey("username"));
        QFile::remove(JsonFileStore::fileForKey("viptime"));
        if (c.user)
            store("username", *c.user);
        if (c.viptime)
            store("viptime", *c.viptime);
        QmlPageHarness harness;
        ASSERT_TRUE(open(harness));
        ASSERT_TRUE(accountSettled());
        EXPECT_EQ(harness.find("mineAccountCard")->property("shade").toString(), c.shade);
        EXPECT_EQ(visible(harness, "mineVipBadge"), c.badge);
        // The logged-out view and the user's pills exclude each other, so the texts below are read
        // just for cases with a user.
        EXPECT_EQ(visible(harness, "mineLoggedOut"), !c.user);
        if (c.user) {
            EXPECT_EQ(harness.find("mineStatusPill")->property("text").toString(), c.pill);
            EXPECT_EQ(harness.find("minePointsPill")->property("text").toString(), QStringLiteral("积分 30"));
            // The inviter is shown here by the bare name, without the label in front of it.
            EXPECT_EQ(harness.find("mineStat2")->property("text").toString(), QStringLiteral("bob"));
            EXPECT_EQ(harness.find("mineUserName")->property("text").toString(), QStringLiteral("ann"));
        }
        // The card leads by the login state.
        Navigator::instance().reset();
        AppRoutes::install(Navigator::instance());
        tap(harness, "mineAccountCard");
        EXPECT_EQ(stack(), QStringList{c.user ? "/share" : "/login"});
    }
}

// The card is gold on the expiry day and no longer once that day has ended
// and the page rebuilds (here: the window's size changes).
TEST_F(MineTabTest, GoldCardEndsWithTheExpiryDayAtTheNextRebuild)
{
    ScopedWallClock clock(QDateTime(QDate(2025, 12, 31), QTime(23, 0), Qt::LocalTime));
    account.service.users["ann"] = {"pw", 30, "", {}};
    store("username", "ann");
    // The expiry is noon while the clock shows 23:00: already past by the second, but the card
    // counts whole days and stays gold until midnight.
    store("viptime", QString::number(QDateTime(QDate(2025, 12, 31), QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch()));
    QmlPageHarness harness;
    ASSERT_TRUE(open(harness));
    ASSERT_TRUE(accountSettled());
    EXPECT_EQ(harness.find("mineAccountCard")->property("shade").toString(), "gold");

    clock.advance(65 * 60 * 1000); // 00:05 on the next day
    // The card does not follow the clock by itself; the new size makes the page work out its state
    // again.
    ScreenMetrics::instance().setOverrideSize(QSizeF(844, 390));
    // Read without a wait, so the size change has to take effect before setOverrideSize() returns.
    EXPECT_EQ(harness.find("mineAccountCard")->property("shade").toString(), "blue");
    EXPECT_FALSE(visible(harness, "mineVipBadge"));
    EXPECT_EQ(harness.find("mineStatusPill")->property("text").toString(), QStringLiteral("普通用户"));
}

TEST_F(MineTabTest, TextsOfTheCard)
{
    // The label up to the colon is cut off; the text below has no label and stays whole.
    EXPECT_EQ(MineTabViews::instance().inviterShort("上级用户：bob"), QStringLiteral("bob"));
    EXPECT_EQ(MineTabViews::instance().inviterShort("无上级用户"), QStringLiteral("无上级用户"));
    EXPECT_EQ(MineTabViews::instance().displayName(""), QStringLiteral("用户"));
    EXPECT_EQ(MineTabViews::instance().displayName("ann"), QStringLiteral("ann"));
    EXPECT_TRUE(MineTabViews::instance().versionText().startsWith(QStringLiteral("版本 ")));
}

TEST_F(MineTabTest, TilesLeadToTheirPages)
{
    QmlPageHarness harness;
    ASSERT_TRUE(open(harness));
    ASSERT_TRUE(accountSettled());
    // Nobody is logged in here, so the share tile leads to "/login" and not to the member centre.
    const struct {
        const char *tile;
        QString route;
    } cases[] = {
        {"mineTile_favourites", "FavouritesPage"},
        {"mineTile_share", "/login"},
        {"mineTile_sources", "SourceManagementPage"},
        {"mineTile_downloads", "DownloadManagerPage"},
    };
    for (const auto &c : cases) {
        Navigator::instance().reset();
        AppRoutes::install(Navigator::instance());
        tap(harness, c.tile);
        // A tile may open its page some time after the click, so the stack is waited for, with a
        // longer limit than the default.
        ASSERT_TRUE(spinUntil([] { return !Navigator::instance().stack().isEmpty(); }, 10000)) << c.tile;
        EXPECT_EQ(stack(), QStringList{c.route}) << c.tile;
        // A missing argument would be an invalid QVariant, which does not equal false, so
        // "firstRun" has to be passed explicitly.
        if (c.route == "SourceManagementPage")
            EXPECT_EQ(Navigator::instance().stack().last().arguments.value("firstRun"), QVariant(false));
    }
}

TEST_F(MineTabTest, LogoutThroughTheDialog)
{
    account.service.users["ann"] = {"pw", 30, "", {}};
    store("username", "ann");
    QmlPageHarness harness;
    ASSERT_TRUE(open(harness));
    // Waiting for the points as well makes sure that the refresh has ended before the log-out
    // starts.
    ASSERT_TRUE(spinUntil([&] { return account_ && account_->isLoggedIn() && account_->points() == "30"; }));
    // The answer has to be set before the tap, since the tap is what brings up the question.
    answerDialogsWith("确定");
    tap(harness, "mineLogout");
    ASSERT_TRUE(spinUntil([&] { return !account_->isLoggedIn(); }));
    // The controller changes first and the page follows, so the view gets a wait of its own.
    EXPECT_TRUE(spinUntil([&] { return visible(harness, "mineLoggedOut"); }));
    EXPECT_EQ(toasts(), QStringList{"已退出登录"});
    // Logging out leaves the key in place with an empty text, which therefore has to count as no
    // user.
    EXPECT_EQ(stored("username"), QString(""));
}

} // namespace
