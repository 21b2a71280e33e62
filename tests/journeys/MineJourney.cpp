// The 我的 tab: the source hub (a subscription, an API source and a parse
// interface added, one deleted by a swipe and confirmed), then 我的收藏 and
// the watch history after a play.
#include "JourneySteps.h"

using namespace yj::journey;

namespace {

// Types into the field of that name (its input line).
Result fill(Journey &j, const QString &field, const QString &text)
{
    // The input item's name is the field's name plus "Input", so "apiName" taps "apiNameInput".
    // The tap has to come first: type() is given no target, only the text.
    if (Result r = j.tap(field + QStringLiteral("Input")); !r)
        return r;
    return j.type(text);
}

} // namespace

// Works through the hub's three tabs in one session, each step starting on the screen the step
// before left. ASSERT_TRUE leaves the test body at the first failure, so no later tap lands on the
// wrong page. Each add waits for its dialog to go before it looks for the new card.
TEST_F(JourneyTest, MineSourceHubAddsAndDeletesBySwipe)
{
    Journey j(QStringLiteral("mine-sources"));
    ASSERT_TRUE(j.launchToHome());
    ASSERT_TRUE(j.tap(QStringLiteral("tabItem4")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("minePage")));
    j.shot(QStringLiteral("mine"));
    ASSERT_TRUE(j.tap(QStringLiteral("mineTile_sources")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("sourceManagementPage")));

    // A second subscription beside the public one.
    ASSERT_TRUE(j.tap(QStringLiteral("addSubscriptionButton")));
    ASSERT_TRUE(fill(j, QStringLiteral("subscriptionAddress"), j.base() + QStringLiteral("/dy/second.json")));
    ASSERT_TRUE(j.tap(QStringLiteral("addSubscriptionSubmit")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("addSubscriptionDialog")));
    // Cards count from zero, so index 1 appears only once a second subscription is listed.
    ASSERT_TRUE(j.waitSeen(QStringLiteral("subscriptionCard1")));
    j.shot(QStringLiteral("subscriptions"));

    // An API source typed by hand.
    ASSERT_TRUE(j.tap(QStringLiteral("hubTab1")));
    ASSERT_TRUE(j.tap(QStringLiteral("addApiSourceButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("addApiSourceDialog")));
    ASSERT_TRUE(fill(j, QStringLiteral("apiName"), QStringLiteral("我的接口")));
    ASSERT_TRUE(fill(j, QStringLiteral("apiAddress"), j.base() + QStringLiteral("/cms/json/api.php/provide/vod")));
    j.shot(QStringLiteral("api-source-typed"));
    ASSERT_TRUE(j.tap(QStringLiteral("addApiSourceSubmit")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("addApiSourceDialog")));
    // Matched by name and text together, so a card of another source doesn't satisfy the wait.
    ASSERT_TRUE(j.waitSeen(QStringLiteral("cardTitle"), QStringLiteral("我的接口")));
    j.shot(QStringLiteral("api-sources"));

    // A parse interface.
    ASSERT_TRUE(j.tap(QStringLiteral("hubTab2")));
    ASSERT_TRUE(j.tap(QStringLiteral("addParseInterfaceButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("parseInterfaceDialog")));
    ASSERT_TRUE(fill(j, QStringLiteral("parseCode"), QStringLiteral("我的解析")));
    ASSERT_TRUE(fill(j, QStringLiteral("parseMain"), j.base() + QStringLiteral("/parse/?url=")));
    ASSERT_TRUE(fill(j, QStringLiteral("parseBackup"), j.base() + QStringLiteral("/parse2/?url=")));
    ASSERT_TRUE(j.tap(QStringLiteral("addParseInterfaceSubmit")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("parseInterfaceDialog")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("cardTitle"), QStringLiteral("我的解析")));
    j.shot(QStringLiteral("parse-interfaces"));

    // Delete it: swiped from the end towards the start, then confirmed.
    QQuickItem *title = j.seen(QStringLiteral("cardTitle"), QStringLiteral("我的解析"));
    ASSERT_TRUE(title);
    QQuickItem *card = title;
    // Climbs from the title to the card that holds it, matching by prefix because the rest of the
    // name varies. Without such an ancestor the loop ends on null, which the next check catches
    // before width() is read.
    while (card && !card->objectName().startsWith(QStringLiteral("parseInterfaceCard")))
        card = card->parentItem();
    ASSERT_TRUE(card);
    // The start is a fraction of the card, the movement is in pixels. On a card 300 wide the press
    // is at x = 255 and moves 240 to the left, ending at x = 15, still inside the card.
    ASSERT_TRUE(j.dragItem(card, {0.85, 0.4}, {-card->width() * 0.8, 0}));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("standardDialog")));
    j.shot(QStringLiteral("delete-confirm"));
    ASSERT_TRUE(j.tap(QStringLiteral("dialogButton1")));
    // The title's disappearance shows that the button tapped by index did confirm the delete.
    ASSERT_TRUE(j.waitGone(QStringLiteral("cardTitle"), QStringLiteral("我的解析")));
    j.shot(QStringLiteral("deleted"));
}

TEST_F(JourneyTest, FavouriteAndHistoryAfterAPlay)
{
    Journey j(QStringLiteral("mine-favourites"));
    ASSERT_TRUE(j.launchToHome());
    // No line is named, so the first one plays. The call returns only after waitPlaying()
    // succeeds, so the history checked below has a play behind it.
    ASSERT_TRUE(searchAndPlay(j, QStringLiteral("星海来信")));
    ASSERT_TRUE(j.tap(QStringLiteral("favouriteButton")));
    j.shot(QStringLiteral("favourited"));
    // Closes the pages above the main tabs one by one, then taps the tab.
    ASSERT_TRUE(backToTab(j, 4));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("minePage")));
    // The recent history strip shows the play.
    ASSERT_TRUE(j.waitSeen(QStringLiteral("mineHistoryItem0"), QStringLiteral("星海来信")));
    j.shot(QStringLiteral("mine-history"));
    ASSERT_TRUE(j.tap(QStringLiteral("mineTile_favourites")));
    ASSERT_TRUE(j.waitText(QStringLiteral("星海来信")));
    j.shot(QStringLiteral("favourites"));
    // The entry to the full history is on the 我的 page, so the favourites have to close first.
    ASSERT_TRUE(j.back());
    ASSERT_TRUE(j.tap(QStringLiteral("mineMoreHistory")));
    ASSERT_TRUE(j.waitText(QStringLiteral("星海来信")));
    j.shot(QStringLiteral("history"));
}
