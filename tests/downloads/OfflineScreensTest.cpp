// The download screens load and show what their controllers hold: the
// manager's tabs and edit mode, the episode sheet's groups, the offline
// player with its episode list (screenshots for a look).
#include "DownloadTestSupport.h"
#include "LogCapture.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "downloads/controller/DownloadController.h"
#include "downloads/offline/DownloadManagerController.h"
#include "downloads/offline/EpisodeDownloadSheetController.h"
#include "downloads/engine/DownloadPaths.h"
#include "downloads/offline/LocalMediaServer.h"
#include "downloads/offline/VideoHistoryDatabase.h"
#include "frame/screen/PageObservers.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"
#include "platform/overlays/BottomSheetService.h"
#include "platform/overlays/ToastService.h"
#include "platform/controllers/ControllerRegistry.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/state/PlayerGlobals.h"

#include <QQuickItem>
#include <QSignalSpy>

using namespace yj;
using namespace yj::test;

namespace {

// Drives the download manager page, the episode sheet and the offline player page in a QML
// harness, then checks what they show and what reached the database, the fake server or the fake
// player. A test first puts its tasks in the database, the route arguments or the player globals,
// and only then loads a page, because the page's controllers read them from there. Later changes
// arrive through the event loop, so checks on them wait with spinUntil. Screen metrics, theme,
// controller registry, media server and databases are process-wide singletons that outlive a test,
// so the fixture resets them around each one.
class OfflineScreensTest : public DownloadsFixture {
protected:
    void SetUp() override
    {
        DownloadsFixture::SetUp();
        // The history database is a singleton that opens its file on use; closing it here makes
        // this test open its own file instead of keeping a connection from before.
        VideoHistoryDatabase::instance().close();
    }
    void TearDown() override
    {
        // The harness is local to the test body and already gone here, but the sheet is held by
        // the service under its id, so a test that left it open gets it closed now.
        closeSheet();
        // Without dropping the override, a test that ends in landscape size would pass that layout
        // on to the next one.
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
        // Controllers go before the media server and the history database are shut, so none of
        // them is left running against a stopped service.
        ControllerRegistry::instance().closeAll();
        LocalMediaServer::instance().stopServing();
        VideoHistoryDatabase::instance().close();
        DownloadsFixture::TearDown();
    }
    // Inserts one row whose creation time lies the given number of seconds before a fixed moment,
    // so a larger age is an older task: age 6 gives 07:59:54. The fixed date keeps order and
    // pictures independent of the day the test runs. The helper must return void, as ASSERT_TRUE
    // needs that.
    void storeTask(const QString &video, const QString &episode, DownloadStatus status, int age,
                   const QString &error = {})
    {
        DownloadTask t = task(video, episode);
        t.status = status;
        t.progress = 0.4532;
        t.speed = 512;
        t.totalSize = 1536 * 1024;
        // Without an error text the task keeps the errorMsg that task() gave it.
        if (!error.isEmpty())
            t.errorMsg = error;
        t.createTime = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(-age);
        ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(t)));
    }
    // Publishes n numbered episodes of one video through PlayerGlobals. The sheet is opened
    // without arguments, so this must happen before it loads.
    void setEpisodes(int n)
    {
        QList<EpisodeLink> episodes;
        for (int i = 1; i <= n; ++i)
            episodes.append({QString("第%1集").arg(i), QString("http://127.0.0.1:1/%1.m3u8").arg(i)});
        PlayerGlobals::instance().setVideoName("剧");
        PlayerGlobals::instance().setEpisodes(episodes);
    }
    // A black page (the player as the sheet covers it) with the overlay
    // routes, and the sheet opened as the app opens it.
    QQuickItem *openSheetOver(QmlPageHarness &harness, QSize size)
    {
        const QString under = tmp.filePath("Under.qml");
        QFile f(under);
        // ASSERT macros cannot be used in a function that returns a value, so each failed step
        // comes back as nullptr and the caller asserts on it.
        if (!f.open(QIODevice::WriteOnly))
            return nullptr;
        f.write("import QtQuick\nRectangle { color: \"black\" }\n");
        // Closing writes the buffered text out; the harness reads the file by its URL on the next
        // line.
        f.close();
        // The overlay routes go on top of the loaded page and must be there before the sheet is
        // opened, since they are what displays it.
        if (!harness.loadPage(QUrl::fromLocalFile(under), {}, size) || !harness.addOverlayRoutes())
            return nullptr;
        // The id is stored before the wait below, so TearDown can still close the sheet when the
        // grid never appears.
        m_sheetId = BottomSheetService::instance().open(QUrl("qrc:/Yunjian/Downloads/EpisodeDownloadSheet.qml"));
        if (!harness.waitFor("episodeGrid"))
            return nullptr;
        return harness.findAs<QQuickItem>("episodeGrid");
    }
    // An id of 0 stands for no open sheet, which lets TearDown call this again after a test has
    // already closed its own.
    void closeSheet()
    {
        if (m_sheetId)
            BottomSheetService::instance().close(m_sheetId);
        m_sheetId = 0;
    }
    // Stands in for the real player: tests set its script before the page loads, then read how
    // many players were created and which commands the last one received.
    FakeVideoPlayerFactory players;
    int m_sheetId = 0;
};

// Walks through the manager as a user would. The four unfinished tasks fill the first tab and the
// two completed ones the second; the steps build on each other, so edit mode, tab and selection
// carry over from one tap to the next.
TEST_F(OfflineScreensTest, ManagerShowsBothTabsAndEditModeAndObservesWhileShown)
{
    storeTask("剧", "第1集", DownloadStatus::downloading, 1);
    storeTask("剧", "第2集", DownloadStatus::paused, 2);
    storeTask("剧", "第3集", DownloadStatus::failed, 3, QString("连接服务器超时，请稍后再试一次吧这是很长的错误信息啊啊"));
    storeTask("剧", "第4集", DownloadStatus::pending, 4);
    storeTask("完结剧", "第2集", DownloadStatus::completed, 5);
    storeTask("完结剧", "第1集", DownloadStatus::completed, 6);
    // Declared outside the block so the address can still be looked up after the harness is
    // destroyed; by then it is only compared, not dereferenced.
    QObject *page = nullptr;
    {
    QmlPageHarness harness;
    page = harness.loadPage(QUrl("qrc:/Yunjian/Downloads/DownloadManagerPage.qml"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(PageObservers::instance().contains(page));
    auto *list = harness.findAs<QQuickItem>("downloadingList");
    ASSERT_TRUE(list);
    // Downloading, paused, failed and pending make four; the two completed tasks belong to the
    // other tab.
    ASSERT_TRUE(spinUntil([&] { return list->property("count").toInt() == 4; }));
    harness.screenshot("download-manager-downloading");
    const qreal before = list->property("contentY").toReal();
    auto *controller = ControllerRegistry::instance().find<DownloadController>();
    ASSERT_TRUE(controller);
    // The spy is set up before waiting, so the tick it sees is one published after the scroll
    // position was noted.
    QSignalSpy ticks(controller, &DownloadController::tasksChanged);
    ASSERT_TRUE(ticks.wait(EventCeilingMs)) << "the 500 ms re-publish";
    EXPECT_EQ(list->property("contentY").toReal(), before);

    QObject *manager = harness.find("downloadManager");
    ASSERT_TRUE(manager);
    ASSERT_TRUE(harness.addOverlayRoutes()); // the confirmation dialog
    // Finds an item by object name and clicks it in the window, so the real mouse handling is
    // exercised. A missing item fails the test but only leaves this lambda.
    const auto tap = [&harness](const QString &name) {
        QObject *target = harness.find(name);
        ASSERT_TRUE(target) << name.toStdString();
        clickItem(harness.window(), target);
    };
    const auto selected = [manager] { return manager->property("selectedIds").toStringList(); };
    // Uses the found item directly, so it may only be called for names that are already on screen.
    const auto text = [&harness](const QString &name) { return harness.find(name)->property("text").toString(); };
    tap("managerAction_编辑");
    EXPECT_TRUE(manager->property("editMode").toBool());
    tap("managerTab1");
    EXPECT_FALSE(manager->property("editMode").toBool()) << "a tab change leaves edit mode";
    auto *completed = harness.findAs<QQuickItem>("completedList");
    ASSERT_TRUE(completed);
    // Two completed tasks give one entry, because both episodes belong to the same video.
    EXPECT_EQ(completed->property("count").toInt(), 1);
    harness.screenshot("download-manager-completed");
    tap("managerTab0");
    // Edit mode has to be entered afresh, since the tab change above ended it.
    tap("managerAction_编辑");
    ASSERT_TRUE(harness.waitFor("selectAllToggle"));

    // The edit bar: select all (label and box), select none, two rows,
    // invert, then the delete button with its count and its confirmation.
    tap("selectAllToggle");
    // All four rows of this tab are selected; the completed tasks are not part of it.
    EXPECT_EQ(selected().size(), 4);
    EXPECT_EQ(text("selectAllLabel"), "取消全选");
    tap("selectAllTick");
    // The tick box toggles just as the label did: with everything selected, a tap clears the
    // selection.
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(text("selectAllLabel"), "全选");
    EXPECT_EQ(text("deleteSelectedLabel"), "删除");
    tap("taskTick_剧_第1集");
    tap("taskTick_剧_第2集");
    harness.screenshot("download-manager-edit");
    tap("invertSelection");
    // Sorted because only the set of ids matters here, not the order in which the inversion lists
    // them.
    QStringList inverted = selected();
    inverted.sort();
    // Ids are video and episode joined by an underscore. With episodes 1 and 2 ticked out of four,
    // inverting leaves 3 and 4.
    EXPECT_EQ(inverted, (QStringList{"剧_第3集", "剧_第4集"}));
    EXPECT_EQ(text("deleteSelectedLabel"), "删除(2)");
    // This tap only opens the confirmation; the rows stay until the dialog's second button, index
    // 1, is pressed.
    tap("deleteSelected");
    ASSERT_TRUE(harness.waitFor("dialogButton1"));
    EXPECT_EQ(text("dialogMessage"), "确定要删除选中的 2 个任务吗？");
    EXPECT_EQ(text("dialogButtonLabel1"), "确定");
    tap("dialogButton1");
    // Four rows less the two confirmed ones leaves episodes 1 and 2. The deletion runs
    // asynchronously, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return list->property("count").toInt() == 2; }));
    // Edit mode may end a little after the rows are gone, so it is waited for before the selection
    // is read.
    EXPECT_TRUE(spinUntil([&] { return !manager->property("editMode").toBool(); }));
    EXPECT_TRUE(selected().isEmpty());

    // Entering and cancelling without a selection checks that the same place in the bar offers the
    // way out again.
    tap("managerAction_编辑");
    tap("managerAction_取消");
    EXPECT_FALSE(manager->property("editMode").toBool());
    }
    // The block's end destroyed the harness and with it the page.
    EXPECT_FALSE(PageObservers::instance().contains(page)) << "the page leaves the observers at close";
}

// Loads the sheet for a video with tasks in three states, then plays one of two downloaded
// episodes and works through the player's controls in portrait and fullscreen. The player steps
// share one page, so each starts from the state the previous one left.
TEST_F(OfflineScreensTest, SheetAndPlayerLoad)
{
    QList<EpisodeLink> episodes;
    // Groups hold 30 episodes, so 40 make two, 1 to 30 and 31 to 40, and the group chips have
    // something to choose between.
    for (int i = 1; i <= 40; ++i)
        episodes.append({QString("第%1集").arg(i), QString("http://127.0.0.1:1/%1.m3u8").arg(i)});
    PlayerGlobals::instance().setVideoName("剧");
    PlayerGlobals::instance().setEpisodes(episodes);
    storeTask("剧", "第1集", DownloadStatus::completed, 1);
    storeTask("剧", "第2集", DownloadStatus::downloading, 2);
    storeTask("剧", "第3集", DownloadStatus::failed, 3);
    {
        QmlPageHarness harness;
        QObject *sheet = harness.loadPage(QUrl("qrc:/Yunjian/Downloads/EpisodeDownloadSheet.qml"));
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(harness.waitFor("groupChips"));
        // The predicate is never true, so this simply runs the event loop for 200 ms and lets the
        // sheet settle before the picture.
        spinUntil([] { return false; }, 200);
        harness.screenshot("episode-download-sheet");
    }

    // The length is in milliseconds: 100 seconds, so a position along the slider reads directly as
    // a percentage. The script must be set before the page creates its player.
    players.setScript(FakeVideoScript{}.withDuration(100'000));
    DownloadTask t = task("剧", "第1集");
    const QString file = download_paths::mp4File(downloadsDir(), t.id);
    QDir().mkpath(downloadsDir());
    // The temporary QFile creates an empty file and closes it at the end of the statement. No real
    // video is needed, because the fake player follows its script.
    QFile(file).open(QIODevice::WriteOnly);
    t.status = DownloadStatus::completed;
    t.localFilePath = file;
    // The copy keeps the status and file path, so both episodes point at the same file and only id
    // and name differ.
    DownloadTask t2 = t;
    t2.id = "剧_第2集";
    t2.episode = "第2集";
    QmlPageHarness harness;
    // The page takes its tasks as variant maps in the route arguments, not from the database.
    // Episode 2 is deliberately passed ahead of episode 1.
    QObject *page = harness.loadPage(QUrl("qrc:/Yunjian/Downloads/OfflinePlayerPage.qml"),
                                     {{"routeArgs", QVariantMap{{"tasks", QVariantList{t2.toVariantMap(), t.toVariantMap()}},
                                                               {"dramaName", "剧"}}}});
    ASSERT_TRUE(page);
    ASSERT_TRUE(harness.waitFor("offlineEpisodeGrid"));
    // Two tasks must still give a single player; it is created some time after the page has
    // loaded.
    ASSERT_TRUE(spinUntil([&] { return players.created() == 1; }));
    harness.screenshot("offline-player-portrait");

    // The portrait video area sits below the top safe-area inset.
    auto *video = harness.findAs<QQuickItem>("offlineVideoArea");
    ASSERT_TRUE(video);
    EXPECT_DOUBLE_EQ(video->y(), 0);
    // Only the top inset is set. The area moves from 0 to 44 while its height stays 220, so the
    // inset shifts the video rather than shrinking it.
    ScreenMetrics::instance().setSafeArea(QMarginsF(0, 44, 0, 0));
    EXPECT_DOUBLE_EQ(video->y(), 44);
    EXPECT_DOUBLE_EQ(video->height(), 220);
    // Back to no insets, so the fullscreen geometry further down starts from zero.
    ScreenMetrics::instance().setSafeArea({});

    // Each control once, as the user taps it; the 3 s hide timer runs long
    // here so the controls stay up however slow the machine.
    ScopedClockScale slow(100.0);
    QObject *player = harness.find("offlinePlayer");
    ASSERT_TRUE(player);
    // Commands sent before the player is initialised would not count as the user's, so the fake is
    // only picked up afterwards.
    ASSERT_TRUE(spinUntil([&] { return player->property("initialised").toBool(); }));
    FakeVideoPlayer *fake = players.last();
    ASSERT_TRUE(fake);
    // Unlike a plain click this also demands that the target is visible; a hidden control would
    // otherwise let the click land on whatever lies there.
    const auto tap = [&harness](const QString &name) {
        QObject *target = harness.find(name);
        ASSERT_TRUE(target) << name.toStdString();
        ASSERT_TRUE(target->property("visible").toBool()) << name.toStdString();
        clickItem(harness.window(), target);
    };
    // Gives an empty string while no command has been sent, so a comparison fails cleanly instead
    // of reading from an empty list.
    const auto lastCall = [fake] { return fake->calls().isEmpty() ? QString() : fake->calls().last(); };
    // showControls is called by name through the meta object, as the test holds the player only as
    // a QObject.
    player->metaObject()->invokeMethod(player, "showControls");
    ASSERT_TRUE(harness.waitFor("offlineControl_fwd10"));
    // The order matters: forward goes from 0 to 10000 ms, back returns to 0, and the play button
    // first pauses the running video and then resumes it.
    const struct {
        const char *control;
        QString call; // the player's last command afterwards
    } presses[] = {
        {"offlineControl_fwd10", "seekTo 10000"},
        {"offlineControl_back10", "seekTo 0"},
        {"offlineControl_play", "pause"},
        {"offlineControl_play", "play"},
    };
    for (const auto &p : presses) {
        tap(p.control);
        EXPECT_EQ(lastCall(), p.call) << p.control;
    }
    // The slider seeks to the whole second under the finger.
    tap("offlineSlider");
    ASSERT_TRUE(lastCall().startsWith("seekTo ")) << lastCall().toStdString();
    // The prefix "seekTo " is seven characters long, so "seekTo 50000" yields 50000.
    const qint64 sought = lastCall().mid(7).toLongLong();
    // A tap near the middle of 100 seconds should land around 50; the wide range allows for the
    // slider's margins, while the remainder check below insists on a whole second.
    EXPECT_GT(sought, 30'000);
    EXPECT_LT(sought, 70'000);
    EXPECT_EQ(sought % 1000, 0);
    // The speed label opens the sheet; a chip sets the speed and closes it.
    tap("offlineControl_speed");
    // The speed chips live in this sheet, so they can only be tapped once it is up.
    ASSERT_TRUE(harness.waitFor("speedSheet"));
    tap("offlineSpeedChip3");
    EXPECT_EQ(lastCall(), "setPlaybackSpeed 1.5");
    EXPECT_EQ(player->property("speedText").toString(), "1.5x");
    // The closed sheet is hidden, not destroyed, which is why it can still be found and asked for
    // its visibility.
    EXPECT_FALSE(harness.find("speedSheet")->property("visible").toBool());

    // Fullscreen: the episode pill and the side panel's close, the slider row
    // inside the safe area, the back arrow.
    tap("offlineControl_full");
    ASSERT_TRUE(player->property("fullscreen").toBool());
    tap("offlineFullscreenEpisodes");
    EXPECT_TRUE(player->property("episodePanelOpen").toBool());
    tap("offlinePanelClose");
    EXPECT_FALSE(player->property("episodePanelOpen").toBool());
    // The controls must still be up after the panel closes, because the slider row and the back
    // arrow used next belong to them.
    EXPECT_TRUE(player->property("controlsVisible").toBool());
    auto *row = harness.findAs<QQuickItem>("offlineSliderRow");
    ASSERT_TRUE(row);
    // Left, top, right and bottom insets. Three different non-zero values make a mix-up of edges
    // show in the checks below.
    ScreenMetrics::instance().setSafeArea(QMarginsF(44, 0, 30, 21));
    // Maps the row into the video area's coordinates, so its edges can be compared with the area's
    // own size however deeply the row is nested.
    const QRectF inVideo = row->mapRectToItem(video, QRectF(0, 0, row->width(), row->height()));
    // Each edge keeps a margin of 10 plus its inset: the left one is at 54, the right one 40 from
    // the edge, the bottom one 31 from the edge.
    EXPECT_DOUBLE_EQ(inVideo.left(), 10 + 44);
    EXPECT_DOUBLE_EQ(inVideo.right(), video->width() - 10 - 30);
    EXPECT_DOUBLE_EQ(inVideo.bottom(), video->height() - 10 - 21);
    harness.screenshot("offline-player-fullscreen-safe-area");
    ScreenMetrics::instance().setSafeArea({});
    tap("offlineFullscreenBack");
    EXPECT_FALSE(player->property("fullscreen").toBool());
}

// The episode's folder goes (as a deletion on the download thread removes
// it) after the page read its playlist and before the loopback server
// starts: the server cannot serve it, the page says so, makes no player and
// stops its spinner.
TEST_F(OfflineScreensTest, AServerThatCannotStartStopsTheSpinnerAndMakesNoPlayer)
{
    DownloadTask t = task("剧", "第1集");
    // An M3U8 task is stored as a folder holding its playlist and segments, unlike the single file
    // of an MP4 task.
    const QString folder = download_paths::taskFolder(downloadsDir(), t.id);
    QDir().mkpath(folder);
    QFile playlist(folder + "/index.m3u8");
    ASSERT_TRUE(playlist.open(QIODevice::WriteOnly));
    // A minimal finished playlist with one segment. The segment itself is never written, as the
    // run ends before anything could play it.
    playlist.write("#EXTM3U\n#EXTINF:1.0,\nsegment_0.ts\n#EXT-X-ENDLIST\n");
    playlist.close();
    t.status = DownloadStatus::completed;
    t.isM3U8 = 1;
    t.localFilePath = folder;
    // The capture has to exist before the page loads, since its line callback times the deletion.
    LogCapture log;
    // Uses the log line that prints the playlist's content as the signal that it has been read,
    // and deletes the folder at that moment. If the app's wording changes, the folder stays and
    // the failure is not provoked.
    LogCapture::onLine([folder](const QString &line) {
        if (line.contains(QString::fromUtf8("原始 M3U8 内容前500字符")))
            QDir(folder).removeRecursively();
    });
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Downloads/OfflinePlayerPage.qml"),
                                 {{"routeArgs", QVariantMap{{"tasks", QVariantList{t.toVariantMap()}}, {"dramaName", "剧"}}}}));
    // The page reports the failure in a snack bar, and that is the sign that the start attempt is
    // over.
    ASSERT_TRUE(spinUntil([] { return !SnackBarService::instance().history().isEmpty(); }));
    // Only the beginning is compared, because the reason that follows the colon can vary.
    EXPECT_TRUE(SnackBarService::instance().history().first().startsWith(QString::fromUtf8("错误 无法连接到本地服务器: ")))
        << SnackBarService::instance().history().join('|').toStdString();
    EXPECT_TRUE(log.containsPart(QString::fromUtf8("本地服务器启动失败: ")));
    EXPECT_FALSE(LocalMediaServer::instance().isServing());
    EXPECT_EQ(players.created(), 0);
    auto *busy = harness.findAs<QQuickItem>("offlineVideoBusy");
    ASSERT_TRUE(busy);
    // Being hidden and having stopped are checked apart: an invisible spinner could still be
    // running its animation.
    EXPECT_TRUE(spinUntil([&] { return !busy->isVisible(); }));
    EXPECT_FALSE(busy->property("running").toBool());
    harness.screenshot("offline-player-server-failed");
}

// The controller re-publishes its tasks on a timer. This checks that the list takes such updates
// in place, without losing the scroll position, edit mode or selection.
TEST_F(OfflineScreensTest, TicksKeepTheManagersScrollAndSelection)
{
    // Thirty rows are enough to scroll far. Every third one is stored as downloading, the rest as
    // paused.
    for (int i = 1; i <= 30; ++i)
        storeTask("剧", QString("第%1集").arg(i), i % 3 ? DownloadStatus::paused : DownloadStatus::downloading, i);
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Downloads/DownloadManagerPage.qml")));
    auto *list = harness.findAs<QQuickItem>("downloadingList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] { return list->property("count").toInt() == 30; }));
    auto *manager = qobject_cast<DownloadManagerController *>(harness.find("downloadManager"));
    ASSERT_TRUE(manager);
    // Edit mode is switched on before the rows are toggled, the same order a user is bound to.
    manager->setEditMode(true);
    manager->toggleSelected("剧_第20集");
    manager->toggleSelected("剧_第3集");
    list->setProperty("contentY", 900);
    // Gives the view time to correct an out-of-range position; the value read afterwards is the
    // one the ticks must preserve.
    spinUntil([] { return false; }, 50);
    const qreal scrolled = list->property("contentY").toReal();
    // Guards the comparison below: a list that had fallen back to the top would stay at 0 and pass
    // without proving anything.
    ASSERT_GT(scrolled, 800);

    auto *controller = ControllerRegistry::instance().find<DownloadController>();
    ASSERT_TRUE(controller);
    // A model reset makes a view rebuild its rows and lose its place, so the updates must come as
    // row changes and this count stay at 0.
    QSignalSpy resets(manager->downloading(), &QAbstractItemModel::modelReset);
    // Both spies start after the scroll and the selection are in place, so every counted tick
    // could have disturbed them.
    QSignalSpy ticks(controller, &DownloadController::tasksChanged);
    ASSERT_TRUE(spinUntil([&] { return ticks.size() >= 2; })) << "two 500 ms re-publishes";
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(list->property("contentY").toReal(), scrolled);
    EXPECT_TRUE(manager->editMode());
    EXPECT_EQ(manager->selectedIds(), QStringList({"剧_第20集", "剧_第3集"}));
    harness.screenshot("download-manager-scrolled-edit");
}

TEST_F(OfflineScreensTest, ASheetRefreshKeepsTheGridWhereItWasScrolled)
{
    // Phone landscape: six columns in half the screen's height, so a group
    // of 30 scrolls.
    ScreenMetrics::instance().setOverrideSize(QSizeF(844, 390));
    setEpisodes(30);
    // With six columns, 30 episodes fill five rows and episode 28 sits in the last one, in view
    // when the grid is scrolled to its end.
    storeTask("剧", "第28集", DownloadStatus::downloading, 1);
    QmlPageHarness harness;
    QQuickItem *grid = openSheetOver(harness, {844, 390});
    ASSERT_TRUE(grid);
    auto *sheet = harness.find("episodeDownloadSheet");
    ASSERT_TRUE(sheet);
    // The controller is a child object of the sheet and is looked up by type.
    auto *state = sheet->findChild<EpisodeDownloadSheetController *>();
    ASSERT_TRUE(state);
    // Waits for the sheet's own first load, so the explicit load below is truly a refresh.
    ASSERT_TRUE(spinUntil([&] { return !state->statusMap().isEmpty(); }));
    EXPECT_EQ(grid->property("columns").toInt(), 6);
    // Content height less the visible height is the largest position the grid can scroll to.
    const qreal bottom = grid->property("contentHeight").toReal() - grid->height();
    ASSERT_GT(bottom, 20) << "the group scrolls";
    grid->setProperty("contentY", bottom);
    spinUntil([] { return false; }, 50);

    // task() gives the same id for the same names, so this updates the row stored above instead of
    // adding one.
    DownloadTask t = task("剧", "第28集");
    t.status = DownloadStatus::completed;
    ASSERT_TRUE(await(DownloadDatabase::instance().updateTask(t)));
    // Awaited, so the new states are in the tiles before they are checked.
    await(state->loadEpisodeDownloadStates(true));
    // Tiles count from 0, so index 27 is episode 28. This proves the refresh took effect;
    // otherwise an unmoved grid would mean nothing.
    ASSERT_EQ(state->tiles().value(27).toMap()["status"].toInt(), int(DownloadStatus::completed));
    spinUntil([] { return false; }, 50);
    // One pixel of tolerance covers rounding when the grid lays itself out again.
    EXPECT_NEAR(grid->property("contentY").toReal(), bottom, 1.0) << "a refresh does not scroll the grid back";
}

// A task whose row cannot be saved (downloads.db refuses the write) is not
// called added and downloads nothing; the tile is free again.
TEST_F(OfflineScreensTest, ATapWhoseTaskCannotBeSavedSaysSoAndDownloadsNothing)
{
    // Replaces only the insert and answers false, as a failed write does; the rest of the store
    // keeps its normal behaviour.
    struct RefusingStore : TaskStore {
        QCoro::Task<bool> insertTask(const DownloadTask &) override { co_return false; }
    };
    // Playlist and segment are fully served, so an empty request list at the end means that no
    // download was tried, not that it could not work.
    fake.route("/one/list.m3u8", FakeResponse::text("0.ts\n"));
    fake.route("/one/0.ts", FakeResponse::bytes(fakeTsSegment("0"), "video/mp2t"));
    PlayerGlobals::instance().setVideoName("剧");
    PlayerGlobals::instance().setEpisodes({{"第1集", fake.url("/one/list.m3u8")}});
    // The controller with the refusing store must be registered before the sheet opens, so that
    // the sheet finds this one in the registry.
    auto *controller = new DownloadController;
    controller->setStore(std::make_shared<RefusingStore>());
    ControllerRegistry::instance().put(controller);

    QmlPageHarness harness;
    ASSERT_TRUE(openSheetOver(harness, {390, 844}));
    auto *state = harness.find("episodeDownloadSheet")->findChild<EpisodeDownloadSheetController *>();
    ASSERT_TRUE(state);
    // Tapped once the sheet has slid into place: the same spot on two looks.
    auto *tile = qobject_cast<QQuickItem *>(harness.waitFor("downloadTile") ? harness.find("downloadTile") : nullptr);
    ASSERT_TRUE(tile);
    // Keeps the tile's place from the previous look. The tile counts as settled when two looks
    // agree and it lies wholly inside the window's height; a click on a moving tile could miss.
    QRectF last;
    ASSERT_TRUE(spinUntil([&] {
        const QRectF now = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
        const bool still = now == last && now.top() >= 0 && now.bottom() <= harness.window()->height();
        last = now;
        return still;
    }));
    clickItem(harness.window(), tile);
    // First waits for any reaction to the tap, a status on the tile or a toast. Without it, the
    // later wait for -1 could be met by the untouched tile.
    ASSERT_TRUE(spinUntil([&] { return state->tiles().value(0).toMap()["status"].toInt() >= 0 || !ToastService::instance().history().isEmpty(); }));
    ASSERT_TRUE(spinUntil([] { return ToastService::instance().history().contains("无法添加下载任务：任务保存失败"); }));
    // A status of -1 means the episode has no task, so the tile can be tapped again.
    ASSERT_TRUE(spinUntil([&] { return state->tiles().value(0).toMap()["status"].toInt() == -1; }));
    EXPECT_FALSE(SnackBarService::instance().history().contains("提示 已添加下载任务: 第1集"));
    EXPECT_TRUE(fake.requestsTo("/one/list.m3u8").isEmpty()) << "no download without its task";
    // The task's folder must not exist either, so nothing was prepared on disk for a task that was
    // never saved.
    EXPECT_FALSE(QFileInfo::exists(download_paths::taskFolder(downloadsDir(), "剧_第1集")));
}

// A row left "downloading" by a process that ended mid-transfer has no run
// here: the manager shows it paused with its resume button, and the button
// downloads it.
TEST_F(OfflineScreensTest, ATaskLeftDownloadingByAnEndedProcessIsShownPausedAndResumes)
{
    fake.route("/left/list.m3u8", FakeResponse::text("0.ts\n1.ts\n"));
    // Each segment's content is made from its own path, so the file checked at the end can be told
    // apart from its neighbour.
    for (const char *seg : {"/left/0.ts", "/left/1.ts"})
        fake.route(seg, FakeResponse::bytes(fakeTsSegment(seg), "video/mp2t"));
    DownloadTask t = task("剧", "第1集");
    t.url = fake.url("/left/list.m3u8");
    t.localPath = downloadsDir();
    // The row claims a running download while no controller in this process has one, just as after
    // a process ended midway.
    t.status = DownloadStatus::downloading;
    t.progress = 0.5;
    t.speed = 0;
    t.isM3U8 = 1;
    ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(t)));

    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Downloads/DownloadManagerPage.qml")));
    auto *manager = qobject_cast<DownloadManagerController *>(harness.find("downloadManager"));
    ASSERT_TRUE(manager);
    // The row's button carries the task id in its object name.
    const QString button = "taskAction_" + t.id;
    ASSERT_TRUE(harness.waitFor(button));
    // The button is looked up anew on each pass, as the row may be rebuilt while its state is
    // corrected.
    ASSERT_TRUE(spinUntil([&] { return harness.find(button)->property("text").toString() == "▶"; }));
    EXPECT_EQ(manager->downloading()->get(0)["statusText"].toString(), "已暂停");
    // The correction must be in the database too, not just in what the list displays.
    EXPECT_EQ(await(DownloadDatabase::instance().findTaskById(t.id))->status, DownloadStatus::paused);
    auto *controller = ControllerRegistry::instance().find<DownloadController>();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->activeCount(), 0) << "nothing downloads it";

    clickItem(harness.window(), harness.find(button));
    // Reads the row afresh each time round, and tests that one was found before looking at its
    // status.
    ASSERT_TRUE(spinUntil([&] {
        const auto row = await(DownloadDatabase::instance().findTaskById(t.id));
        return row && row->status == DownloadStatus::completed;
    }));
    // Segment files are numbered from 0 with five digits, so 00001.ts is the playlist's second
    // entry.
    EXPECT_EQ(readAll(download_paths::taskFolder(downloadsDir(), t.id) + "/00001.ts"), fakeTsSegment("/left/1.ts"));
}

// Pictures to look at: phone and tablet, light and dark.
TEST_F(OfflineScreensTest, ScreensOnPhoneAndTabletInLightAndDark)
{
    // One task per status: four of them belong to the first tab and one to the completed tab.
    const std::pair<DownloadStatus, const char *> every[] = {
        {DownloadStatus::pending, "第1集"}, {DownloadStatus::downloading, "第2集"}, {DownloadStatus::paused, "第3集"},
        {DownloadStatus::completed, "第4集"}, {DownloadStatus::failed, "第5集"}};
    for (const QSize size : {QSize(390, 844), QSize(820, 1180)}) {
        for (const bool dark : {false, true}) {
            const QString label = QString("%1-%2").arg(size.width() < 500 ? "phone" : "tablet", dark ? "dark" : "light");
            SCOPED_TRACE(label.toStdString());
            // Set before the page loads, so the first picture already has the right colours.
            ThemeState::instance().setSystemDarkOverride(dark);
            // The database is closed before its folder is deleted, so the next use opens a new,
            // empty file. Otherwise the rows from the previous pass would still fill the tabs
            // meant to be empty.
            DownloadDatabase::instance().close();
            QDir(FrameSettings::instance().databasesDir()).removeRecursively();
            {
                QmlPageHarness harness; // both tabs empty
                QObject *page = harness.loadPage(QUrl("qrc:/Yunjian/Downloads/DownloadManagerPage.qml"), {}, size);
                ASSERT_TRUE(page);
                auto *manager = qobject_cast<DownloadManagerController *>(harness.find("downloadManager"));
                spinUntil([] { return false; }, 200);
                harness.screenshot("download-manager-empty-downloading-" + label);
                manager->setTabIndex(1);
                spinUntil([] { return false; }, 100);
                harness.screenshot("download-manager-empty-completed-" + label);
                // Ends the controllers that saw the empty database, so the next page builds new
                // ones that read the rows stored below.
                ControllerRegistry::instance().closeAll();
            }
            // The age comes from the status value plus one, which gives every task its own
            // creation time and the list a fixed order.
            for (const auto &[status, episode] : every)
                storeTask("剧", episode, status, int(status) + 1, status == DownloadStatus::failed
                                                                    ? QString("Exception: 分片下载失败，服务器返回了一个很长很长的错误信息")
                                                                    : QString());
            // A second video with a very long title shows in the pictures how the completed tab
            // copes with text that does not fit.
            storeTask("另一部很长很长很长名字的电视剧", "第1集", DownloadStatus::completed, 9);
            {
                QmlPageHarness harness;
                QObject *page = harness.loadPage(QUrl("qrc:/Yunjian/Downloads/DownloadManagerPage.qml"), {}, size);
                ASSERT_TRUE(page);
                auto *manager = qobject_cast<DownloadManagerController *>(harness.find("downloadManager"));
                auto *list = harness.findAs<QQuickItem>("downloadingList");
                // The five statuses without the completed one; the extra video is completed as
                // well and does not count here.
                ASSERT_TRUE(spinUntil([&] { return list->property("count").toInt() == 4; }));
                harness.screenshot("download-manager-downloading-" + label);
                manager->setEditMode(true);
                manager->toggleSelected("剧_第2集");
                manager->toggleSelected("剧_第5集");
                spinUntil([] { return false; }, 100);
                harness.screenshot("download-manager-edit-" + label);
                manager->setTabIndex(1);
                spinUntil([] { return false; }, 100);
                harness.screenshot("download-manager-completed-" + label);
                // Changing the tab left edit mode, so it is switched on again for this tab.
                manager->setEditMode(true);
                manager->toggleSelectAll();
                spinUntil([] { return false; }, 100);
                harness.screenshot("download-manager-completed-edit-" + label);
                ControllerRegistry::instance().closeAll();
            }
            for (const bool landscape : {false, true}) {
                // Landscape swaps the sides: 390 by 844 becomes 844 by 390.
                const QSize screen = landscape ? size.transposed() : size;
                // The metrics are overridden along with the window size, so the layout works from
                // the same dimensions as the picture.
                ScreenMetrics::instance().setOverrideSize(QSizeF(screen));
                // In groups of 30, 20 episodes make one group and 75 make three: 30, 30 and 15.
                for (const int n : {20, 75}) {
                    setEpisodes(n);
                    QmlPageHarness harness;
                    QQuickItem *grid = openSheetOver(harness, screen);
                    ASSERT_TRUE(grid);
                    // The column count follows the orientation alone; phone and tablet get the
                    // same numbers.
                    EXPECT_EQ(grid->property("columns").toInt(), landscape ? 6 : 5);
                    // Lets the sheet finish sliding in before the picture is taken.
                    spinUntil([] { return false; }, 400);
                    harness.screenshot(QString("episode-download-sheet-%1-%2-%3")
                                           .arg(n > 30 ? "three-groups" : "one-group", landscape ? "landscape" : "portrait", label));
                    // Must be closed on every pass: the next openSheetOver overwrites the stored
                    // id, and this sheet could then no longer be closed.
                    closeSheet();
                    ControllerRegistry::instance().closeAll();
                }
            }
            // The next pass loads the manager page again, which must not inherit the landscape
            // size.
            ScreenMetrics::instance().setOverrideSize(std::nullopt);
        }
    }
}

} // namespace

// A downloaded file the player cannot open: the video area says so where the
// picture would be, and its spinner stops, instead of a black area.
TEST_F(OfflineScreensTest, AFileThePlayerCannotOpenShowsWhyInTheVideoArea)
{
    // A delay of 0 makes the player fail as soon as it is opened. The script has to be in place
    // before the page creates the player.
    players.setScript(FakeVideoScript{}.failsAfter(0, "视频加载失败: unrecognized file format"));
    DownloadTask t = task("剧", "第1集");
    const QString file = download_paths::mp4File(downloadsDir(), t.id);
    QDir().mkpath(downloadsDir());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists and has content, so the page gets as far as creating a player; the failure
    // itself comes from the script.
    f.write("not a video");
    f.close();
    t.status = DownloadStatus::completed;
    t.isM3U8 = 0;
    t.localFilePath = file;
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Downloads/OfflinePlayerPage.qml"),
                                 {{"routeArgs", QVariantMap{{"tasks", QVariantList{t.toVariantMap()}}, {"dramaName", "剧"}}}}));
    ASSERT_TRUE(harness.waitFor("offlineVideoFailure"));
    auto *failure = harness.findAs<QQuickItem>("offlineVideoFailure");
    // The player's message reaches the screen unchanged.
    EXPECT_EQ(failure->property("text").toString(), "视频加载失败: unrecognized file format");
    auto *busy = harness.findAs<QQuickItem>("offlineVideoBusy");
    ASSERT_TRUE(busy);
    // Checked without a wait: once the failure text is up, the spinner must already be gone.
    EXPECT_FALSE(busy->isVisible());
    harness.screenshot("offline-player-unplayable-file");
}
