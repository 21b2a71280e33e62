// The download screens load and show what their controllers hold: the
// manager's tabs and edit mode, the episode sheet's groups, the offline
// player with its episode list (screenshots for a look).
#include "DownloadTestSupport.h"
#include "QmlPageHarness.h"
#include "downloads/controller/DownloadController.h"
#include "downloads/engine/DownloadPaths.h"
#include "downloads/offline/LocalMediaServer.h"
#include "downloads/offline/VideoHistoryDatabase.h"
#include "frame/screen/PageObservers.h"
#include "platform/controllers/ControllerRegistry.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/state/PlayerGlobals.h"

#include <QQuickItem>
#include <QSignalSpy>

using namespace yj;
using namespace yj::test;

namespace {

class OfflineScreensTest : public DownloadsFixture {
protected:
    void SetUp() override
    {
        DownloadsFixture::SetUp();
        VideoHistoryDatabase::instance().close();
    }
    void TearDown() override
    {
        LocalMediaServer::instance().stopServing();
        VideoHistoryDatabase::instance().close();
        DownloadsFixture::TearDown();
    }
    void storeTask(const QString &video, const QString &episode, DownloadStatus status, int age,
                   const QString &error = {})
    {
        DownloadTask t = task(video, episode);
        t.status = status;
        t.progress = 0.4532;
        t.speed = 512;
        t.totalSize = 1536 * 1024;
        if (!error.isEmpty())
            t.errorMsg = error;
        t.createTime = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(-age);
        ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(t)));
    }
    FakeVideoPlayerFactory players;
};

TEST_F(OfflineScreensTest, ManagerShowsBothTabsAndEditModeAndObservesWhileShown)
{
    storeTask("剧", "第1集", DownloadStatus::downloading, 1);
    storeTask("剧", "第2集", DownloadStatus::paused, 2);
    storeTask("剧", "第3集", DownloadStatus::failed, 3, QString("连接服务器超时，请稍后再试一次吧这是很长的错误信息啊啊"));
    storeTask("剧", "第4集", DownloadStatus::pending, 4);
    storeTask("完结剧", "第2集", DownloadStatus::completed, 5);
    storeTask("完结剧", "第1集", DownloadStatus::completed, 6);
    QObject *page = nullptr;
    {
    QmlPageHarness harness;
    page = harness.loadPage(QUrl("qrc:/Yunjian/Downloads/DownloadManagerPage.qml"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(PageObservers::instance().contains(page));
    auto *list = harness.findAs<QQuickItem>("downloadingList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] { return list->property("count").toInt() == 4; }));
    harness.screenshot("download-manager-downloading");
    const qreal before = list->property("contentY").toReal();
    auto *controller = ControllerRegistry::instance().find<DownloadController>();
    ASSERT_TRUE(controller);
    QSignalSpy ticks(controller, &DownloadController::tasksChanged);
    ASSERT_TRUE(ticks.wait(EventCeilingMs)) << "the 500 ms re-publish";
    EXPECT_EQ(list->property("contentY").toReal(), before);

    QObject *manager = harness.find("downloadManager");
    ASSERT_TRUE(manager);
    manager->setProperty("editMode", true);
    manager->setProperty("tabIndex", 1);
    EXPECT_FALSE(manager->property("editMode").toBool()) << "a tab change leaves edit mode";
    auto *completed = harness.findAs<QQuickItem>("completedList");
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->property("count").toInt(), 1);
    harness.screenshot("download-manager-completed");
    manager->setProperty("tabIndex", 0);
    manager->setProperty("editMode", true);
    QMetaObject::invokeMethod(manager, "toggleSelected", Q_ARG(QString, "剧_第1集"));
    harness.screenshot("download-manager-edit");
    }
    EXPECT_FALSE(PageObservers::instance().contains(page)) << "the page leaves the observers at close";
}

TEST_F(OfflineScreensTest, SheetAndPlayerLoad)
{
    QList<EpisodeLink> episodes;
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
        spinUntil([] { return false; }, 200);
        harness.screenshot("episode-download-sheet");
    }

    players.setScript(FakeVideoScript{}.withDuration(100'000));
    DownloadTask t = task("剧", "第1集");
    const QString file = download_paths::mp4File(downloadsDir(), t.id);
    QDir().mkpath(downloadsDir());
    QFile(file).open(QIODevice::WriteOnly);
    t.status = DownloadStatus::completed;
    t.localFilePath = file;
    DownloadTask t2 = t;
    t2.id = "剧_第2集";
    t2.episode = "第2集";
    QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl("qrc:/Yunjian/Downloads/OfflinePlayerPage.qml"),
                                     {{"routeArgs", QVariantMap{{"tasks", QVariantList{t2.toVariantMap(), t.toVariantMap()}},
                                                               {"dramaName", "剧"}}}});
    ASSERT_TRUE(page);
    ASSERT_TRUE(harness.waitFor("offlineEpisodeGrid"));
    ASSERT_TRUE(spinUntil([&] { return players.created() == 1; }));
    harness.screenshot("offline-player-portrait");
}

} // namespace
