// The welfare tab and the in-app web page as drawn: grid, empty, failed,
// an open entry and the web page's error view.

#include "RecordingLinkOpener.h"
#include "fake/LoopbackFake.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/theme/ThemeState.h"
#include "frame/web/WebPageState.h"
#include "frame/welfare/WelfareController.h"
#include "platform/controllers/ControllerRegistry.h"
#include "support/AsyncTest.h"
#include "support/QmlPageHarness.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/SnackBarService.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace yj;
using namespace yj::test;

namespace {

// Draws real QML pages in a harness while the test steers them through the registered controller
// or the page's web state. Controllers live in a shared registry, so every test must start and end
// with it empty.
class WelfarePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ControllerRegistry::instance().closeAll();
        // closeAll may leave objects waiting in deleteLater, which are normally freed by the event
        // loop. Flushing them here keeps a controller from an earlier test out of this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fake.route("POST", "/error.php", FakeResponse::text("ok"));
        ConfigGlobals::instance().setServiceBaseUrl(fake.url("/"));
    }
    void TearDown() override
    {
        ControllerRegistry::instance().closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ConfigGlobals::instance().reset();
        // The theme override is global, so a test that ends in dark mode would otherwise colour
        // the next one.
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
    }
    // Runs the event loop for the full time, because the condition never holds; used to let the
    // drawing come to rest before a screenshot.
    static void settle(int ms = 300) { spinUntil([] { return false; }, ms); }
    LoopbackFake fake;
};

} // namespace

// Walks two themes by three sizes, and for each draws the grid, a failed entry, the empty list and
// the failed list.
TEST_F(WelfarePageTest, GridEmptyFailedAndAnOpenEntry)
{
    const FakeResponse list = FakeResponse::json(R"([{"name":"新人礼包","image":"","url":"example.test/gift","time":"2999-01-01"},
        {"name":"每日签到领积分","url":"http://example.test/sign","time":"2999-01-01 08:00"},
        {"name":"会员限时折扣活动","url":"https://example.test/vip","time":"2999-12-31T23:59:59+08:00"},
        {"name":"已结束","time":"2001-01-01"}])");
    // every state on a phone, a tablet upright and a tablet on its side, light and dark
    for (const bool dark : {false, true}) {
        ThemeState::instance().setSystemDarkOverride(dark);
        for (const QSize size : {QSize(390, 844), QSize(820, 1180), QSize(1180, 820)}) {
            const QString suffix = QStringLiteral("%1-%2x%3").arg(dark ? "dark" : "light").arg(size.width()).arg(size.height());
            // Must be set again on every pass, because the inner loop below leaves "/web/"
            // answering with an error, and before loadPage, because the page asks for the list by
            // itself.
            fake.route("/web/", list);
            {
                QmlPageHarness harness;
                ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Frame/WelfarePage.qml"), {{"routeId", 61}}, size));
                auto *welfare = ControllerRegistry::instance().find<WelfareController>();
                ASSERT_TRUE(welfare);
                ASSERT_TRUE(spinUntil([&] { return welfare->listState() == "loaded"; }));
                // Four entries are served, but the last ended in 2001 and is filtered out.
                EXPECT_EQ(welfare->items().size(), 3u);
                settle(400);
                harness.screenshot("welfare-grid-" + suffix);
                welfare->openWelfareItem("example.test/gift", "新人礼包");
                // Plays the part of the web view reporting a failure, so the error view can be
                // drawn without a real page load.
                welfare->detail()->handle()->reportError("net::ERR_NAME_NOT_RESOLVED");
                settle(400);
                harness.screenshot("welfare-entry-failed-" + suffix);
                welfare->closeWelfareDetail();
                // Closes the controller before the next page is loaded, so that find returns the
                // one belonging to the new page.
                ControllerRegistry::instance().closeAll();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            // An answer with nothing but ended entries is a success with an empty grid, while
            // status 500 is a failure. The state name also picks the item to wait for,
            // "welfareEmpty" or "welfareFailed".
            for (const auto &[reply, state] : {std::pair{FakeResponse::json(R"([{"name":"旧","time":"2001-01-01"}])"), "empty"},
                                               std::pair{FakeResponse::code(500), "failed"}}) {
                fake.route("/web/", reply);
                QmlPageHarness harness;
                ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Frame/WelfarePage.qml"), {{"routeId", 62}}, size));
                auto *welfare = ControllerRegistry::instance().find<WelfareController>();
                ASSERT_TRUE(spinUntil([&] { return welfare->listState() == state; }));
                ASSERT_TRUE(harness.waitFor(QString("welfare") + (QString(state) == "empty" ? "Empty" : "Failed")));
                settle();
                harness.screenshot(QStringLiteral("welfare-%1-").arg(state) + suffix);
                ControllerRegistry::instance().closeAll();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
}

// The failed and the empty list each offer a button ("重试", "刷新") that
// loads the list again: pressed, the grid shows what the service now gives.
TEST_F(WelfarePageTest, RetryAndRefreshLoadTheListAgain)
{
    const FakeResponse good = FakeResponse::json(R"([{"name":"新人礼包","url":"http://example.test/gift","time":"2999-01-01"}])");
    const struct {
        FakeResponse first;
        const char *state;
        // The same item, "welfareRetry", serves both states, so its text is what tells them apart.
        const char *button;
    } cases[] = {{FakeResponse::code(500), "failed", "重试"},
                 {FakeResponse::json(R"([{"name":"旧","time":"2001-01-01"}])"), "empty", "刷新"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        fake.route("/web/", c.first);
        QmlPageHarness harness;
        ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Frame/WelfarePage.qml"), {{"routeId", 64}}));
        auto *welfare = ControllerRegistry::instance().find<WelfareController>();
        ASSERT_TRUE(welfare);
        ASSERT_TRUE(spinUntil([&] { return welfare->listState() == c.state; }));
        ASSERT_TRUE(harness.waitFor("welfareRetry"));
        QObject *button = harness.find("welfareRetry");
        EXPECT_EQ(button->property("text").toString(), QString::fromUtf8(c.button));
        // Counted before the press, so that asked + 1 below proves one press sends one request.
        const qsizetype asked = fake.requestsTo("/web/").size();
        // Swapped only after the first state is reached; the grid can then appear only through a
        // new load.
        fake.route("/web/", good);
        clickItem(harness.window(), button);
        ASSERT_TRUE(spinUntil([&] { return welfare->listState() == "loaded"; }));
        EXPECT_EQ(fake.requestsTo("/web/").size(), asked + 1);
        ASSERT_TRUE(harness.waitFor("welfareGrid"));
        EXPECT_EQ(harness.find("welfareGrid")->property("count").toInt(), 1);
        // The button has to leave with its state and not stay on top of the filled grid.
        EXPECT_FALSE(harness.findAs<QQuickItem>("welfareRetry")->isVisible());
        ControllerRegistry::instance().closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// End times in every ISO-8601 form an operator writes keep their entries on
// the grid; the ones that passed or cannot be read leave it.
TEST_F(WelfarePageTest, EndTimesInEveryIsoFormShowTheirEntries)
{
    // Six entries go in and four remain: a date without dashes, an hour without minutes, a
    // lower-case z and a compact time with +0800. The 2001 date has passed, and the last text is
    // no ISO date.
    fake.route("/web/", FakeResponse::json(R"([{"name":"基本格式","time":"20990101"},
        {"name":"只写小时","time":"2099-01-01T12"},
        {"name":"小写时区","time":"2099-01-01T12:00z"},
        {"name":"基本日期时间","time":"20990101T120000+0800"},
        {"name":"已结束","time":"20010101"},
        {"name":"看不懂","time":"2099年1月1日"}])"));
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Frame/WelfarePage.qml"), {{"routeId", 63}}));
    auto *welfare = ControllerRegistry::instance().find<WelfareController>();
    ASSERT_TRUE(welfare);
    ASSERT_TRUE(spinUntil([&] { return welfare->listState() == "loaded"; }));
    ASSERT_TRUE(harness.waitFor("welfareGrid"));
    EXPECT_EQ(harness.find("welfareGrid")->property("count").toInt(), 4);

    // Each entry's picture is cut to its circle.
    QObject *grid = harness.find("welfareGrid");
    QQuickItem *cell = nullptr;
    // A grid creates its cells lazily, and itemAtIndex gives null until the first exists, so the
    // call is repeated.
    ASSERT_TRUE(spinUntil([&] {
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, 0));
        return cell != nullptr;
    }));
    auto *poster = cell->findChild<QQuickItem *>("networkPoster");
    ASSERT_TRUE(poster);
    // Without this check a poster of no size would pass the next one, since 0 equals 0 / 2.
    EXPECT_GT(poster->width(), 0);
    EXPECT_DOUBLE_EQ(poster->property("radius").toDouble(), poster->width() / 2);
}

TEST_F(WelfarePageTest, InAppWebPageErrorView)
{
    QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl("qrc:/Yunjian/Frame/web/InAppWebPage.qml"),
                                     {{"routeId", 71}, {"routeArgs", QVariantMap{{"url", " example.test/a "}, {"title", ""}}}});
    ASSERT_TRUE(page);
    auto *state = page->property("webState").value<WebPageState *>();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->address(), "http://example.test/a");
    EXPECT_EQ(harness.find("webTitle")->property("text").toString(), "详情");
    // Reported by hand through the handle, so the error view needs no real connection.
    state->handle()->reportError("net::ERR_CONNECTION_REFUSED");
    ASSERT_TRUE(harness.waitFor("webErrorView"));
    settle();
    harness.screenshot("inapp-error-light-390");
    ThemeState::instance().setSystemDarkOverride(true);
    settle();
    harness.screenshot("inapp-error-dark-390");

    // "重新加载" asks the view for the same address again, with the progress line.
    QSignalSpy loads(state->handle(), &WebViewHandle::loadRequested);
    // The spy was attached after the page had opened, so its one entry is this reload and not the
    // first load.
    clickItem(harness.window(), harness.find("webReload"));
    ASSERT_EQ(loads.count(), 1);
    EXPECT_EQ(loads.at(0).at(0).toString(), "http://example.test/a");
    // Both hold right after the press, before the view has reported anything back.
    EXPECT_FALSE(state->failed());
    EXPECT_TRUE(state->progressVisible());

    // "open elsewhere" hands the address to another application.
    RecordingLinkOpener opener;
    clickItem(harness.window(), harness.find("openExternal"));
    // The address may be handed over in a later turn of the event loop, so the test waits for it.
    ASSERT_TRUE(spinUntil([&] { return !opener.opened.isEmpty(); }));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("http://example.test/a")});
}

// The back button must pop the page itself, even while a snack bar is up, and leave the snack bar
// showing.
TEST_F(WelfarePageTest, InAppWebPageBackPopsItWhileASnackBarShows)
{
    auto &navigator = Navigator::instance();
    // The navigator is shared by the whole test program, so depths are compared with this starting
    // value and not with fixed numbers.
    const int depth = navigator.depth();
    const QUrl address("qrc:/Yunjian/Frame/web/InAppWebPage.qml");
    ASSERT_GE(navigator.pushPage(QUrl("qrc:/Yunjian/Frame/WelfarePage.qml")), 0);
    ASSERT_GE(navigator.pushPage(address), 0);
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(address, {{"routeId", 72}, {"routeArgs", QVariantMap{{"url", "example.test/a"}, {"title", "页"}}}}));
    // Shown for 4 s so that it is still up when the checks below run.
    SnackBarService::instance().show(QStringLiteral("已复制"), 4000);
    clickItem(harness.window(), harness.find("webBackButton"));
    // Two pages were pushed, giving depth + 2, and back removes one of them.
    EXPECT_EQ(navigator.depth(), depth + 1);
    EXPECT_TRUE(SnackBarService::instance().isShowing());
    SnackBarService::instance().close();
    // Takes the remaining pushed page off for later tests, and stops if pop refuses, so the loop
    // cannot run forever.
    while (navigator.depth() > depth && navigator.pop()) {
    }
}
