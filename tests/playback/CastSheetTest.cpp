// The cast sheet, its controller and the cast overlay: discovery into rows
// (one per name, no "Wireless"), the 20 s searching state, "重新搜索", the
// sockets freed when the sheet's scope closes, the "投TV" guard, the overlay's
// buttons in a viewing, and the screenshots of the dialogs and the overlay.
#include "CastTestSupport.h"
#include "PlaybackFixture.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "playback/cast/CastActions.h"
#include "playback/controllers/CastController.h"
#include "playback/controllers/PlaybackScope.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

// Route id handed to the hosted page. The page's controller is registered in the scope of the same
// number, which the tests list and close.
constexpr int SheetScope = 8101;

// One dialog page centred in a window over a grey page, as the dialog route
// shows it.
QUrl writeHost(const QTemporaryDir &dir, const QString &page, int routeId)
{
    const QString path = dir.filePath("Host.qml");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // setSource() takes routeId as an initial property, so the page has it while it is being
    // created.
    f.write(QStringLiteral("import QtQuick\n"
                           "Rectangle {\n"
                           "    color: \"#6B7280\"\n"
                           "    Loader {\n"
                           "        anchors.centerIn: parent\n"
                           "        Component.onCompleted: setSource(\"%1\", { routeId: %2 })\n"
                           "    }\n"
                           "}\n")
                .arg(page)
                .arg(routeId)
                .toUtf8());
    return QUrl::fromLocalFile(path);
}

// Shows one dialog page at a time in a test window, with fake renderers for discovery to find. A
// test adds its devices and settings first and then calls load(), since the sheet registers its
// controller and begins searching while it loads.
class CastSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before load(), because the search begins with the page.
        aimDiscoveryAt(tv);
        CastState::instance().setIsCasting(false);
        CastState::instance().setCastDevice({});
        CastState::instance().setCastDeviceName(QString::fromUtf8(CastState::NoDevice));
        ToastService::instance().clearHistory();
        ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
    }
    void TearDown() override
    {
        // The window goes first, so no page is left bound to controllers when the registry closes
        // them.
        harness.reset();
        ControllerRegistry::instance().closeAll();
        QCoreApplication::processEvents();
        // processEvents() does not by itself run deletions posted with deleteLater() at this
        // level, so they are flushed explicitly before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        // Some tests change the listen port or the site address; a kept port would affect the
        // searches of later tests.
        FrameSettings::instance().resetToDefaults();
        CastState::instance().setIsCasting(false);
        CastState::instance().setCastDevice({});
    }

    // Tells whether the page loaded. A second call in one test replaces the harness and its
    // window, so items found earlier must not be used after it.
    bool load(const char *page, QSize size = {390, 844})
    {
        harness = std::make_unique<QmlPageHarness>();
        return harness->loadPage(writeHost(dir, QString::fromLatin1(page), SheetScope), {}, size) != nullptr;
    }
    // Null until a page or a cast has registered the controller, which is why tests assert it
    // before use.
    CastController *controller() const { return ControllerRegistry::instance().find<CastController>(); }
    // False both for an item that does not exist and for one that is hidden.
    bool visible(const QString &name) const
    {
        auto *item = qobject_cast<QQuickItem *>(harness->find(name));
        return item && item->isVisible();
    }
    // Clicks the centre of the item, mapped to window coordinates. The assertion leaves only this
    // helper when the item is missing; the test itself carries on with a failure recorded.
    void click(const QString &name)
    {
        auto *item = qobject_cast<QQuickItem *>(harness->find(name));
        ASSERT_TRUE(item) << name.toStdString();
        QTest::mouseClick(harness->window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void shot(const QString &name)
    {
        spinUntil([] { return false; }, 150); // let the scene settle for the picture
        EXPECT_FALSE(harness->screenshot(name).isEmpty());
    }
    // Names in the order of the controller's rows. The controller must exist already.
    QStringList rowNames() const
    {
        QStringList names;
        for (const QVariant &row : controller()->devices())
            names << row.toMap().value("name").toString();
        return names;
    }

    QTemporaryDir dir;
    RendererFake tv;
    std::unique_ptr<QmlPageHarness> harness;
};

TEST_F(CastSheet, RenderersBecomeRowsOnePerNameWithoutWireless)
{
    // Delays run at a hundredth of their length, so the 20 s of searching last about 200 ms.
    ScopedClockScale fast(0.01);
    const int first = tv.addDevice({.friendlyName = "客厅电视"});
    // Shares its name with the first device but describes itself differently, so it must fold into
    // that row. Of the four devices this one and the "Wireless" one give no row, which leaves two.
    tv.addDevice({.friendlyName = "客厅电视", .withUrlBase = true, .renderingControlFirst = true});
    tv.addDevice({.friendlyName = "Wireless Speaker"});
    tv.addDevice({.friendlyName = "书房电视<b>&"});

    ASSERT_TRUE(load(CastController::SheetPage));
    ASSERT_TRUE(controller());
    EXPECT_EQ(ControllerRegistry::instance().typesInScope(SheetScope), QStringList{"CastController"});
    EXPECT_TRUE(visible("castSearching"));
    shot("cast-sheet-searching");

    // Every answer is read (one per tick) and every emission folds back to
    // one row per name.
    ASSERT_TRUE(spinUntil([&] { return controller()->searcher().manager()->size() == 4; }));
    ASSERT_TRUE(spinUntil([&] { return rowNames().size() == 2; }));
    EXPECT_EQ(rowNames(), (QStringList{"客厅电视", "书房电视<b>&"}));
    // The row kept for the shared name is that of the device added first.
    EXPECT_EQ(controller()->devices().first().toMap().value("ip").toString(), tv.urlBase(first));
    EXPECT_FALSE(controller()->searching());

    ASSERT_TRUE(harness->waitFor("castDeviceRow1"));
    EXPECT_FALSE(visible("castSearching"));
    EXPECT_EQ(harness->find("castDeviceName1")->property("text").toString(), "书房电视<b>&");
    // Plain text shows "<b>&" as typed; rich text would take it for markup.
    EXPECT_EQ(harness->find("castDeviceName1")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(harness->find("castDeviceRow2"), nullptr);
    shot("cast-sheet-devices");

    click("castDeviceRow0");
    EXPECT_EQ(CastState::instance().castDeviceName(), "客厅电视");
    EXPECT_EQ(CastState::instance().castDevice(), describe(tv, first).toVariant());
    EXPECT_TRUE(CastState::instance().isCasting());
    EXPECT_EQ(ToastService::instance().history().value(0), "正在投屏到 客厅电视");
    // The state and the toast change with the click, while the request reaches the renderer later
    // and has to be waited for.
    EXPECT_TRUE(spinUntil([&] { return tv.actions(first).contains("SetAVTransportURI"); }));

    // Closing the sheet's scope stops the search and frees both sockets.
    const quint16 listen = controller()->searcher().listenPort();
    // Both ports are read now because the controller goes with its scope. The check that the
    // listen port is taken gives meaning to finding it free afterwards.
    const quint16 send = controller()->searcher().sendPort();
    ASSERT_FALSE(udpPortIsFree(listen));
    ControllerRegistry::instance().closeScope(SheetScope);
    // Checked without spinning the event loop: the sockets must be free by the time closeScope()
    // returns.
    EXPECT_TRUE(udpPortIsFree(listen));
    EXPECT_TRUE(udpPortIsFree(send));
}

TEST_F(CastSheet, NothingFoundAfterTwentySecondsThenSearchAgain)
{
    ScopedClockScale fast(0.01);
    ASSERT_TRUE(load(CastController::SheetPage));
    ASSERT_TRUE(controller());
    // The record holds delays as they were asked for, before scaling, so it is compared with the
    // full value.
    EXPECT_TRUE(Clock::requested().contains(CastController::StopSearchingMs));
    EXPECT_TRUE(visible("castSearching"));
    ASSERT_TRUE(harness->waitFor("castNoDevice"));
    EXPECT_FALSE(visible("castSearching"));
    EXPECT_TRUE(controller()->searcher().isRunning()); // only the searching state ended
    shot("cast-sheet-none");

    // Added only after the first search has come up empty, so the row can come only from the
    // second one.
    tv.addDevice({.friendlyName = "后来的电视"});
    click("castRetryButton");
    // The retry brings the searching state back and empties the list at once, before any answer is
    // read.
    EXPECT_TRUE(controller()->searching());
    EXPECT_TRUE(controller()->devices().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return rowNames() == QStringList{"后来的电视"}; }));
}

TEST_F(CastSheet, ASearchThatCannotStartKeepsTheSpinner)
{
    ScopedClockScale fast(0.001);
    QUdpSocket taken;
    // Port 0 lets the system pick a free port, and DontShareAddress keeps others from binding it
    // as well. The searcher is then pointed at this port, so its own bind fails.
    ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
    // Set before load(), since the search opens its socket while the page loads.
    FrameSettings::instance().setValue(cast_settings::SsdpListenPort, taken.localPort());
    ASSERT_TRUE(load(CastController::SheetPage));
    ASSERT_TRUE(controller());
    EXPECT_FALSE(controller()->searcher().isRunning());
    // The stop timer is requested only for a search that has started. Without it nothing ends the
    // searching state, which is why the spinner stays.
    EXPECT_FALSE(Clock::requested().contains(CastController::StopSearchingMs)); // no stop timer
    spinUntil([] { return false; }, 100); // far beyond 20 s at this scale
    EXPECT_TRUE(controller()->searching());
    EXPECT_TRUE(visible("castSearching"));
}

TEST_F(CastSheet, CurrentDeviceCardHelpAndComputerDialogs)
{
    ScopedClockScale fast(0.01);
    const int dev = tv.addDevice({});
    // The card needs only a chosen device: casting is still off here, and no search row is
    // clicked.
    CastState::instance().setCastDevice(describe(tv, dev).toVariant());
    CastState::instance().setCastDeviceName("客厅电视");
    ASSERT_TRUE(load(CastController::SheetPage));
    ASSERT_TRUE(harness->waitFor("castCurrentDevice"));
    // Tapping the card casts to the stored device again, with the same toast and request as a tap
    // on a found row.
    click("castCurrentDevice");
    EXPECT_EQ(ToastService::instance().history().value(0), "正在投屏到 客厅电视");
    EXPECT_TRUE(spinUntil([&] { return tv.actions(dev).contains("SetAVTransportURI"); }));

    ASSERT_TRUE(load(CastController::HelpPage));
    ASSERT_TRUE(harness->waitFor("castHelpText"));
    EXPECT_EQ(harness->find("castHelpText")->property("text").toString(),
              "1、无法播放的情况大部分原因是电视机默认播放器不支持，可在TV应用市场安装乐播投屏解决\n\n"
              "2、安卓搜索不到：请确认手机和TV连接的是同一个WiFi后重试\n\n"
              "3、iOS搜索不到设备：大概率是权限问题，请前往\"设置\"→\"隐私与安全性\"→\"本地网络\"，允许当前应用");
    shot("cast-help");

    // Set before the page loads, so the dialog shows this address.
    FrameSettings::instance().setValue(cast_settings::PcPlayerSite, "https://tv.example.org");
    ASSERT_TRUE(load(CastActions::PcDialogPage));
    ASSERT_TRUE(harness->waitFor("pcSiteAddress"));
    EXPECT_EQ(harness->find("pcSiteAddress")->property("text").toString(), "https://tv.example.org");
    shot("cast-to-pc");
}

// ---- in a viewing ------------------------------------------------------------------

class CastInViewing : public PlaybackFixture {
protected:
    // The device is chosen in advance, so a test only has to turn casting on for an opened video
    // to go to the fake renderer. The base fixture is set up first and torn down last.
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        aimDiscoveryAt(tv);
        device = tv.addDevice({});
        CastState::instance().setCastDevice(describe(tv, device).toVariant());
        CastState::instance().setCastDeviceName("客厅电视");
        // An opened sheet takes an entry on the navigator's stack, so each test starts and ends
        // with that stack emptied.
        Navigator::instance().reset();
    }
    void TearDown() override
    {
        Navigator::instance().reset();
        PlaybackFixture::TearDown();
    }
    RendererFake tv;
    int device = 0;
};

// The sheet opens when playback has started or a cast is running. With neither there is only the
// toast.
TEST_F(CastInViewing, CastTvGuard)
{
    QSignalSpy opened(&DialogService::instance(), &DialogService::opened);
    openVideo("剧", {{"A", {media("a1")}}});
    globals().setPlaybackStarted(false);
    CastActions::instance().openCastDeviceSheet();
    EXPECT_EQ(toasts(), QStringList{"请正常播放后再使用投屏功能"});
    EXPECT_EQ(opened.size(), 0);

    globals().setPlaybackStarted(true);
    CastActions::instance().openCastDeviceSheet();
    EXPECT_EQ(opened.size(), 1);

    // Clears the sheet opened above, so the third call starts without one.
    Navigator::instance().reset();
    globals().setPlaybackStarted(false);
    CastState::instance().setIsCasting(true);
    CastActions::instance().openCastDeviceSheet();
    EXPECT_EQ(opened.size(), 2);
    // Still the one toast from the first call; neither opening added another.
    EXPECT_EQ(toasts().size(), 1);
}

TEST_F(CastInViewing, SheetClosingStopsTheSearchOfAControllerItReused)
{
    ScopedClockScale fast(0.01);
    CastState::instance().setIsCasting(true);
    openVideo("剧", {{"A", {media("a1")}}}); // the cast registers the controller
    // The cast created this controller before any sheet was opened, so the sheet only borrows it.
    // Closing the sheet must end the search without removing the controller.
    auto *cast = ControllerRegistry::instance().find<CastController>();
    ASSERT_TRUE(cast);
    QSignalSpy opened(&DialogService::instance(), &DialogService::opened);
    CastController::openCastDeviceSheet();
    ASSERT_EQ(opened.size(), 1);
    // No page is rendered in this test, so the search is started by hand.
    cast->startDeviceSearch(); // what the sheet's page does with the controller it finds
    ASSERT_TRUE(cast->searcher().isRunning());
    const quint16 listen = cast->searcher().listenPort();

    // The signal's first argument is the dialog's id.
    DialogService::instance().dismiss(opened.first().first().toInt());
    ASSERT_TRUE(spinUntil([&] { return !cast->searcher().isRunning(); }));
    EXPECT_TRUE(udpPortIsFree(listen));
    EXPECT_EQ(ControllerRegistry::instance().find<CastController>(), cast); // it stays
}

TEST_F(CastInViewing, ExitPlaysOnThePhoneAndSendsNothing)
{
    CastState::instance().setIsCasting(true);
    openVideo("剧", {{"A", {media("a1")}}});
    // Starting a cast reaches the renderer as two control requests. Waiting for both makes the
    // equal count at the end show that leaving the cast sent nothing.
    ASSERT_TRUE(spinUntil([&] { return tv.controlRequests(device).size() == 2; }));
    // While casting, no player is made on the phone for this address.
    EXPECT_EQ(madeFor(media("a1")), 0);

    ensurePlaybackController<CastController>()->exitCasting();
    EXPECT_FALSE(CastState::instance().isCasting());
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("a1"))));
    // Counted only after the phone is playing, which gives a stray request time to arrive.
    EXPECT_EQ(tv.controlRequests(device).size(), 2);
}

TEST_F(CastInViewing, PreviousEpisode)
{
    openVideo("剧", {{"A", {media("a1"), media("a2")}}});
    FakeVideoPlayer *p = waitForPlayer(media("a1"));
    ASSERT_TRUE(waitForPlaying(p));
    const int pauses = p->count("pause");

    // On the first episode: a toast and a pause, nothing else.
    auto *cast = ensurePlaybackController<CastController>();
    // Getting the controller may itself pause the player, so the count is taken again here and the
    // exact +1 below belongs to previousEpisode() alone.
    const int pausesAfterStart = p->count("pause");
    EXPECT_GE(pausesAfterStart, pauses);
    cast->previousEpisode();
    EXPECT_EQ(toasts(), QStringList{"已经是第一集了"});
    EXPECT_EQ(p->count("pause"), pausesAfterStart + 1);
    EXPECT_EQ(globals().episodeIndex(), 0);
    // The episode is not opened again: the player made at the start is still the only one.
    EXPECT_EQ(madeFor(media("a1")), 1);

    // From the second episode while casting: the first one goes to the renderer.
    tapEpisodeInStrip(1);
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("a2"))));
    CastState::instance().setIsCasting(true);
    // A position left from the second episode. It must be back at 0 after the step, or the first
    // episode would inherit 5 s.
    globals().savedPositionMs = 5000;
    cast->previousEpisode();
    EXPECT_EQ(globals().episodeIndex(), 0);
    EXPECT_EQ(globals().episodeName(), "第1集");
    EXPECT_EQ(globals().savedPositionMs, 0);
    // Casting was off until just now, so both requests belong to this one step.
    ASSERT_TRUE(spinUntil([&] { return tv.controlRequests(device).size() == 2; }));
    // Either request may carry the address; the test does not rely on the order in which they
    // arrive.
    EXPECT_TRUE(tv.controlRequests(device).first().body.contains(media("a1").toUtf8()) ||
                tv.controlRequests(device).last().body.contains(media("a1").toUtf8()));
    EXPECT_EQ(madeFor(media("a1")), 1); // not played on the phone again
}

// ---- the overlay -----------------------------------------------------------------

class CastOverlayShots : public PlaybackFixture {
protected:
    void TearDown() override
    {
        // The player screen goes before the size and fullscreen values it is bound to are put
        // back.
        harness.reset();
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        // The last pass of the size loop leaves fullscreen on.
        globals().setIsFullscreen(false);
        PlaybackFixture::TearDown();
    }
    std::unique_ptr<QmlPageHarness> harness;
};

TEST_F(CastOverlayShots, OverlayShowsDeviceStatusButtonsAndTitle)
{
    // Discovery plays no part here: the cast goes by the description stored in the cast state.
    RendererFake tv;
    const int dev = tv.addDevice({});
    CastState::instance().setCastDevice(describe(tv, dev).toVariant());
    CastState::instance().setCastDeviceName("客厅电视 <i>4K</i>");
    CastState::instance().setIsCasting(true);
    openVideo("剧集名", {{"A", {media("a1")}}});
    ASSERT_TRUE(spinUntil([&] { return tv.controlRequests(dev).size() == 2; }));

    // Each size decides the mode: 390 by 844 is taller than wide and gives portrait, 844 by 390
    // gives fullscreen.
    for (const QSize size : {QSize(390, 844), QSize(844, 390)}) {
        const bool fullscreen = size.width() > size.height();
        globals().setIsFullscreen(fullscreen);
        ScreenMetrics::instance().setOverrideSize(QSizeF(size));
        // Each pass gets a new window. The fullscreen one from the last pass is still open for the
        // click after the loop.
        harness = std::make_unique<QmlPageHarness>();
        ASSERT_TRUE(harness->loadPage(QUrl("qrc:/Yunjian/Playback/screen/PlayerScreen.qml"),
                                      {{"routeId", 0}, {"availableHeight", size.height()}}, size));
        ASSERT_TRUE(harness->waitFor("castOverlay"));
        for (const char *name : {"castPrevious", "castExit", "castSwitch", "castNext"})
            EXPECT_TRUE(harness->find(name)) << name;
        // The tags in the device name must reach the label unchanged.
        EXPECT_EQ(harness->find("castDeviceName")->property("text").toString(), "客厅电视 <i>4K</i>");
        EXPECT_EQ(harness->find("castStatus")->property("text").toString(), "当前状态: 投屏中...");
        spinUntil([] { return false; }, 150);
        EXPECT_FALSE(harness->screenshot(fullscreen ? "cast-overlay-fullscreen" : "cast-overlay-portrait").isEmpty());
    }

    // "下一集" at the last episode: the toast of the next-episode step.
    auto *next = qobject_cast<QQuickItem *>(harness->find("castNext"));
    ASSERT_TRUE(next);
    QTest::mouseClick(harness->window(), Qt::LeftButton, {},
                      next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint());
    // The video has a single episode, so the current one is also the last and "castNext" can only
    // give this toast.
    EXPECT_TRUE(toasts().contains("已经是最后一集了"));
}

} // namespace
