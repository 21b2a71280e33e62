// The detail panel under the player, offscreen on the player page with
// scripted players: header, info header, line chips, the strip, the
// all-episodes sheet in both orders, the parse card and both help dialogs.
#include "PlayerPageUrls.h"
#include "AsyncTest.h"
#include "QmlPageHarness.h"
#include "TempAppFolders.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/BottomSheetService.h"
#include "platform/overlays/DialogService.h"
#include "platform/navigation/Navigator.h"
#include "playback/PlaySessionController.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/state/PlayerGlobals.h"
#include "platform/overlays/ToastService.h"
#include "sources/records/ParseInterface.h"
#include "sources/store/RemoteParseInterfaceStore.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;
using yj::test::FakeResponse;
using yj::test::RecordedRequest;
using yj::test::LoopbackFake;
using yj::test::QmlPageHarness;
using yj::test::spinUntil;

namespace {

// Serves both as the registry scope of the session and as the page's routeId, so the two must stay
// the same number.
constexpr int DetailPanelScope = 7301;

// One screen: its size, its theme and the suffix of its screenshots.
struct Screen {
    QSize size;
    bool dark;
    // Ends the screenshot names and, with its dashes replaced, names the test instance, so it must
    // differ for each screen.
    const char *label;
};

// Each test runs once per Screen. SetUp prepares the database, the scripted service and the
// players; the test then calls open(), which builds session and page, and drives the page through
// item names. The singletons touched here are shared by the whole process, so TearDown has to undo
// what was set on them.
class DetailPanelPageTest : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folders.openVideoDatabase());
        ToastService::instance().clearHistory();
        fake.route("/error.php", FakeResponse::text("ok"));
        fake.route("/api.php/provide/vod/", FakeResponse::html(provideAnswer()));
        // The second line plays pages through two parse interfaces of its own.
        fake.route("/parse/", [this](const RecordedRequest &) {
            // Whichever interface asks, the answer is the same playable address, so the tests
            // don't depend on which one is used.
            return FakeResponse::json(QStringLiteral(R"({"code":200,"msg":"ok","url":"%1"})")
                                          .arg(fake.url("/b.m3u8")).toUtf8());
        });
        FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
        // Set before a test calls open(), since the page starts playing by itself and its player
        // should follow this script.
        fakes.setScript(FakeVideoScript{}.withDuration(1'440'000).positionAt(50, 1'000));
    }

    void TearDown() override
    {
        // The page goes first, while the controllers its items use still exist; only then are the
        // scopes closed.
        harness.reset();
        ControllerRegistry::instance().closeScope(DetailPanelScope);
        ControllerRegistry::instance().closeAll();
        QCoreApplication::processEvents();
        // An empty override gives the real screen size and system theme back, so the next instance
        // doesn't inherit this one's.
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
        auto &nav = Navigator::instance();
        // Takes leftover placeholder pages off the top of the stack, stopping at the first other
        // page. The empty check must stay in front, because last() needs an element.
        while (!nav.stack().isEmpty() && nav.stack().last().page.toString().endsWith("UnderDevelopmentPage.qml"))
            nav.remove(int(nav.stack().last().id));
    }

    // Builds a detail answer with two lines. "$$$" parts the lines, "#" the episodes and "$" an
    // episode's name from its address, as in "第1集$.../a1.m3u8#第2集$.../a2.m3u8". The first line has
    // 75 direct streams; the second has 3 web pages, which need a parse interface to play.
    QByteArray provideAnswer() const
    {
        QByteArray a, b;
        for (int i = 1; i <= 75; ++i)
            a += (i > 1 ? "#" : "") + QStringLiteral("第%1集$%2").arg(i).arg(fake.url(QStringLiteral("/a%1.m3u8").arg(i))).toUtf8();
        for (int i = 1; i <= 3; ++i)
            b += (i > 1 ? "#" : "") + QStringLiteral("第%1集$%2").arg(i).arg(fake.url(QStringLiteral("/page/b%1.html").arg(i))).toUtf8();
        return R"({"list":[{"vod_play_from":"极速线路$$$备用线路","vod_play_url":")" + a + "$$$" + b + R"("}]})";
    }

    bool open(QSize size, bool dark)
    {
        // Size and theme are fixed before the page is created, so its very first layout already
        // uses them.
        ScreenMetrics::instance().setOverrideSize(QSizeF(size));
        ThemeState::instance().setSystemDarkOverride(dark);
        // The name carries markup and the source a line break on purpose: the test expects the
        // first shown literally and the second joined into "示例资源".
        const QVariantMap args{{"name", "<b>山海情</b>"},
                               {"imgurl", fake.url("/missing-poster.jpg")},
                               {"laiyuan", "示例\n资源"},
                               {"detailurl", fake.url("/api.php/provide/vod/?ac=detail&ids=1")},
                               {"detailua", "YJ-Test-UA"},
                               {"searchUrl", "1"}};
        auto *session = new PlaySessionController;
        session->setRouteArguments(args);
        // The session has to be registered under the page's routeId before the page loads, so that
        // the page can meet it there.
        ControllerRegistry::instance().put(session, DetailPanelScope);
        harness = std::make_unique<QmlPageHarness>();
        if (!harness->loadPage(PlayerPageUrl, {{"routeId", DetailPanelScope}, {"routeArgs", args}}, size))
            return false;
        harness->addOverlayRoutes();
        // The episodes come from the service's answer, so the first one appearing means the list
        // was fetched and read.
        return harness->waitFor("episode0");
    }

    QQuickItem *item(const QString &name) const { return qobject_cast<QQuickItem *>(harness->find(name)); }
    // False for an item that doesn't exist as well as for a hidden one, so it also holds once an
    // overlay has been destroyed.
    bool visible(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i && i->isVisible();
    }
    // A closed overlay's page goes with a deferred delete, which the event
    // spins of a test body never run on their own.
    bool gone(const QString &name) const
    {
        return spinUntil([&] {
            // A null receiver delivers the pending deletes of all objects, and this is repeated on
            // each poll because closing may post the delete later.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return harness->find(name) == nullptr;
        });
    }
    QString text(const QString &name) const { return item(name) ? item(name)->property("text").toString() : "<none>"; }
    void click(const QString &name)
    {
        QQuickItem *i = item(name);
        // A failed ASSERT leaves only this helper; the calling test records the failure and
        // carries on.
        ASSERT_TRUE(i) << name.toStdString();
        QTest::mouseClick(harness->window(), Qt::LeftButton, {},
                          i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }
    // The item lies wholly inside the window (a dialog once showed off-screen).
    bool onScreen(const QString &name) const
    {
        QQuickItem *i = item(name);
        if (!i)
            return false;
        const QRectF r = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        // An item without a size yet counts as not on screen, so callers can poll this until the
        // layout is done.
        return r.width() > 0 && r.height() > 0
            && QRectF(QPointF(0, 0), QSizeF(harness->window()->size())).contains(r);
    }
    void shot(const QString &name)
    {
        QTest::qWait(450); // fades and scroll animations, for the picture only
        EXPECT_FALSE(harness->screenshot(name + QLatin1Char('-') + QLatin1String(GetParam().label)).isEmpty());
    }
    static DetailPanelController *panel() { return ControllerRegistry::instance().find<DetailPanelController>(); }

    // Members are destroyed in reverse order, so the harness goes before the players, the service
    // and the folders that its page relies on.
    test::TempAppFolders folders;
    LoopbackFake fake;
    FakeVideoPlayerFactory fakes;
    std::unique_ptr<QmlPageHarness> harness;
};

TEST_P(DetailPanelPageTest, PanelStripSheetAndHelp)
{
    ASSERT_TRUE(open(GetParam().size, GetParam().dark));
    EXPECT_EQ(text("lineChip0"), "极速线路(75)");
    EXPECT_EQ(text("lineChip1"), "备用线路(3)");
    EXPECT_EQ(text("episodeCountBadge"), "共 75 集");
    EXPECT_EQ(text("infoTitle"), "<b>山海情</b>");
    EXPECT_EQ(item("infoTitle")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(text("sourceLabel"), "📡 示例资源");
    EXPECT_TRUE(item("episode0")->property("current").toBool());
    // Playback is under way before the first picture and the first click, so later changes of
    // episode start from a settled state.
    ASSERT_TRUE(spinUntil([&] { return PlayerGlobals::instance().playbackStarted(); }));
    shot("detail-panel");

    // help: three tips from the lines row, four from the header
    click("lineHelpButton");
    ASSERT_TRUE(harness->waitFor("helpTip2"));
    EXPECT_EQ(item("helpTip0")->property("title").toString(), "播放不了");
    // Tips are numbered from 0, so tip 2 present and tip 3 absent means exactly three.
    EXPECT_FALSE(harness->find("helpTip3"));
    EXPECT_TRUE(spinUntil([&] { return onScreen("helpCenterDialog"); }));
    shot("help-dialog-v1");
    EXPECT_TRUE(Navigator::instance().closeTopOverlay());
    // Both dialogs use the same tip names; unless the first is really gone, the next lookups could
    // find its items.
    ASSERT_TRUE(gone("helpTip0"));
    click("infoAction_help");
    ASSERT_TRUE(harness->waitFor("helpTip3"));
    EXPECT_EQ(item("helpTip3")->property("title").toString(), "🔗 分享免广告");
    EXPECT_EQ(item("helpTip2")->property("body").toString(),
              "每个源的更新速度是不一样的，如果某个源长时间不更新，请重新搜索选择更新快的源");
    EXPECT_TRUE(spinUntil([&] { return onScreen("helpCenterDialog"); }));
    shot("help-dialog-v2");
    EXPECT_TRUE(Navigator::instance().closeTopOverlay());
    ASSERT_TRUE(gone("helpTip0"));

    // reversed: the strip starts with the last episode; a tap plays it
    click("sortPill");
    EXPECT_EQ(text("sortPill"), "倒序");
    ASSERT_TRUE(harness->waitFor("episode74"));
    click("episode74");
    // Item names keep the natural index in either order: episode74 is the 75th episode, whose
    // address ends in a75.m3u8. The index changes with the tap, while the player gets its address
    // later and is waited for.
    EXPECT_EQ(PlayerGlobals::instance().episodeIndex(), 74);
    ASSERT_TRUE(spinUntil([&] { return fakes.sources().last().url.endsWith("/a75.m3u8"); }));

    // the sheet on the current range, with its tabs in natural numbers
    click("allEpisodesPill");
    ASSERT_TRUE(harness->waitFor("allEpisodesSheet"));
    ASSERT_TRUE(harness->waitFor("rangeTab2"));
    // Ranges hold 30 episodes, counted from the end when reversed: 46-75, 16-45 and 1-15. Episode
    // 75, now playing, therefore lies in tab 0.
    EXPECT_EQ(text("rangeTab0"), "46-75");
    EXPECT_EQ(text("rangeTab2"), "1-15");
    EXPECT_EQ(panel()->rangeIndex(), 0);
    EXPECT_TRUE(item("sheetEpisode74")->property("current").toBool());
    shot("all-episodes-sheet-reversed");

    click("rangeTab2");
    // The last range holds the remainder, 75 - 2 * 30 = 15.
    ASSERT_TRUE(spinUntil([&] { return item("episodeSheetGrid")->property("count").toInt() == 15; }));
    // the sort pill reopens the sheet on the current episode's range
    click("sheetSortPill");
    // In natural order the ranges are 1-30, 31-60 and 61-75, so episode 75 moves from tab 0 to tab
    // 2. Waiting for label and index together makes sure the reopened sheet is the one being
    // checked.
    ASSERT_TRUE(spinUntil([&] { return text("rangeTab2") == "61-75" && panel()->rangeIndex() == 2; }));
    shot("all-episodes-sheet-natural");
    click("sheetEpisode60");
    EXPECT_EQ(PlayerGlobals::instance().episodeIndex(), 60);
    ASSERT_TRUE(spinUntil([&] { return !visible("allEpisodesSheet"); }));

    // the download entry: the download side's sheet once it is built
    click("infoAction_download");
    // The history is asked instead of the page's items, so the check holds however the sheet
    // itself is drawn.
    EXPECT_TRUE(spinUntil([] {
        return BottomSheetService::instance().history().contains(QUrl("qrc:/Yunjian/Downloads/EpisodeDownloadSheet.qml"));
    }));
}

TEST_P(DetailPanelPageTest, ParseCardOverTheHeader)
{
    // Two rows under the second line's name, with different addresses that both reach the
    // "/parse/" route. They are stored before open(), so they are there when the page looks for
    // interfaces.
    for (const QString &main : {fake.url("/parse/?url="), fake.url("/parse/?alt=1&url=")}) {
        ParseInterface row;
        row.bianma = QStringLiteral("备用线路");
        row.zhuurl = main;
        ASSERT_TRUE(test::await(RemoteParseInterfaceStore().insertRemoteParseInterface(row)).has_value());
    }
    ASSERT_TRUE(open(GetParam().size, GetParam().dark));
    // The title is one pixel larger from a width of 600 on: 21 on the 820 wide tablets, 20 on the
    // 390 wide phones.
    EXPECT_EQ(item("infoTitle")->property("font").value<QFont>().pixelSize(), GetParam().size.width() >= 600 ? 21 : 20);
    auto &g = PlayerGlobals::instance();
    ASSERT_TRUE(spinUntil([&] { return g.playbackStarted(); }));
    // "解析" on a line without interfaces says so and shows no card
    click("parsePill");
    EXPECT_TRUE(spinUntil([] { return ToastService::instance().history().contains("当前线路无解析"); }));
    EXPECT_FALSE(panel()->parseListVisible());

    // on the line that plays through interfaces the card fades in over the header
    click("lineChip1");
    // The started flag is already true from the first line, so it is only meaningful together with
    // the new line index.
    ASSERT_TRUE(spinUntil([&] { return g.lineIndex() == 1 && g.playbackStarted(); }));
    click("parsePill");
    // Full opacity marks the end of the fade, so the geometry and the picture below are taken from
    // the finished card.
    ASSERT_TRUE(spinUntil([&] { return item("parseCard") && item("parseCard")->opacity() == 1.0; }));
    // Only the tops are compared, so the heights 150 and 1 given for mapping have no effect on the
    // result.
    const QRectF card = item("parseCard")->mapRectToScene(QRectF(0, 0, item("parseCard")->width(), 150));
    const QRectF header = item("videoInfoHeader")->mapRectToScene(QRectF(0, 0, item("videoInfoHeader")->width(), 1));
    EXPECT_EQ(card.top(), header.top());
    EXPECT_EQ(item("parseCard")->height(), 150);
    shot("detail-panel-parse-card");
    panel()->setParseListVisible(false);
    ASSERT_TRUE(spinUntil([&] { return !item("parseCard")->isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(Screens, DetailPanelPageTest,
                         ::testing::Values(Screen{{390, 844}, false, "phone-light"}, Screen{{390, 844}, true, "phone-dark"},
                                           Screen{{820, 1180}, false, "tablet-light"},
                                           Screen{{820, 1180}, true, "tablet-dark"}),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "phone-light" becomes "phone_light".
                             return QString::fromLatin1(info.param.label).replace('-', '_').toStdString();
                         });

} // namespace
