/*
 * Runs the source management page in a real window, once per window size and theme, and checks it
 * through clicks, drags, typed text and screenshots. Each test calls loadHub first, which fills
 * the tables, loads the root, stops the startup chain and opens the hub. After that the tests find
 * items by object name and compare what they show with the controllers, the dialog history and the
 * stored rows. Animations make timing matter: helpers wait until a page, tab or card rests before
 * sending input. Navigation, theme and startup state live in singletons, so some of it is put back
 * after each test.
 */
#include "SourcesFixture.h"

#include "frame/splash/StartupChain.h"
#include "frame/theme/ThemeState.h"
#include "sources/local/LocalSourcesController.h"
#include "sources/parsing/ParseInterfaceListController.h"
#include "sources/subscriptions/SubscriptionListController.h"
#include "support/PointerStrokes.h"
#include "support/QmlPageHarness.h"
#include "support/RowDismissal.h"

#include <QTest>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <QQuickItem>
#include <QQuickWindow>

using namespace yj;
using namespace yj::test;
using json = nlohmann::ordered_json;

namespace {

// One look of the page: the window size and the theme. Both also go into the screenshot names.
struct HubLook {
    QSize size;
    bool dark;
};

class SourceHubPageTest : public SourcesFixture, public ::testing::WithParamInterface<HubLook> {
protected:
    void SetUp() override
    {
        SourcesFixture::SetUp();
        // The welcome page under the hub finds no network and stays quiet.
        auto &s = FrameSettings::instance();
        s.setValue(settings_keys::ProbePortalFirst, fake.url("/portal1"));
        s.setValue(settings_keys::ProbePortalSecond, fake.url("/portal2"));
        fake.route("/portal1", FakeResponse::status(503));
        fake.route("/portal2", FakeResponse::status(503));
        // Set before loadHub loads the root, so the page is built in the theme under test.
        ThemeState::instance().setSystemDarkOverride(GetParam().dark);
    }
    void TearDown() override
    {
        // The override belongs to a singleton and would carry over into the next test.
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
        StartupChain::instance().reset();
        SourcesFixture::TearDown();
    }

    void loadHub(bool firstRun, bool filled)
    {
        // The rows go in before the page exists, so its first load finds them. The first tab then
        // has two cards, the second three (two API sources, then the web source) and the third two
        // (remote, then user).
        if (filled) {
            insertRow(video_tables::Subscriptions, {{"dyname", "公共订阅"}, {"dyurl", "http://h/public.json"}, {"dyzz", "service@example.com"}});
            // The tags in this name serve the plain text check, and its length puts the card's
            // layout to the test in the screenshots.
            insertRow(video_tables::Subscriptions, {{"dyname", "<b>影视大全</b> 一个名字很长很长很长很长很长很长很长很长很长的订阅"}, {"dyurl", "http://h/2.json"}, {"dyzz", ""}});
            insertRow(video_tables::ApiSources, apiRow("非凡资源"));
            insertRow(video_tables::ApiSources, apiRow("量子资源"));
            insertRow(video_tables::WebSources, webRow("樱花动漫"));
            insertRow(video_tables::RemoteParseInterfaces, {{"bianma", "qq"}, {"zhuurl", "https://jx.example.com/?url="}, {"beiurl", "https://jx2.example.com/?url="}});
            insertRow(video_tables::UserParseInterfaces, {{"bianma", "iqiyi"}, {"zhuurl", "https://my.parse.cn/?url="}, {"beiurl", "https://b.parse.cn/?url="}});
        }
        ASSERT_TRUE(harness.loadRoot());
        harness.window()->resize(GetParam().size);
        // The splash chain of the root stops; the welcome page lies under the hub.
        Navigator::instance().replaceAll(QStringLiteral("/lanjie"));
        StartupChain::instance().reset();
        if (firstRun) {
            // On a first run the hub is a dialog route above the welcome page, not a page of the
            // stack, so its filling the window has to be checked.
            hubId = Navigator::instance().openOverlay(RouteKind::Dialog, HubPage, {{"firstRun", true}});
        } else {
            // Opened later, the hub is an ordinary page and sources are already marked as present.
            // The delete test relies on this flag still being true at its end.
            SourcesFlag::instance().set(true);
            hubId = Navigator::instance().pushPage(HubPage, {{"firstRun", false}});
        }
        ASSERT_TRUE(harness.waitFor("sourceManagementPage"));
        // A pushed page slides in: input goes to it once it rests.
        const QObject *stack = harness.find("routeStack");
        ASSERT_TRUE(stack && spinUntil([stack] { return !stack->property("busy").toBool(); }));
        // A condition that is never true makes spinUntil run for its whole time, which turns it
        // into a fixed pause that still handles events. The other constant false conditions here
        // do the same.
        spinUntil([] { return false; }, 300);
    }
    QString shot(const QString &name) const
    {
        // Size and theme are part of the name so that the looks do not overwrite each other's
        // pictures: "empty-0" on the dark phone gives "hub-empty-0-390-dark". Callers take an
        // empty result as a failed screenshot.
        return harness.screenshot(QStringLiteral("hub-%1-%2-%3")
                                      .arg(name)
                                      .arg(GetParam().size.width())
                                      .arg(GetParam().dark ? "dark" : "light"));
    }
    // Taps the tab's button in the strip, as a user does; the pages follow.
    void showTab(int index)
    {
        clickItem(harness.window(), harness.find(QStringLiteral("hubTab%1").arg(index)));
        // The index can change while the pages are still sliding, so it is checked first and the
        // position afterwards, in tabRests.
        EXPECT_TRUE(spinUntil([&] { return harness.find("hubSwipe")->property("currentIndex").toInt() == index; }))
            << "the tap on tab " << index << " did not change the page";
        EXPECT_EQ(harness.find("hubTabs")->property("currentIndex").toInt(), index);
        EXPECT_TRUE(tabRests(index)) << index;
        spinUntil([] { return false; }, 400);
    }
    // Waits until the tab slid into place: input reaches its cards where they stand.
    bool tabRests(int index) const
    {
        // A missing view gives false at once instead of being waited for.
        const auto *swipe = harness.findAs<QQuickItem>("hubSwipe");
        // The tab rests when its left edge is less than half a pixel from the view's left edge. A
        // page that is already current but still 40 pixels to the side does not count yet.
        return swipe && spinUntil([swipe, index] {
            const auto *tab = swipe->property("currentItem").value<QQuickItem *>();
            return swipe->property("currentIndex").toInt() == index && tab
                && qAbs(tab->mapToScene({0, 0}).x() - swipe->mapToScene({0, 0}).x()) < 0.5;
        });
    }
    bool waitDialogShown(const char *name)
    {
        const bool ok = harness.waitFor(name);
        // Gives the dialog time to come to rest, so that widths and screenshots are taken from its
        // final state.
        spinUntil([] { return false; }, 400);
        return ok;
    }
    void closeTopDialog()
    {
        // Takes away the topmost route without answering it, then settles so that a later search
        // by name does not meet the old dialog.
        Navigator::instance().remove(Navigator::instance().topId());
        settle();
    }
    // A closed dialog's popup is deleted later: the main loop does that, the
    // test's spinning does not.
    static void settle()
    {
        // The first pause lets the closing post its deletions, the next call delivers them, and
        // the last pause lets the page react to them.
        spinUntil([] { return false; }, 100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spinUntil([] { return false; }, 200);
    }
    static QObject *swipeOf(QObject *card) { return card->property("swipe").value<QObject *>(); }
    static bool restingClosed(QObject *card)
    {
        // Both conditions are needed: a card on its way back has a position other than 0, and one
        // held open is still complete.
        QObject *swipe = swipeOf(card);
        return swipe->property("position").toDouble() == 0.0 && !swipe->property("complete").toBool();
    }

    // Destroyed after TearDown has run but before the members of the base fixture, so the page is
    // still alive while TearDown resets the singletons.
    QmlPageHarness harness;
};

TEST_P(SourceHubPageTest, FirstRunHubFillsTheWindowOnEveryTab)
{
    loadHub(true, true);
    auto *page = harness.findAs<QQuickItem>("sourceManagementPage");
    ASSERT_NE(page, nullptr);
    // A tolerance of one pixel allows for rounding.
    EXPECT_NEAR(page->width(), harness.window()->width(), 1.0);
    EXPECT_NEAR(page->height(), harness.window()->height(), 1.0);
    const char *names[] = {"subscriptions", "local", "parsing"};
    for (int i = 0; i < 3; ++i) {
        showTab(i);
        EXPECT_EQ(harness.find("hubTitle")->property("text").toString(), "本地源管理") << i;
        EXPECT_EQ(harness.find("hubSwipe")->property("currentIndex").toInt(), i);
        EXPECT_FALSE(shot(QString("filled-%1").arg(names[i])).isEmpty());
    }
    // Outside text stays plain text.
    QObject *card = harness.find("subscriptionCard1");
    // Card 1 is the second subscription, the one with tags in its name. It can be found although
    // the third tab is showing.
    ASSERT_NE(card, nullptr);
    QObject *cardTitle = card->findChild<QObject *>("cardTitle");
    ASSERT_NE(cardTitle, nullptr);
    EXPECT_EQ(cardTitle->property("textFormat").toInt(), int(Qt::PlainText));

    // The back button closes the hub and its controllers.
    QMetaObject::invokeMethod(harness.find("hubBackButton"), "clicked");
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(stack(), QStringList{"/lanjie"});
    // Closing the page must also release what it registered, or the next hub would meet old
    // controllers.
    EXPECT_FALSE(ControllerRegistry::instance().contains("LocalSourcesController"));
}

TEST_P(SourceHubPageTest, EmptyTabsAndDialogs)
{
    loadHub(false, false);
    const char *empties[] = {"subscriptionsEmpty", "localSourcesEmpty", "parseInterfacesEmpty"};
    for (int i = 0; i < 3; ++i) {
        showTab(i);
        EXPECT_TRUE(harness.find(empties[i])->property("visible").toBool()) << i;
        EXPECT_FALSE(shot(QString("empty-%1").arg(i)).isEmpty());
    }
    // The dialogs are opened through the controllers that the hub registered, so this part does
    // not depend on where the buttons are. Each one is closed before the next opens.
    ControllerRegistry::instance().find<SubscriptionListController>()->openAddDialog(false);
    ASSERT_TRUE(waitDialogShown("addSubscriptionDialog"));
    // 85 % of the screen's width, on a tablet too.
    EXPECT_NEAR(harness.findAs<QQuickItem>("addSubscriptionDialog")->width(), GetParam().size.width() * 0.85, 1.0);
    EXPECT_FALSE(shot("dialog-subscription").isEmpty());
    closeTopDialog();
    ControllerRegistry::instance().find<LocalSourcesController>()->openAddApiSourceDialog(false);
    ASSERT_TRUE(waitDialogShown("addApiSourceDialog"));
    EXPECT_FALSE(shot("dialog-api").isEmpty());
    closeTopDialog();
    ControllerRegistry::instance().find<ParseInterfaceListController>()->openAddDialog();
    ASSERT_TRUE(waitDialogShown("parseInterfaceDialog"));
    EXPECT_FALSE(shot("dialog-parse").isEmpty());
    closeTopDialog();
}

TEST_P(SourceHubPageTest, SwipeAsksAndSpringsBack)
{
    loadHub(false, true);
    showTab(1);
    auto *card = harness.findAs<QQuickItem>("localSourceCard0");
    ASSERT_NE(card, nullptr);
    // Neither answer may delete anything, so the same card is used for both rounds.
    for (const QString answer : {QStringLiteral("取消"), QString()}) {
        swipeRowAway(harness.window(), card);
        // The history keeps answered dialogs, so in the second round it is not empty from the
        // start. Asking whether its last entry is open makes the test wait for the new dialog.
        ASSERT_TRUE(spinUntil([] {
            const auto h = DialogService::instance().history();
            return !h.isEmpty() && DialogService::instance().isOpen(h.last().id);
        })) << answer.toStdString();
        EXPECT_TRUE(swipeOf(card)->property("complete").toBool()) << "held open while asking";
        if (answer == QStringLiteral("取消")) {
            spinUntil([] { return false; }, 400);
            EXPECT_EQ(DialogService::instance().history().last().message, "确定要删除「非凡资源」吗？");
            EXPECT_FALSE(shot("swipe-confirm").isEmpty());
        }
        ASSERT_TRUE(answerDialog(answer));
        // The card must be fully closed before the next round drags it again.
        ASSERT_TRUE(spinUntil([card] { return restingClosed(card); })) << answer.toStdString();
        settle();
        EXPECT_EQ(rows(video_tables::ApiSources).size(), 2u);
    }
    // Towards the end it does not open.
    mouseDrag(harness.window(), card->mapToScene(QPointF(20, 30)), card->mapToScene(QPointF(260, 30)), 8);
    settle();
    EXPECT_TRUE(restingClosed(card));
    // Drags on a card are the card's: the tab stays.
    EXPECT_EQ(harness.find("hubSwipe")->property("currentIndex").toInt(), 1);
    // "删除": ConfirmedDeleteSlidesOutThenCollapsesThenDeletes.
}

// Beside the cards, a horizontal swipe moves to the next or previous tab, and
// the tab strip follows.
TEST_P(SourceHubPageTest, AHorizontalSwipeChangesTheTab)
{
    loadHub(false, true);
    auto *swipe = harness.findAs<QQuickItem>("hubSwipe");
    ASSERT_NE(swipe, nullptr);
    auto drag = [&](qreal fromX, qreal toX) {
        // Below the cards, above the pill button.
        const qreal y = swipe->height() * 0.7;
        // The positions are fractions of the view, so the same drags suit both sizes. At a width
        // of 390, going from 0.85 to 0.1 is a move of 292.5 pixels to the left, which brings the
        // next tab.
        const QPointF start = swipe->mapToScene(QPointF(swipe->width() * fromX, y));
        const QPointF end = swipe->mapToScene(QPointF(swipe->width() * toX, y));
        mouseDrag(harness.window(), start, end, 10);
    };
    // The hub starts on tab 0, so two drags to the left reach tab 2 and one to the right returns
    // to tab 1.
    drag(0.85, 0.1);
    EXPECT_TRUE(tabRests(1));
    EXPECT_EQ(harness.find("hubTabs")->property("currentIndex").toInt(), 1);
    drag(0.85, 0.1);
    EXPECT_TRUE(tabRests(2));
    drag(0.1, 0.85);
    EXPECT_TRUE(tabRests(1));
    EXPECT_EQ(harness.find("hubTabs")->property("currentIndex").toInt(), 1);
    EXPECT_EQ(harness.find("hubTitle")->property("text").toString(), "本地源管理");
}

namespace {
// The texts a column of a table holds, in stored order.
QStringList hubStoredColumn(QLatin1StringView table, const char *column)
{
    QStringList names;
    // Reads the table itself, not the list on the page, so a card that vanished while its row
    // stayed is noticed. A failed load counts as an empty table, and a row without the column
    // gives an empty text.
    for (const auto &row : VideoTableAccess(table).loadAll().value_or(VideoTableAccess::Rows{}))
        names << QString::fromStdString(row.value(column, std::string()));
    return names;
}
} // namespace

TEST_P(SourceHubPageTest, ConfirmedDeleteSlidesOutThenCollapsesThenDeletes)
{
    loadHub(false, true);
    // Each entry deletes the first card of its tab. The second tab mixes two tables, so a web
    // source remains among its titles although only the API table is checked for the deleted name.
    const struct {
        int tab;
        const char *cardPrefix;
        QLatin1StringView table;
        const char *column;
        QString deleted;
        QStringList titlesAfter;
    } lists[] = {
        {0, "subscriptionCard", video_tables::Subscriptions, "dyname", "公共订阅",
         {"<b>影视大全</b> 一个名字很长很长很长很长很长很长很长很长很长的订阅"}},
        {1, "localSourceCard", video_tables::ApiSources, "name", "非凡资源", {"量子资源", "樱花动漫"}},
        {2, "parseInterfaceCard", video_tables::RemoteParseInterfaces, "bianma", "qq", {"iqiyi"}},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.cardPrefix);
        showTab(list.tab);
        const QString first = QString::fromLatin1(list.cardPrefix) + "0";
        // Collects titles from card 0 upwards and stops at the first number not found, so cards
        // have to be numbered without gaps.
        auto titles = [&] {
            QStringList out;
            for (int i = 0; QObject *card = harness.find(QString::fromLatin1(list.cardPrefix) + QString::number(i)); ++i)
                out << card->findChild<QObject *>("cardTitle")->property("text").toString();
            return out;
        };
        const QStringList titlesBefore = titles();
        auto stored = [&] { return hubStoredColumn(list.table, list.column).contains(list.deleted); };
        // The reload after the delete can destroy the card. A QPointer then becomes null, where a
        // plain pointer would dangle.
        QPointer<QQuickItem> card = harness.findAs<QQuickItem>(first);
        ASSERT_TRUE(card);
        // Kept to show that a cancelled delete gives the card its full height back.
        const qreal height = card->height();

        // "取消": the card slides back and stays, and so does its row.
        swipeRowAway(harness.window(), card);
        ASSERT_TRUE(tapDialogButton(harness, "取消"));
        ASSERT_TRUE(spinUntil([&] { return restingClosed(card); }));
        settle();
        EXPECT_TRUE(stored());
        EXPECT_EQ(titles(), titlesBefore);
        EXPECT_EQ(card->height(), height);
        EXPECT_EQ(card->property("slideOffset").toReal(), 0.0);

        // "删除": slide out, then collapse, then the swipe closes out of
        // sight, and only then the row is deleted and the list reloads.
        ToastService::instance().clearHistory();
        // The watch must exist before the swipe, so that it sees the collapse begin. It gets the
        // stored check to record whether the row was still there at that moment.
        RowDismissalWatch watch(card, stored);
        swipeRowAway(harness.window(), card);
        ASSERT_TRUE(tapDialogButton(harness, "删除"));
        // The collapse may be over between two looks, so a dismissed card ends the wait as well.
        ASSERT_TRUE(spinUntil([&] { return watch.collapseStarted() || watch.dismissed(); }));
        EXPECT_FALSE(shot(QString("deleting-%1").arg(list.tab)).isEmpty());
        // Table and page are waited for together, because the row goes first and the cards follow
        // with the reload.
        ASSERT_TRUE(spinUntil([&] { return !stored() && titles() == list.titlesAfter; }))
            << titles().join(" | ").toStdString();
        EXPECT_TRUE(waitToast("删除成功"));
        EXPECT_TRUE(watch.collapseStarted());
        // The offset is negative to the left: for a card 350 wide, -350 means fully out and -200
        // would mean it collapsed while still in view.
        EXPECT_LE(watch.offsetAtCollapse(), -watch.width()) << "the slide ends before the collapse";
        EXPECT_TRUE(watch.storedAtCollapse()) << "nothing deleted while the card is still leaving";
        EXPECT_TRUE(watch.dismissed());
        EXPECT_EQ(watch.heightWhenDismissed(), 0.0);
        EXPECT_TRUE(watch.swipeClosedWhenDismissed()) << "never destroyed while swiped open";
        settle();
        EXPECT_FALSE(shot(QString("deleted-%1").arg(list.tab)).isEmpty());
    }
    // Subscriptions remain: the user stays on the hub.
    EXPECT_TRUE(SourcesFlag::instance().value());
}

TEST_P(SourceHubPageTest, DetailsAndPublishResult)
{
    // The reply is prepared before the page loads; its address is what the result dialog and the
    // clipboard must show later.
    fake.route("POST", "/publish.php", FakeResponse::text(R"({"msg":"生成订阅成功","url":"http://127.0.0.1:8080/dy/1a2b3c.json"})"));
    loadHub(false, true);
    showTab(2);
    ControllerRegistry::instance().find<ParseInterfaceListController>()->showDetails(0);
    ASSERT_TRUE(waitDialogShown("standardDialog"));
    EXPECT_FALSE(shot("details").isEmpty());
    ASSERT_TRUE(answerDialog("知道了"));
    // The details dialog has to be gone before the tab strip is tapped.
    settle();

    showTab(1);
    auto *local = ControllerRegistry::instance().find<LocalSourcesController>();
    local->openGenerateDialog();
    ASSERT_TRUE(waitDialogShown("generateSubscriptionDialog"));
    EXPECT_FALSE(shot("dialog-generate").isEmpty());
    // Typed into the fields and sent with the button, as a user does.
    harness.window()->requestActivate();
    // Typed keys reach a field only in the active window, so nothing is typed before it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(harness.window()));
    typeInto(harness.window(), harness.find("publishNameInput"), QStringLiteral("我的订阅"));
    typeInto(harness.window(), harness.find("publishEmailInput"), QStringLiteral("me@example.com"));
    // Shows that the fields write through to the controller, from which the request is filled.
    EXPECT_EQ(local->publishName(), "我的订阅");
    EXPECT_EQ(local->publishEmail(), "me@example.com");
    clickItem(harness.window(), harness.find("publishButton"));
    ASSERT_TRUE(waitDialogShown("publishResultDialog"));
    const auto posts = fake.requestsTo("/publish.php");
    // One click must send exactly one request. The name is looked for in the body as plain UTF-8
    // text, so it has to be sent unescaped.
    ASSERT_EQ(posts.size(), 1);
    EXPECT_TRUE(posts.first().body.contains("我的订阅")) << posts.first().body.toStdString();
    EXPECT_TRUE(posts.first().body.contains("me@example.com")) << posts.first().body.toStdString();
    EXPECT_EQ(harness.find("publishResultUrl")->property("text").toString(), "http://127.0.0.1:8080/dy/1a2b3c.json");
    EXPECT_FALSE(shot("publish-result").isEmpty());
    QMetaObject::invokeMethod(harness.find("resultCopyButton"), "clicked");
    ASSERT_TRUE(waitToast("已复制到剪切板"));
    EXPECT_EQ(clipboard(), "http://127.0.0.1:8080/dy/1a2b3c.json");
    EXPECT_TRUE(harness.find("generateSubscriptionDialog") != nullptr) << "the publishing dialog stays";

    // Reopened, its fields are empty while the controller keeps the texts.
    closeTopDialog();
    local->openGenerateDialog();
    ASSERT_TRUE(waitDialogShown("generateSubscriptionDialog"));
    // The fields do not read the controller's texts back when they are created, so field and
    // controller differ here on purpose.
    EXPECT_EQ(harness.find("publishNameInput")->property("text").toString(), "");
    EXPECT_EQ(local->publishName(), "我的订阅");
}

INSTANTIATE_TEST_SUITE_P(Looks, SourceHubPageTest,
                         ::testing::Values(HubLook{{390, 844}, false}, HubLook{{390, 844}, true},
                                           HubLook{{820, 1180}, false}, HubLook{{820, 1180}, true}),
                         [](const auto &info) {
                             // Gives readable test names such as "phone_dark". They must be unique
                             // and may hold only letters, digits and underscores; a new size other
                             // than 390 wide would be called "tablet" too and clash.
                             return std::string(info.param.size.width() == 390 ? "phone" : "tablet")
                                 + (info.param.dark ? "_dark" : "_light");
                         });

} // namespace
