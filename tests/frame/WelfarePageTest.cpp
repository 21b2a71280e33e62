// The welfare tab and the in-app web page as drawn: grid, empty, failed,
// an open entry and the web page's error view.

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

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace yj;
using namespace yj::test;

namespace {

class WelfarePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ControllerRegistry::instance().closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fake.route("POST", "/error.php", FakeResponse::text("ok"));
        ConfigGlobals::instance().setServiceBaseUrl(fake.url("/"));
    }
    void TearDown() override
    {
        ControllerRegistry::instance().closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ConfigGlobals::instance().reset();
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
    }
    static void settle(int ms = 300) { spinUntil([] { return false; }, ms); }
    LoopbackFake fake;
};

} // namespace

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
            fake.route("/web/", list);
            {
                QmlPageHarness harness;
                ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Frame/WelfarePage.qml"), {{"routeId", 61}}, size));
                auto *welfare = ControllerRegistry::instance().find<WelfareController>();
                ASSERT_TRUE(welfare);
                ASSERT_TRUE(spinUntil([&] { return welfare->listState() == "loaded"; }));
                EXPECT_EQ(welfare->items().size(), 3u);
                settle(400);
                harness.screenshot("welfare-grid-" + suffix);
                welfare->openWelfareItem("example.test/gift", "新人礼包");
                welfare->detail()->handle()->reportError("net::ERR_NAME_NOT_RESOLVED");
                settle(400);
                harness.screenshot("welfare-entry-failed-" + suffix);
                welfare->closeWelfareDetail();
                ControllerRegistry::instance().closeAll();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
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
    state->handle()->reportError("net::ERR_CONNECTION_REFUSED");
    ASSERT_TRUE(harness.waitFor("webErrorView"));
    settle();
    harness.screenshot("inapp-error-light-390");
}

TEST_F(WelfarePageTest, InAppWebPageBackPopsItWhileASnackBarShows)
{
    auto &navigator = Navigator::instance();
    const int depth = navigator.depth();
    const QUrl address("qrc:/Yunjian/Frame/web/InAppWebPage.qml");
    ASSERT_GE(navigator.pushPage(QUrl("qrc:/Yunjian/Frame/WelfarePage.qml")), 0);
    ASSERT_GE(navigator.pushPage(address), 0);
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(address, {{"routeId", 72}, {"routeArgs", QVariantMap{{"url", "example.test/a"}, {"title", "页"}}}}));
    SnackBarService::instance().show(QStringLiteral("已复制"), 4000);
    clickItem(harness.window(), harness.find("webBackButton"));
    EXPECT_EQ(navigator.depth(), depth + 1);
    EXPECT_TRUE(SnackBarService::instance().isShowing());
    SnackBarService::instance().close();
    while (navigator.depth() > depth && navigator.pop()) {
    }
}
