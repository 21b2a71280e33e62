#include "DownloadTestSupport.h"
#include "downloads/controller/DownloadController.h"
#include "support/AsyncTest.h"

#include <QFile>
#include <QSignalSpy>

using yj::DownloadController;
using yj::DownloadDatabase;
using yj::DownloadStatus;
using yj::test::await;
using yj::test::LogCapture;
using yj::test::spinUntil;

namespace {

using DownloadControllerTest = yj::test::DownloadsFixture;

void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

TEST_F(DownloadControllerTest, StartLogsLoadsStoredTasksAndCountsActiveOnes)
{
    auto &db = DownloadDatabase::instance();
    const std::vector<std::pair<const char *, DownloadStatus>> stored = {
        {"1", DownloadStatus::pending},   {"2", DownloadStatus::downloading}, {"3", DownloadStatus::paused},
        {"4", DownloadStatus::completed}, {"5", DownloadStatus::failed},
    };
    int age = 10;
    for (const auto &[episode, status] : stored) {
        auto t = task("剧", episode);
        t.status = status;
        t.createTime = QDateTime::currentDateTime().addSecs(-age--);
        ASSERT_TRUE(await(db.insertTask(t)));
    }

    LogCapture log;
    DownloadController controller;
    EXPECT_EQ(controller.count(), 0);
    EXPECT_EQ(controller.activeCount(), 0);
    await(controller.start());
    ASSERT_TRUE(spinUntil([&] { return controller.count() == 5; }));
    EXPECT_EQ(log.lines().value(0), "===== DownloadController 初始化 =====");
    // The downloading row has no run in this process (its process ended):
    // it is paused, in the list and in its row; the pending one waits for
    // the run its add or resume is about to start.
    EXPECT_TRUE(log.contains("===== 任务未在下载，标记为暂停: 剧_2 ====="));
    EXPECT_TRUE(log.contains("===== 加载完成, 任务数量: 5, 下载中: 1 ====="));
    EXPECT_EQ(controller.activeCount(), 1);
    EXPECT_EQ(controller.tasks().at(3)->status, DownloadStatus::paused);
    EXPECT_EQ(await(db.findTaskById("剧_2"))->status, DownloadStatus::paused);
    EXPECT_EQ(controller.tasks().front()->id, "剧_5") << "newest first";

    auto *model = controller.property("tasks").value<yj::DownloadTaskListModel *>();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->get(0).value("statusText"), "DownloadStatus.failed");
    EXPECT_EQ(model->data(model->index(0), yj::DownloadTaskListModel::StatusTextRole), "DownloadStatus.failed");
    controller.close();
}

TEST_F(DownloadControllerTest, RepublishesEveryHalfSecondOnlyWhileTheListHasTasks)
{
    DownloadController controller;
    await(controller.start());
    ASSERT_TRUE(controller.isRefreshing());
    QSignalSpy published(&controller, &DownloadController::tasksChanged);
    spinFor(3 * DownloadController::RefreshIntervalMs);
    EXPECT_EQ(published.count(), 0) << "an empty list is not re-published";

    ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(task("剧", "1"))));
    await(controller.loadDownloadTasks());
    ASSERT_EQ(controller.count(), 1);
    published.clear();
    EXPECT_TRUE(spinUntil([&] { return published.count() >= 2; }));

    // A running download changes the shared object in place; the next tick
    // shows it without another read of the table.
    auto running = controller.tasks().front();
    running->progress = 0.25;
    published.clear();
    ASSERT_TRUE(spinUntil([&] { return published.count() >= 1; }));
    EXPECT_EQ(controller.taskModel()->get(0).value("progress").toDouble(), 0.25);

    controller.close();
    EXPECT_FALSE(controller.isRefreshing());
    published.clear();
    spinFor(3 * DownloadController::RefreshIntervalMs);
    EXPECT_EQ(published.count(), 0);
}

TEST_F(DownloadControllerTest, ReplaceTaskInListOnlyForKnownIds)
{
    ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(task("剧", "1"))));
    DownloadController controller;
    await(controller.loadDownloadTasks());
    QSignalSpy published(&controller, &DownloadController::tasksChanged);

    auto stranger = std::make_shared<yj::DownloadTask>(task("别的", "1"));
    EXPECT_FALSE(controller.replaceTaskInList(stranger));
    EXPECT_EQ(published.count(), 0);

    auto engineCopy = std::make_shared<yj::DownloadTask>(task("剧", "1"));
    engineCopy->status = DownloadStatus::downloading;
    EXPECT_TRUE(controller.replaceTaskInList(engineCopy));
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(controller.tasks().front().get(), engineCopy.get());
}

TEST_F(DownloadControllerTest, FailedLoadKeepsTheCurrentList)
{
    ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(task("剧", "1"))));
    DownloadController controller;
    await(controller.loadDownloadTasks());
    ASSERT_EQ(controller.count(), 1);

    // The databases folder becomes unusable: the reload fails and the list stays.
    DownloadDatabase::instance().close();
    QFile blocker(tmp.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    yj::FrameSettings::instance().setValue(yj::settings_keys::DatabasesDir, tmp.filePath("file/db"));
    await(controller.loadDownloadTasks());
    EXPECT_EQ(controller.count(), 1);
    EXPECT_EQ(controller.activeCount(), 1);
}

} // namespace
