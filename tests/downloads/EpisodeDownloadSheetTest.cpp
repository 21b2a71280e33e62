// The episode download sheet's state: groups of 30, the states of this
// video's tasks only, taps that add or explain, refreshes after an add.
#include "DownloadTestSupport.h"
#include "downloads/controller/DownloadController.h"
#include "downloads/offline/EpisodeDownloadSheetController.h"
#include "playback/state/PlayerGlobals.h"

using namespace yj;
using namespace yj::test;

namespace {

// Puts the sheet on top of the shared fixture. The sheet takes its video and episodes from the
// PlayerGlobals singleton, so the tests call setEpisodes before openSheet. The controller is a
// fixture member and therefore outlives the sheets, which are locals of the test bodies.
class EpisodeSheetTest : public DownloadsFixture {
protected:
    void setEpisodes(int n, const QString &video = "剧")
    {
        // Names and addresses count from 1 while tiles count from 0: tile 1 is "第2集" with the
        // address ending in /2.m3u8.
        QList<EpisodeLink> list;
        for (int i = 1; i <= n; ++i)
            list.append({QString("第%1集").arg(i), QString("http://127.0.0.1:1/%1.m3u8").arg(i)});
        PlayerGlobals::instance().setVideoName(video);
        PlayerGlobals::instance().setEpisodes(list);
    }
    std::unique_ptr<EpisodeDownloadSheetController> openSheet()
    {
        auto sheet = std::make_unique<EpisodeDownloadSheetController>();
        sheet->setController(&controller);
        return sheet;
    }
    void store(const QString &video, const QString &episode, DownloadStatus status)
    {
        // The row goes straight into the database, past the controller, so the sheet can learn of
        // it only by reading the store.
        DownloadTask t = task(video, episode);
        t.status = status;
        ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(t)));
    }
    DownloadController controller;
};

TEST_F(EpisodeSheetTest, GroupsOfThirtyWithLabelsAndEnds)
{
    // The last label ends at the episode count, not at a full group: 31 episodes give "1-30" and
    // "31-31".
    struct Case {
        int n;
        QStringList labels;
    } cases[] = {{0, {}}, {30, {"1-30"}}, {31, {"1-30", "31-31"}}, {61, {"1-30", "31-60", "61-61"}}};
    for (const auto &c : cases) {
        setEpisodes(c.n);
        auto sheet = openSheet();
        EXPECT_EQ(sheet->groupLabels(), c.labels) << c.n;
        EXPECT_EQ(sheet->countText(), QString("%1集").arg(c.n));
        EXPECT_FALSE(sheet->hasPrevious()) << c.n;
        EXPECT_EQ(sheet->hasNext(), c.labels.size() > 1) << c.n;
        EXPECT_EQ(sheet->tiles().size(), std::min(c.n, 30));
        // With no episodes this passes -1, which must leave both previous and next unavailable.
        sheet->setCurrentGroup(int(c.labels.size()) - 1);
        EXPECT_FALSE(sheet->hasNext()) << "the last group has no next";
        EXPECT_EQ(sheet->hasPrevious(), c.labels.size() > 1);
    }
    setEpisodes(61);
    auto sheet = openSheet();
    // Both arguments and the result count from 0: 1 * 30 + 4 = 34, which is the episode named
    // "第35集" below.
    EXPECT_EQ(sheet->globalIndex(1, 4), 34);
    sheet->nextGroup();
    EXPECT_EQ(sheet->tiles().value(4).toMap()["name"], QString("第35集"));
    EXPECT_EQ(sheet->currentLabel(), "31-60");
}

TEST_F(EpisodeSheetTest, MarksOnlyThisVideosTasksAndExplainsATapOnThem)
{
    setEpisodes(3);
    store("剧", "第1集", DownloadStatus::completed);
    store("别的剧", "第2集", DownloadStatus::downloading); // same episode name, other video
    auto sheet = openSheet();
    // The stored states arrive after the sheet is opened, so the tiles are read only once the map
    // has an entry.
    ASSERT_TRUE(spinUntil([&] { return !sheet->statusMap().isEmpty(); }));
    const QVariantList tiles = sheet->tiles();
    EXPECT_EQ(tiles[0].toMap()["status"].toInt(), int(DownloadStatus::completed));
    // -1 marks a tile without a task. The other video's row shares the episode name and must not
    // show here.
    EXPECT_EQ(tiles[1].toMap()["status"].toInt(), -1);
    sheet->tap(0);
    EXPECT_EQ(SnackBarService::instance().history().last(), "提示 「第1集」已下载完成");

    const std::vector<std::pair<DownloadStatus, QString>> messages = {
        {DownloadStatus::pending, "等待下载中"}, {DownloadStatus::downloading, "正在下载中"},
        {DownloadStatus::paused, "已暂停"}, {DownloadStatus::completed, "已下载完成"},
        {DownloadStatus::failed, "下载失败，请删除后重试"}};
    for (const auto &[s, text] : messages)
        EXPECT_EQ(EpisodeDownloadSheetController::statusMessage(s), text);
}

TEST_F(EpisodeSheetTest, ATapMarksPendingAtOnceAndRefreshesOnlyAfterTheAddUntilClosed)
{
    setEpisodes(2);
    auto sheet = openSheet();
    QStringList added;
    bool release = false;
    // Stands in for the real add: it notes its arguments, announces the saved task, then stays
    // suspended until release is set. That separates "task saved" from "add finished", which is
    // the difference this test is about.
    sheet->setAdder([&](QString video, QString episode, QString url, QString cover) -> QCoro::Task<void> {
        added << video + "|" + episode + "|" + url;
        emit controller.addRecorded(downloadTaskId(video, episode), true); // the task is saved
        while (!release) // the add returns only when the download has ended
            co_await Clock::delay(10);
    });
    LogCapture log;
    sheet->tap(1);
    // Read directly after the tap with no wait between, so the tile has to be marked before any
    // stored row exists.
    EXPECT_EQ(sheet->tiles()[1].toMap()["status"].toInt(), int(DownloadStatus::pending));
    EXPECT_EQ(SnackBarService::instance().history().last(), "提示 已添加下载任务: 第2集");
    EXPECT_EQ(added, QStringList({"剧|第2集|http://127.0.0.1:1/2.m3u8"}));
    sheet->tap(1);
    EXPECT_EQ(added.size(), 1) << "a second tap only explains";
    EXPECT_EQ(SnackBarService::instance().history().last(), "提示 「第2集」等待下载中");

    // The condition is never true, so this simply lets two scaled refresh intervals pass while
    // events are handled.
    spinUntil([] { return false; }, Clock::scaled(EpisodeDownloadSheetController::RefreshIntervalMs) * 2);
    EXPECT_FALSE(log.containsPart("刷新状态")) << "no refresh while the add runs";
    EXPECT_EQ(sheet->tiles()[1].toMap()["status"].toInt(), int(DownloadStatus::pending));

    // The finished row is stored before the add is released, so the first refresh after it already
    // finds the completed state.
    store("剧", "第2集", DownloadStatus::completed);
    release = true;
    ASSERT_TRUE(spinUntil([&] { return sheet->tiles()[1].toMap()["status"].toInt() == int(DownloadStatus::completed); }));
    EXPECT_TRUE(log.contains("===== 刷新状态: 第2集 -> DownloadStatus.completed ====="));
    EXPECT_TRUE(Clock::requested().contains(EpisodeDownloadSheetController::FirstRefreshMs));
    EXPECT_TRUE(Clock::requested().contains(EpisodeDownloadSheetController::RefreshIntervalMs));

    ASSERT_TRUE(spinUntil([&] { return log.lines().filter("刷新状态").size() >= 2; })) << "the periodic refresh ticks";
    sheet->markClosed();
    // Counted after closing, so refreshes that ran before it don't matter; three more intervals
    // must add none.
    const int after = int(log.lines().filter("刷新状态").size());
    spinUntil([] { return false; }, Clock::scaled(EpisodeDownloadSheetController::RefreshIntervalMs) * 3);
    EXPECT_EQ(log.lines().filter("刷新状态").size(), after) << "no refresh after the sheet closed";
}

} // namespace
