// The player page "/kan" for real: the demo site (with its generated clips)
// in-process, libmpv drawing into the page's video layer. It needs a display
// with OpenGL (Xvfb + Mesa's software renderer is enough) and runs through
// scripts/check-video-render.sh; under the offscreen platform of the test run
// it is skipped.
//
// Two screenshots: player-demo-playing.png (a sample episode with the
// controls shown) and player-demo-failed.png (the failure view after every
// line of the demo's failing title failed).
#include "PlayerPageUrls.h"
#include "AsyncTest.h"
#include "Requirements.h"
#include "QmlPageHarness.h"
#include "TempAppFolders.h"
#include "demo/DemoSite.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/controllers/ControllerRegistry.h"
#include "playback/PlaySessionController.h"
#include "platform/navigation/Navigator.h"
#include "playback/controllers/ControlBarController.h"
#include "playback/controllers/ParseController.h"
#include "playback/controllers/DanmakuController.h"
#include "playback/controllers/PlayerController.h"
#include "playback/danmaku/DanmakuOverlay.h"
#include "playback/state/PlayerGlobals.h"
#include "sources/records/ParseInterface.h"
#include "sources/store/RemoteParseInterfaceStore.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using namespace yj;
using namespace yj::test;
using yj::test::QmlPageHarness;
using yj::test::spinUntil;

namespace {

// Loads the player page into a real window against a demo site in the same process, then judges
// the result by shared state, by sampled pixels and by screenshots whose paths are printed. A test
// goes through open(), which registers a play session under this scope id and gives the page the
// same id as its routeId, and then spins the event loop until PlayerGlobals or a controller
// reports the awaited state. Settings, globals and controllers live in process-wide singletons, so
// the order counts: size and service address before the page, session before the page, and the
// page destroyed before its scope is closed.
constexpr int RenderCheckScope = 7301;

// The member order matters: the site serves files out of media, and members are destroyed in
// reverse, so the site is gone before the temporary folder is deleted.
class PlayerPageRenderCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands first so that a skipped run does not spend time on generating the clips.
        YJ_REQUIRE_DISPLAY();
        QProcess make;
        make.start(QStringLiteral("bash"), {QStringLiteral(YJ_DEMO_DIR "/make-media.sh"), media.path()});
        // waitForFinished() also returns false when bash cannot be started or the script takes
        // longer than two minutes. FAIL() leaves SetUp, so the test body does not run, while
        // TearDown still does and has to cope with an empty harness.
        if (!make.waitForFinished(120000) || make.exitCode() != 0)
            FAIL() << "the demo's clips could not be generated (ffmpeg?): " << make.readAllStandardError().toStdString();
        // Qt takes the graphics API only before the first window is created, so this has to come
        // before any harness exists.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        ASSERT_TRUE(folders.openVideoDatabase());
        site = std::make_unique<demo::DemoSite>(demo::DemoSite::contentRoots(QStringLiteral(YJ_DEMO_DIR), media.path()), 0);
        // The address is known only once the site exists, so whatever is built from base has to
        // follow this line.
        base = site->base();
        FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, base + QStringLiteral("/error.php"));
        // Matches the default window size of open(). A test that overrides the size has to pass
        // the same size to open().
        ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
    }

    void TearDown() override
    {
        // The page goes before the controllers, so that its bindings do not look at controllers
        // that are already closed.
        harness.reset();
        ControllerRegistry::instance().closeScope(RenderCheckScope);
        ControllerRegistry::instance().closeAll();
        // A condition that stays false turns spinUntil into a plain wait that keeps the event loop
        // running. These 100 ms let queued calls and deferred deletions finish before the next
        // test.
        spinUntil([] { return false; }, 100);
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
    }

    // Opens "/kan" for a title of the demo's JSON API.
    void open(const QString &name, int id, QSize size = {390, 844})
    {
        // One map serves both the session and the page, so the two cannot disagree about the
        // title.
        const QVariantMap args{{"name", name},
                               {"imgurl", base + "/media/covers/shanhe.png"},
                               {"laiyuan", "演示影视(JSON)"},
                               {"detailurl", base + QStringLiteral("/cms/json/api.php/provide/vod/?ac=detail&ids=%1").arg(id)},
                               {"detailua", "Mozilla/5.0"},
                               {"searchUrl", "1"}};
        auto *session = new PlaySessionController;
        // The arguments are set before the session is registered, so whoever finds it in the
        // registry already sees them.
        session->setRouteArguments(args);
        ControllerRegistry::instance().put(session, RenderCheckScope);
        harness = std::make_unique<QmlPageHarness>();
        ASSERT_NE(harness->loadPage(PlayerPageUrl, {{"routeId", RenderCheckScope}, {"routeArgs", args}}, size), nullptr);
    }

    QTemporaryDir media;
    test::TempAppFolders folders;
    std::unique_ptr<demo::DemoSite> site;
    QString base;
    std::unique_ptr<QmlPageHarness> harness;
};

// Share of the player area's pixels that are neither black nor grey.
double colourShare(const QImage &image, QRect area)
{
    // Takes every second pixel in both directions. For QRect(0, 60, 390, 120) that is 195 columns
    // by 60 rows, 11700 samples. The area is in image pixels, which equal window coordinates only
    // at a device pixel ratio of 1.
    qint64 coloured = 0, all = 0;
    for (int y = area.top(); y < area.bottom(); y += 2) {
        for (int x = area.left(); x < area.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            // The spread between the strongest and the weakest channel tells colour from grey:
            // (128, 128, 128) has 0 and does not count, (200, 150, 130) has 70 and does. A dark
            // tint such as (50, 0, 0) stays below the limit.
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60)
                ++coloured;
        }
    }
    // An empty area gives 0 instead of a division by zero, so a check for a minimum share fails on
    // it.
    return all ? double(coloured) / double(all) : 0;
}

TEST_F(PlayerPageRenderCheck, DemoEpisodePlaysWithTheControls)
{
    open(QStringLiteral("山河远方"), 101);
    auto &g = PlayerGlobals::instance();
    // Waiting for a full second of position, not just for the start, shows that playback really
    // advances before the picture is taken.
    ASSERT_TRUE(spinUntil([&] { return g.playbackStarted() && g.positionMs() >= 1000; }))
        << "status: " << ControllerRegistry::instance().find<PlayerController>()->statusText().toStdString();
    auto *pc = ControllerRegistry::instance().find<PlayerController>();
    ASSERT_TRUE(pc);
    // This is the size of the clip itself, not of the 390 wide item it is drawn into.
    EXPECT_EQ(pc->resolutionText(), "320 * 180");
    // A toggle shows the bars only if they are hidden at this moment.
    pc->toggleControls(); // shows both bars
    spinUntil([] { return false; }, 500);
    // The player is 390 * 9 / 16, about 219, high. The sampled rows 60 to 179 leave out its upper
    // and lower edges.
    const QImage frame = harness->window()->grabWindow();
    const QString path = harness->screenshot(QStringLiteral("player-demo-playing"));
    std::printf("playing: %s\n", qPrintable(path));
    // The test pattern's colours fill the 16:9 player area under the bars.
    EXPECT_GT(colourShare(frame, QRect(0, 60, 390, 120)), 0.3);
}

TEST_F(PlayerPageRenderCheck, DemoTitleWhoseLinesAllFailShowsTheFailureView)
{
    // The failing title's second line resolves through this interface,
    // which answers without an address.
    ParseInterface row;
    row.bianma = QStringLiteral("演示失败解析");
    row.zhuurl = base + QStringLiteral("/parse/?url=");
    row.beiurl = base + QStringLiteral("/parse2/?url=");
    // The row has to be stored before the page opens, because the title's second line looks for it
    // while resolving. await() holds the test until the write has finished, and an empty result
    // means that it failed.
    ASSERT_TRUE(test::await(RemoteParseInterfaceStore().insertRemoteParseInterface(row)).has_value());
    open(QStringLiteral("演示失败"), 109);
    // No input is sent: the page has to work through the failing lines by itself.
    ASSERT_TRUE(spinUntil([] { return PlayerGlobals::instance().allLinesFailed(); }));
    ASSERT_TRUE(harness->waitFor(QStringLiteral("playFailureView")));
    spinUntil([] { return false; }, 500);
    std::printf("failed: %s\n", qPrintable(harness->screenshot(QStringLiteral("player-demo-failed"))));
}

TEST_F(PlayerPageRenderCheck, LongTitleControlsOnPhonesAndTablets)
{
    // The long title's lines resolve through the demo's parse interfaces
    // (a page sniffer among them, which is never requested).
    for (const QString code : {QStringLiteral("长剧解析"), QStringLiteral("长剧花絮")}) {
        // Each code gets two rows, one with a main and a backup address and one with a main
        // address only, which makes four rows in total.
        for (const auto &[main, backup] : {std::pair{base + "/parse/?url=", base + "/parse2/?url="},
                                           std::pair{base + "/web/sniff.html?web=", QString()}}) {
            ParseInterface row;
            row.bianma = code;
            row.zhuurl = main;
            row.beiurl = backup;
            ASSERT_TRUE(test::await(RemoteParseInterfaceStore().insertRemoteParseInterface(row)).has_value());
        }
    }
    auto &g = PlayerGlobals::instance();
    auto shot = [this](const QString &name) {
        spinUntil([] { return false; }, 500);
        std::printf("%s: %s\n", qPrintable(name), qPrintable(harness->screenshot(name)));
    };
    // Sets the state directly instead of toggling it, so the bars end up shown whatever their
    // state was before.
    auto showControls = [&g](PlayerController *pc) {
        g.setTopControlsVisible(true);
        g.setBottomControlsVisible(true);
        pc->setControlsOpacity(1.0);
    };
    const QList<std::pair<QSize, QString>> screens{
        {{390, 844}, "phone-portrait"}, {{844, 390}, "phone-fullscreen"},
        {{820, 1180}, "tablet-portrait"}, {{1180, 820}, "tablet-landscape"}};
    for (const auto &[size, label] : screens) {
        SCOPED_TRACE(label.toStdString());
        // Has to precede open(), so that the page is laid out for this size from the start. The
        // window gets the same size through the last argument.
        ScreenMetrics::instance().setOverrideSize(QSizeF(size));
        open(QStringLiteral("长夜长歌"), 110, size);
        ASSERT_TRUE(harness->addOverlayRoutes());
        ASSERT_TRUE(spinUntil([&] { return g.playbackStarted() && g.positionMs() >= 1000; }, 30000));
        // Looked up again in each round, because the end of the previous round closed the
        // controllers.
        auto *pc = ControllerRegistry::instance().find<PlayerController>();
        ASSERT_TRUE(pc);
        showControls(pc);
        shot("long-" + label);
        if (label == "phone-portrait") {
            // the parse picker of the line (laid over the info header by the detail panel)
            ControllerRegistry::instance().find<ParseController>()->showParsePicker();
            QObject *picker = harness->addToWindow(QUrl("qrc:/Yunjian/Playback/panels/ParsePicker.qml"));
            ASSERT_TRUE(picker);
            // Nothing lays the picker out when it is added straight to the window, so it gets its
            // place by hand: y 300 is below the player, which ends at about 219.
            picker->setProperty("y", 300);
            picker->setProperty("width", 390);
            shot("long-parse-picker");
            delete picker;
        }
        if (label == "phone-fullscreen") {
            auto *bar = ControllerRegistry::instance().find<ControlBarController>();
            ASSERT_TRUE(bar);
            const QList<std::pair<QString, std::function<void()>>> panels{
                {"speed", [bar] { bar->openSpeedPanel(); }}, {"danmaku", [bar] { bar->openDanmakuSettings(); }},
                {"lines", [bar] { bar->openLinePanel(); }},  {"episodes", [bar] { bar->openEpisodePanel(); }},
                {"skip", [bar] { bar->openSkipPanel(); }}};
            for (const auto &[name, openPanel] : panels) {
                openPanel();
                shot("long-panel-" + name);
                // Closed before the next one opens, so that a screenshot shows a single panel.
                Navigator::instance().closeTopOverlay();
            }
            g.setScreenLocked(true);
            showControls(pc);
            shot("long-locked");
            // PlayerGlobals outlives this round, so the lock must not carry over to the next size.
            g.setScreenLocked(false);
        }
        if (label == "tablet-landscape") {
            pc->setEnlarged(true);
            showControls(pc);
            shot("long-tablet-enlarged");
            pc->setEnlarged(false);
        }
        // The same order as in TearDown, repeated here because the next round registers a new
        // session under the same scope id.
        harness.reset();
        ControllerRegistry::instance().closeScope(RenderCheckScope);
        ControllerRegistry::instance().closeAll();
        spinUntil([] { return false; }, 100);
    }
}

TEST_F(PlayerPageRenderCheck, DemoDanmakuScrollOverThePlayingEpisode)
{
    // The demo's danmaku service: rows at 1 s, 2 s ... for 山河远方1.
    ConfigGlobals::instance().setServiceBaseUrl(base + QStringLiteral("/"));
    // The service address above has to be set before the page opens and asks for the danmaku.
    open(QStringLiteral("山河远方"), 101);
    auto &g = PlayerGlobals::instance();
    ASSERT_TRUE(spinUntil([&] { return g.playbackStarted(); }, 20000));
    auto *danmaku = ControllerRegistry::instance().find<DanmakuController>();
    ASSERT_TRUE(danmaku);
    ASSERT_TRUE(spinUntil([&] { return danmaku->rows().size() >= 2; }, 10000));
    // The layer is rebuilt whenever playback restarts (buffering): look it
    // up afresh each time.
    const auto overlay = [this] { return harness->findAs<DanmakuOverlay>(QStringLiteral("danmakuOverlay")); };
    // A server row reaches the screen (those fed on a tick half a second
    // before them) and moves left.
    ASSERT_TRUE(spinUntil([&] {
        // The overlay can be missing for a while, so it is tested for null before its running
        // count is read.
        return danmaku->timeline().value().emittedCount > 0 && overlay() && overlay()->runningCount() > 0;
    }, 15000));
    // A QPointer turns null if the layer is rebuilt during the wait below; the comparison is then
    // left out.
    QPointer<DanmakuOverlay> shown = overlay();
    // A copy, so it stays usable after the row has left the list of running ones. Its position is
    // computed from the copy and the overlay's clock, once now and once 600 ms later.
    const auto first = shown->lanes().running().front();
    const double x0 = DanmakuLanes::xAt(first, shown->lanes().now());
    spinUntil([] { return false; }, 600);
    if (shown)
        EXPECT_LT(DanmakuLanes::xAt(first, shown->lanes().now()), x0);

    auto *pc = ControllerRegistry::instance().find<PlayerController>();
    for (int divisor : {2, 1}) {
        pc->setDanmakuAreaDivisor(divisor);
        spinUntil([] { return false; }, 300);
        std::printf("portrait 1/%d: %s\n", divisor,
                    qPrintable(harness->screenshot(QStringLiteral("player-danmaku-portrait-%1").arg(divisor))));
    }
    ScreenMetrics::instance().setOverrideSize(QSizeF(844, 390));
    // The size override, the window and the page items are three separate sizes, and they are
    // changed together so that they agree.
    harness->window()->resize(844, 390);
    for (QQuickItem *page : harness->window()->contentItem()->childItems())
        page->setSize(QSizeF(844, 390));
    g.setIsFullscreen(true);
    for (int divisor : {2, 1}) {
        pc->setDanmakuAreaDivisor(divisor);
        spinUntil([] { return false; }, 300);
        std::printf("landscape 1/%d: %s\n", divisor,
                    qPrintable(harness->screenshot(QStringLiteral("player-danmaku-landscape-%1").arg(divisor))));
    }
    // Both settings are process-wide. Neither fullscreen nor the address of a site that is about
    // to stop should reach the tests that follow.
    g.setIsFullscreen(false);
    ConfigGlobals::instance().setServiceBaseUrl(QStringLiteral("error"));
}

} // namespace
