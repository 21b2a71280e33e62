// The danmaku views offscreen: the overlay draws what the timeline fires and
// follows a rebuilt layer's controller; the composer sends in its colour.

#include "DanmakuServiceFake.h"
#include "LogCapture.h"
#include "PlaybackFixture.h"
#include "QmlPageHarness.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/BottomSheetService.h"
#include "playback/controllers/DanmakuController.h"
#include "playback/danmaku/DanmakuOverlay.h"
#include "playback/danmaku/DanmakuRenderer.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace yj;
using namespace yj::test;
using json = nlohmann::ordered_json;

namespace {

const QUrl LayerUrl(QStringLiteral("qrc:/Yunjian/Playback/danmaku/DanmakuLayer.qml"));

class DanmakuViews : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        Navigator::instance().reset();
    }
    void TearDown() override
    {
        harness.reset();
        Navigator::instance().reset();
        PlaybackFixture::TearDown();
    }
    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(harness->find(name)); }
    void click(QQuickItem *i)
    {
        ASSERT_TRUE(i);
        QTest::mouseClick(harness->window(), Qt::LeftButton, {},
                          i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }
    // Pixels of the window's top band that differ from the first pixel.
    static int inkPixels(const QImage &image, int bandHeight)
    {
        const QRgb bg = image.pixel(0, image.height() - 1);
        int n = 0;
        for (int y = 0; y < std::min(bandHeight, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != bg;
        return n;
    }

    // The seeds sit at random times of the first minute: moved an hour on,
    // none fires while a test counts the running comments.
    static void pushSeedsAway(DanmakuController &danmaku)
    {
        std::vector<DanmakuItem> later;
        for (const auto &[minute, set] : *danmaku.timeline().value().buckets)
            for (DanmakuItem item : set) {
                item.timeMs += 3600000;
                later.push_back(item);
            }
        danmaku.timeline().setValue(DanmakuTimelineState::fromItems(later));
    }

    std::unique_ptr<QmlPageHarness> harness;
};

} // namespace

TEST_F(DanmakuViews, TheOverlayDrawsFiredCommentsInLanes)
{
    harness = std::make_unique<QmlPageHarness>();
    ASSERT_TRUE(harness->loadPage(LayerUrl, {}, {390, 300}));
    auto *overlay = harness->findAs<DanmakuOverlay>("danmakuOverlay");
    ASSERT_TRUE(overlay);
    auto *danmaku = ControllerRegistry::instance().find<DanmakuController>();
    ASSERT_TRUE(danmaku);
    EXPECT_EQ(overlay->controller(), danmaku);
    EXPECT_EQ(danmaku->timeline().value().totalCount, 2); // the seeds went in
    EXPECT_TRUE(danmaku->clockTicking());
    pushSeedsAway(*danmaku);
    const int seedsRunning = overlay->runningCount(); // one may have fired already

    const QImage before = harness->window()->grabWindow();
    danmaku->showDanmakuItem("前方高能", 1000, DanmakuController::colourForName("red"));
    danmaku->showDanmakuItem("<b>不是粗体</b>", 1000, DanmakuController::colourForName("yellow"));
    EXPECT_EQ(overlay->runningCount(), seedsRunning + 2);
    for (const auto &c : overlay->lanes().running())
        EXPECT_LE(c.y, 240);
    // They enter at the right edge and move left on the next frames.
    ASSERT_TRUE(spinUntil([&] {
        for (const auto &c : overlay->lanes().running())
            if (DanmakuLanes::xAt(c, overlay->lanes().now()) < 300)
                return true;
        return false;
    }));
    // Frames keep coming while comments run, with nothing else changing.
    int frames = 0;
    QObject::connect(harness->window(), &QQuickWindow::frameSwapped, overlay, [&frames] { ++frames; });
    EXPECT_TRUE(spinUntil([&] { return frames >= 10; }));
    const QImage after = harness->window()->grabWindow();
    EXPECT_GT(inkPixels(after, 260), inkPixels(before, 260));
    harness->screenshot("danmaku-overlay");

    // Switched off: batches are ignored, running comments go on.
    danmaku->timeline().setEnabled(false);
    danmaku->showDanmakuItem("不显示", 1000, Qt::white);
    EXPECT_EQ(overlay->runningCount(), seedsRunning + 2);
    danmaku->timeline().setEnabled(true);
}

// A row of 100,000 characters from the service is drawn cut: its image is a
// few screens wide, not hundreds of megabytes, and the frames go on.
TEST_F(DanmakuViews, AVeryLongRowIsDrawnCutAndTheFramesGoOn)
{
    DanmakuServiceFake service(fake);
    harness = std::make_unique<QmlPageHarness>();
    ASSERT_TRUE(harness->loadPage(LayerUrl, {}, {390, 300}));
    auto *overlay = harness->findAs<DanmakuOverlay>("danmakuOverlay");
    auto *danmaku = ControllerRegistry::instance().find<DanmakuController>();
    ASSERT_TRUE(overlay && danmaku);
    pushSeedsAway(*danmaku);
    const int seedsRunning = overlay->runningCount();

    const std::string text = QString(100000, QChar(0x957F)).toStdString(); // "长"
    service.setRows("长", json::array({json::array({1000, 0, "white", 0, text})}));
    await(danmaku->loadDanmaku("长"));
    LogCapture log;
    danmaku->feedServerDanmaku(600);
    ASSERT_EQ(overlay->runningCount(), seedsRunning + 1);
    const auto &running = overlay->lanes().running();
    const auto newest = std::max_element(running.begin(), running.end(),
                                         [](const auto &a, const auto &b) { return a.id < b.id; });
    EXPECT_GT(newest->width, 390) << "longer than the screen";
    EXPECT_LT(newest->width, MaxDrawnDanmakuChars * 40.0);
    EXPECT_TRUE(log.contains(QString("弹幕过长，已截断: 100000 字 -> %1 字").arg(MaxDrawnDanmakuChars)));
    int frames = 0;
    QObject::connect(harness->window(), &QQuickWindow::frameSwapped, overlay, [&frames] { ++frames; });
    EXPECT_TRUE(spinUntil([&] { return frames >= 10; }));
    // A text at the limit is drawn whole.
    EXPECT_EQ(drawnDanmakuView({QString(MaxDrawnDanmakuChars, 'a'), Qt::white}).text.size(), MaxDrawnDanmakuChars);
}

TEST_F(DanmakuViews, ARebuiltLayerTakesTheNewControllersTimeline)
{
    harness = std::make_unique<QmlPageHarness>();
    ASSERT_TRUE(harness->loadPage(LayerUrl, {}, {390, 300}));
    auto *overlay = harness->findAs<DanmakuOverlay>("danmakuOverlay");
    auto *first = ControllerRegistry::instance().find<DanmakuController>();
    ASSERT_TRUE(overlay && first);
    pushSeedsAway(*first);
    const int seedsRunning = overlay->runningCount();
    first->showDanmakuItem("一", 0, Qt::white);
    EXPECT_EQ(overlay->runningCount(), seedsRunning + 1);

    auto *second = new DanmakuController;
    overlay->setController(second);
    pushSeedsAway(*second);
    EXPECT_EQ(overlay->runningCount(), 0); // the old comments were disposed
    first->showDanmakuItem("旧", 0, Qt::white);
    EXPECT_EQ(overlay->runningCount(), 0);
    second->showDanmakuItem("新", 0, Qt::white);
    EXPECT_EQ(overlay->runningCount(), 1);
    overlay->setController(first);
    delete second;
}

TEST_F(DanmakuViews, TheComposerSendsInItsColourAndCloses)
{
    DanmakuServiceFake service(fake);
    globals().setVideoName("剧");
    globals().setEpisodeIndex(0);
    globals().setPositionMs(3000);
    Navigator::instance().pushPage(QUrl("qrc:/page/Player.qml"));
    const int sheet = BottomSheetService::instance().open(QUrl(DanmakuController::ComposerPage));
    harness = std::make_unique<QmlPageHarness>();
    ASSERT_TRUE(harness->loadPage(QUrl(DanmakuController::ComposerPage), {{"routeId", sheet}}, {390, 130}));
    auto *danmaku = ControllerRegistry::instance().find<DanmakuController>();
    ASSERT_TRUE(danmaku);
    EXPECT_EQ(danmaku->composerRouteId(), sheet);
    QQuickItem *input = item("danmakuInput");
    ASSERT_TRUE(input);
    EXPECT_TRUE(spinUntil([&] { return input->hasActiveFocus(); })); // focused on opening
    harness->screenshot("danmaku-composer");

    // The input holds no more than a comment is drawn with.
    input->setProperty("text", QString(MaxDrawnDanmakuChars + 100, 'x'));
    EXPECT_EQ(danmaku->composedText().size(), MaxDrawnDanmakuChars);

    click(item("swatch0")); // red
    input->forceActiveFocus();
    input->setProperty("text", "好看");
    EXPECT_EQ(danmaku->composedText(), "好看");
    harness->screenshot("danmaku-composer-red");
    click(item("danmakuSendButton"));
    EXPECT_TRUE(input->property("text").toString().isEmpty());
    EXPECT_FALSE(input->hasActiveFocus());
    ASSERT_TRUE(spinUntil([&] { return service.sends().size() == 1; }));
    const auto body = json::parse(service.sends()[0].body.toStdString());
    EXPECT_EQ(body["color"], "red");
    EXPECT_EQ(body["time"], 3000);
    EXPECT_EQ(body["player"], "剧1");
    EXPECT_TRUE(spinUntil([&] { return Navigator::instance().topId() != sheet; }));
    EXPECT_EQ(danmaku->danmakuColour.value<QColor>(), QColor("#F44336"));
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(service.sends().size(), 1); // the focus loss sent nothing more

    // Opened again, the composer starts on white, not on the colour last
    // sent with, and a send without tapping a swatch posts "white".
    const int again = BottomSheetService::instance().open(QUrl(DanmakuController::ComposerPage));
    harness = std::make_unique<QmlPageHarness>();
    ASSERT_TRUE(harness->loadPage(QUrl(DanmakuController::ComposerPage), {{"routeId", again}}, {390, 130}));
    EXPECT_TRUE(item("swatch3")->property("selected").toBool());
    EXPECT_FALSE(item("swatch0")->property("selected").toBool());
    input = item("danmakuInput");
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    input->setProperty("text", "再看");
    click(item("danmakuSendButton"));
    ASSERT_TRUE(spinUntil([&] { return service.sends().size() == 2; }));
    EXPECT_EQ(json::parse(service.sends()[1].body.toStdString())["color"], "white");
}
