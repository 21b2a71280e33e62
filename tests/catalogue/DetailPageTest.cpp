// The player page "/kan" offscreen (scripted players): lines as chips,
// episodes as a grid, and the no-data view with its retry button.
#include "DetailFixture.h"
#include "QmlPageHarness.h"
#include "fake/LoopbackFake.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/controllers/ControllerRegistry.h"
#include "playback/PlaySessionController.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/state/PlayerGlobals.h"

#include <QQuickItem>
#include <gtest/gtest.h>


using namespace yj;
using yj::test::FakeResponse;
using yj::test::LoopbackFake;
using yj::test::QmlPageHarness;

namespace {

const QUrl PlayerPageUrl(QStringLiteral("qrc:/Yunjian/Playback/PlayerPage.qml"));
// The same number registers the session, reaches the page as routeId and is closed in TearDown, so
// the three must stay in step.
constexpr int RouteScope = 7001;

QByteArray provideAnswer()
{
    QByteArray a, b;
    // The "#" goes in front of each episode but the first. A trailing one would leave an empty
    // piece, which makes the splitter reject the whole answer.
    for (int i = 1; i <= 24; ++i)
        a += (i > 1 ? "#" : "") + QStringLiteral("第%1集$http://m.example.com/a%1.m3u8").arg(i).toUtf8();
    for (int i = 1; i <= 6; ++i)
        b += (i > 1 ? "#" : "") + QStringLiteral("第%1集$http://m.example.com/b%1.m3u8").arg(i).toUtf8();
    return R"({"list":[{"vod_play_from":"极速线路$$$备用线路","vod_play_url":")" + a + "$$$" + b + R"("}]})";
}

class DetailPage : public yj::test::VideoDatabaseFixture {
protected:
    void SetUp() override
    {
        VideoDatabaseFixture::SetUp();
        // The override sits in a process-wide singleton, so TearDown has to clear it or later
        // tests would run at this size.
        ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
        fake.route("/error.php", FakeResponse::text("ok"));
        fake.route("/api.php/provide/vod/", FakeResponse::html(provideAnswer()));
        FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
    }
    void TearDown() override
    {
        // The sessions are closed and pending events run while the database of the base fixture is
        // still up; the base is torn down last.
        ControllerRegistry::instance().closeScope(RouteScope);
        ControllerRegistry::instance().closeAll();
        QCoreApplication::processEvents();
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        VideoDatabaseFixture::TearDown();
    }

    // Registers the session of the page with its route's arguments, as the
    // navigator would have handed them, and shows the page.
    QObject *open(QmlPageHarness &harness, const QVariantMap &args)
    {
        // The arguments are set before the page loads, because the page looks up a session that is
        // already registered. Nothing is deleted here: the session is handed to the registry, and
        // TearDown closes its scope.
        auto *session = new PlaySessionController;
        session->setRouteArguments(args);
        ControllerRegistry::instance().put(session, RouteScope);
        return harness.loadPage(PlayerPageUrl, {{"routeId", RouteScope}, {"routeArgs", args}});
    }

    LoopbackFake fake;
    FakeVideoPlayerFactory players; // no real player runs
};

// An item that is missing or is no QQuickItem counts as not visible, so a false result does not
// prove that the view exists.
bool visible(QmlPageHarness &h, const char *name)
{
    auto *item = qobject_cast<QQuickItem *>(h.find(name));
    return item && item->isVisible();
}

} // namespace

TEST_F(DetailPage, ShowsLinesAndEpisodes)
{
    QmlPageHarness harness;
    const QVariantMap args{{"name", "山海情"},
                           {"imgurl", ""},
                           {"laiyuan", "示例资源"},
                           {"detailurl", fake.url("/api.php/provide/vod/?ac=detail&ids=1")},
                           {"detailua", "YJ-Test-UA"},
                           {"searchUrl", "1"}};
    ASSERT_TRUE(open(harness, args));
    ASSERT_TRUE(harness.waitFor("lineChip1"));
    ASSERT_TRUE(harness.waitFor("episode0"));
    EXPECT_FALSE(visible(harness, "noDataView"));
    EXPECT_FALSE(visible(harness, "loadingView"));
    EXPECT_TRUE(harness.find("lineChip0")->property("checked").toBool());
    EXPECT_EQ(harness.find("lineChip0")->property("text").toString(), "极速线路(24)");
    EXPECT_EQ(harness.find("episodeStrip")->property("count").toInt(), 24);
    // No episode was tapped: opening the page already picks the first episode of the first line.
    EXPECT_EQ(PlayerGlobals::instance().currentPlayUrl, "http://m.example.com/a1.m3u8");

    // Switching lines from the chips is the player page's (PlayerPageTest).
    yj::test::spinUntil([] { return false; }, 200);
    EXPECT_FALSE(harness.screenshot("watch-page-lines").isEmpty());
}

TEST_F(DetailPage, NoDataViewAndRetry)
{
    QmlPageHarness harness;
    // The address would answer with two full lines, so the no-data view comes from the arguments
    // and not from the server.
    const QVariantMap args{{"name", 12345}, // not a text
                           {"imgurl", ""},
                           {"laiyuan", "示例资源"},
                           {"detailurl", fake.url("/api.php/provide/vod/")},
                           {"detailua", ""}};
    ASSERT_TRUE(open(harness, args));
    ASSERT_TRUE(harness.waitFor("noDataView"));
    EXPECT_FALSE(visible(harness, "loadingView"));
    EXPECT_EQ(harness.find("noDataRetryButton")->property("text").toString(), "重试一下");
    // The condition cannot become true, so this spins for the whole timeout and lets the page
    // settle before the picture is taken.
    yj::test::spinUntil([] { return false; }, 200);
    EXPECT_FALSE(harness.screenshot("watch-page-no-data").isEmpty());
    // Error reports point at the same server, so the empty list covers them as well as the detail
    // address.
    EXPECT_TRUE(fake.requests().isEmpty());
}
