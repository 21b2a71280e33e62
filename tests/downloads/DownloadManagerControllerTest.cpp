// The download manager's state: formatters, the two derived tabs, edit mode
// with its ordered selection, batch deletions and the play action.
#include "DownloadTestSupport.h"
#include "downloads/controller/DownloadController.h"
#include "downloads/offline/DownloadManagerController.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace yj;
using namespace yj::test;

namespace {

using M = DownloadManagerController;

// Checks the download manager's state against a real controller and the download database, without
// a page. A test describes its tasks with with(), and load() writes them to the database, lets the
// controller read them back and then attaches the manager, which derives its two tabs from the
// controller's tasks. Later changes reach the manager through tasksChanged, and their effect is
// read from the tab models' rows and signals. The dialog service and the navigator are shared
// singletons, so confirmations are armed before the action that asks, and an opened player is
// popped again.
class DownloadManagerTest : public DownloadsFixture {
protected:
    void SetUp() override
    {
        DownloadsFixture::SetUp();
        DialogService::instance().clearHistory();
    }
    // Stores the tasks and loads them into a started controller.
    void load(const QList<DownloadTask> &tasks)
    {
        for (const auto &t : tasks)
            ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(t)));
        await(controller.loadDownloadTasks());
        manager.setController(&controller);
    }
    // The larger the age in seconds, the older the task: age 1 gives 07:59:59 and age 6 gives
    // 07:59:54. Lists are newest first, so the ages fix the row order whatever order the tasks are
    // inserted in.
    static DownloadTask with(DownloadTask t, DownloadStatus s, int age)
    {
        t.status = s;
        t.createTime = QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(-age);
        return t;
    }
    // Answers the next dialog with `button`.
    void answerNextDialog(const QString &button)
    {
        // Must be armed before the action that asks. The answer is queued, so it is given later
        // from the event loop and not from inside the opened signal. The connection serves one
        // dialog; the next one needs a new call.
        QObject::connect(&DialogService::instance(), &DialogService::opened, &manager,
                         [button](int id) { QMetaObject::invokeMethod(&DialogService::instance(), [id, button] {
                             DialogService::instance().answer(id, button);
                         }, Qt::QueuedConnection); },
                         Qt::SingleShotConnection);
    }

    // Declared before the manager because members are destroyed in reverse order: the manager goes
    // first, while the controller it was given is still alive.
    DownloadController controller;
    M manager;
};

TEST(DownloadManagerText, FormattersFollowTheirTables)
{
    // Sizes step by 1024: 1536 / 1024 gives 1.5 KB. KB and MB carry one decimal, GB two, and zero
    // or a negative size counts as unknown.
    for (const auto &[bytes, text] : std::vector<std::pair<qint64, QString>>{
             {0, "未知"}, {-5, "未知"}, {1023, "1023 B"}, {1536, "1.5 KB"}, {5 * 1048576, "5.0 MB"}, {1073741824, "1.00 GB"}})
        EXPECT_EQ(M::formatByteSize(bytes), text) << bytes;
    // Speeds come in KB/s, not bytes: 0.5 is 0.5 * 1024 = 512 B/s, 1 is already 1.0 KB/s, and 2048
    // / 1024 gives 2.0 MB/s.
    for (const auto &[speed, text] : std::vector<std::pair<double, QString>>{
             {0, "0 B/s"}, {-1, "0 B/s"}, {0.5, "512 B/s"}, {1, "1.0 KB/s"}, {1023.9, "1023.9 KB/s"}, {2048, "2.0 MB/s"}})
        EXPECT_EQ(M::formatSpeed(speed), text) << speed;
    EXPECT_EQ(M::formatProgressPercent(0.4532), "45.3%");

    DownloadTask t("剧_1", "剧", "1", "u", "p", "c");
    const std::vector<std::pair<DownloadStatus, QString>> statuses = {{DownloadStatus::pending, "等待中"},
        {DownloadStatus::downloading, "下载中"}, {DownloadStatus::paused, "已暂停"}, {DownloadStatus::completed, "已完成"},
        {DownloadStatus::failed, "下载失败"}};
    for (const auto &[s, text] : statuses) {
        t.status = s;
        EXPECT_EQ(M::downloadStatusText(t), text);
    }
    // The status is still failed, left by the loop's last entry. An error message now replaces the
    // plain failed text; of 31 characters both texts keep 30, but the badge alone marks the cut
    // with dots. Exactly 30 characters pass uncut.
    t.errorMsg = QString("e").repeated(31);
    EXPECT_EQ(M::downloadStatusText(t), "失败: " + QString("e").repeated(30));
    EXPECT_EQ(M::errorBadgeText(t), QString("e").repeated(30) + "...");
    t.errorMsg = QString("e").repeated(30);
    EXPECT_EQ(M::errorBadgeText(t), QString("e").repeated(30));
}

TEST_F(DownloadManagerTest, TabsKeepTheControllersOrderAndGroupCompletedVideos)
{
    // The later episode gets the younger age, so newest-first order would put it before episode 1;
    // the group has to sort its episodes itself.
    DownloadTask hls = with(task("乙剧", "第2集"), DownloadStatus::completed, 1);
    hls.isM3U8 = 1;
    hls.totalSize = 3; // segments
    hls.localFilePath = downloadsDir() + "/乙剧_第2集";
    QDir().mkpath(*hls.localFilePath);
    QFile f(*hls.localFilePath + "/segment_0.ts");
    f.open(QIODevice::WriteOnly);
    // 2048 bytes here and 1024 for the MP4 make 3072, or 3.0 KB. Counting the HLS task's totalSize
    // of 3 as bytes would give 1027, about 1.0 KB.
    f.write(QByteArray(2048, 'x'));
    f.close();
    DownloadTask mp4 = with(task("乙剧", "第1集"), DownloadStatus::completed, 2);
    mp4.totalSize = 1024;
    load({with(task("甲剧", "1"), DownloadStatus::downloading, 3), with(task("甲剧", "2"), DownloadStatus::failed, 4),
          with(task("丙剧", "第1集"), DownloadStatus::completed, 5), hls, mp4,
          with(task("甲剧", "3"), DownloadStatus::paused, 6)});

    QStringList ids;
    for (const auto &r : manager.downloading()->rows())
        ids << r["id"].toString();
    EXPECT_EQ(ids, QStringList({"甲剧_1", "甲剧_2", "甲剧_3"})) << "newest first, as the controller holds them";
    ASSERT_EQ(manager.completed()->count(), 2);
    EXPECT_EQ(manager.completed()->get(0)["name"], QString("丙剧")) << "by name in code order (丙 U+4E19 < 乙 U+4E59)";
    const QVariantMap group = manager.completed()->get(1);
    EXPECT_EQ(group["ids"].toStringList(), QStringList({"乙剧_第1集", "乙剧_第2集"}));
    EXPECT_EQ(group["countText"], QString("已下载 2集"));
    EXPECT_EQ(group["sizeText"], QString("共 3.0 KB")) << "the HLS folder's bytes plus the MP4's";

    // "播放" opens the player with the group in episode order.
    QSignalSpy play(&manager, &M::playRequested);
    manager.playGroup(1);
    ASSERT_EQ(play.size(), 1);
    QStringList episodes;
    for (const QVariant &v : play.at(0).at(0).toList())
        episodes << v.toMap()["episode"].toString();
    EXPECT_EQ(episodes, QStringList({"第1集", "第2集"}));
    EXPECT_EQ(play.at(0).at(1).toString(), "乙剧");
    Navigator::instance().pop();

    // A re-publish with the same tasks changes data, never resets the rows.
    QSignalSpy resets(manager.downloading(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(manager.downloading(), &QAbstractItemModel::dataChanged);
    for (const auto &t : controller.tasks())
        if (t->id == "甲剧_1")
            t->progress = 0.5;
    controller.taskModel()->publish();
    emit controller.tasksChanged();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_GE(changes.size(), 1);
    EXPECT_EQ(manager.downloading()->get(0)["progressText"].toString(), "50.0%");
}

// A tick repeats what is unchanged for nothing: only a row whose task
// changed is reported; the play order follows a group that gained an episode.
TEST_F(DownloadManagerTest, ATickReportsOnlyChangedRowsAndAGroupsOrderFollowsItsEpisodes)
{
    // The unfinished tasks get the youngest ages, so index 2 in the controller's list and row 2 of
    // the downloading tab are the same task, 甲剧_3.
    load({with(task("甲剧", "1"), DownloadStatus::downloading, 1), with(task("甲剧", "2"), DownloadStatus::paused, 2),
          with(task("甲剧", "3"), DownloadStatus::downloading, 3), with(task("乙剧", "第10集"), DownloadStatus::completed, 4),
          with(task("乙剧", "第2集"), DownloadStatus::completed, 5)});
    QSignalSpy changes(manager.downloading(), &QAbstractItemModel::dataChanged);
    QSignalSpy groupChanges(manager.completed(), &QAbstractItemModel::dataChanged);
    emit controller.tasksChanged(); // a tick without any change
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(groupChanges.size(), 0);

    controller.tasks().at(2)->speed = 900; // the third row, changed in place by the engine
    emit controller.tasksChanged();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(changes.at(0).at(1).toModelIndex().row(), 2);
    EXPECT_EQ(manager.downloading()->get(2)["speedText"].toString(), "900.0 KB/s");

    // Age 0 makes it the newest task, yet it must come first for its episode number. Episodes
    // compare as numbers: as plain text 第10集 would stand before 第2集.
    DownloadTask third = with(task("乙剧", "第1集"), DownloadStatus::completed, 0);
    ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(third)));
    await(controller.loadDownloadTasks());
    EXPECT_EQ(manager.completed()->get(0)["ids"].toStringList(), QStringList({"乙剧_第1集", "乙剧_第2集", "乙剧_第10集"}));
    QSignalSpy play(&manager, &M::playRequested);
    manager.playGroup(0);
    ASSERT_EQ(play.size(), 1);
    QStringList episodes;
    for (const QVariant &v : play.at(0).at(0).toList())
        episodes << v.toMap()["episode"].toString();
    EXPECT_EQ(episodes, QStringList({"第1集", "第2集", "第10集"}));
    Navigator::instance().pop();
}

TEST_F(DownloadManagerTest, SelectionInvertsTogglesAndATabChangeEndsEditMode)
{
    QList<DownloadTask> tasks;
    for (int i = 1; i <= 5; ++i)
        tasks << with(task("剧", QString::number(i)), DownloadStatus::paused, i);
    tasks << with(task("完", "第1集"), DownloadStatus::completed, 9);
    load(tasks);
    manager.setEditMode(true);
    manager.toggleSelected("剧_1");
    manager.toggleSelected("剧_2");
    manager.invertSelection();
    EXPECT_EQ(manager.selectedIds(), QStringList({"剧_3", "剧_4", "剧_5"}));
    EXPECT_EQ(manager.deleteLabel(), "删除(3)");
    EXPECT_FALSE(manager.allSelected());
    // With 3 of 5 selected the first call fills the selection up; the second finds everything
    // selected and clears it.
    manager.toggleSelectAll();
    EXPECT_TRUE(manager.allSelected());
    manager.toggleSelectAll();
    EXPECT_TRUE(manager.selectedIds().isEmpty());
    EXPECT_EQ(manager.deleteLabel(), "删除");

    manager.toggleSelected("剧_1");
    manager.setTabIndex(1);
    EXPECT_FALSE(manager.editMode());
    EXPECT_TRUE(manager.selectedIds().isEmpty());

    manager.setEditMode(true);
    const QStringList group = manager.completed()->get(0)["ids"].toStringList();
    manager.toggleGroup(group);
    EXPECT_TRUE(manager.isGroupSelected(group));
    manager.toggleGroup(group);
    EXPECT_FALSE(manager.isGroupSelected(group));
}

// The real engine over a database that refuses to delete one row: the
// failure reaches the batch, which ends there with the later ids and the
// selection kept.
TEST_F(DownloadManagerTest, BatchDeletesInSelectionOrderAndStopsAtTheFirstFailure)
{
    QList<DownloadTask> tasks;
    for (int i = 1; i <= 4; ++i)
        tasks << with(task("剧", QString::number(i)), DownloadStatus::paused, i);
    load(tasks);
    // Plants a trigger that aborts the deletion of one row; other rows can still be deleted. The
    // trigger is stored in the database file, so it also binds the application's own connection. A
    // failed ASSERT in here leaves the lambda, not the test.
    const auto refuseDeleting = [](const QString &id) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "refusing");
        db.setDatabaseName(DownloadDatabase::filePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Dropping first lets the same lambda replace the trigger or, called without an id, just
        // take it away.
        ASSERT_TRUE(q.exec("DROP TRIGGER IF EXISTS keep_row"));
        if (!id.isEmpty())
            ASSERT_TRUE(q.exec(QString("CREATE TRIGGER keep_row BEFORE DELETE ON downloads WHEN old.id = '%1' "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(id)));
        db.close();
    };
    refuseDeleting("剧_1");
    // Done outside the lambda because Qt wants no QSqlDatabase or QSqlQuery object of a connection
    // alive when it is removed; both are gone once the lambda has returned.
    QSqlDatabase::removeDatabase("refusing");
    const auto ids = [this] {
        QStringList out;
        for (const auto &t : controller.tasks())
            out << t->id;
        out.sort();
        return out;
    };
    LogCapture log;
    manager.setEditMode(true);
    // The refused id is second of three, so one deletion precedes the failure and one would follow
    // it. In row order 剧_1 would come first and nothing would be deleted.
    for (const char *id : {"剧_3", "剧_1", "剧_2"})
        manager.toggleSelected(id);
    answerNextDialog("确定");
    await(manager.deleteSelectedAsync());
    EXPECT_EQ(ids(), QStringList({"剧_1", "剧_2", "剧_4"})) << "剧_3 went, 剧_1 was refused, 剧_2 was not tried";
    EXPECT_TRUE(log.mentions("删除任务失败，已停止: 剧_1"));
    EXPECT_TRUE(manager.editMode()) << "the selection stays as it was";
    EXPECT_EQ(manager.selectedIds(), QStringList({"剧_3", "剧_1", "剧_2"}));
    ASSERT_FALSE(DialogService::instance().history().isEmpty());
    EXPECT_EQ(DialogService::instance().history().last().message, "确定要删除选中的 3 个任务吗？");

    // The database takes deletions again: the same selection goes whole
    // (剧_3, no longer there, changes nothing).
    refuseDeleting({});
    QSqlDatabase::removeDatabase("refusing");
    answerNextDialog("确定");
    await(manager.deleteSelectedAsync());
    EXPECT_EQ(ids(), QStringList({"剧_4"}));
    EXPECT_FALSE(manager.editMode());
    EXPECT_TRUE(manager.selectedIds().isEmpty());

    // "清空" on an empty tab asks nothing.
    manager.setTabIndex(1);
    // The tasks here were all paused, so the completed tab is empty; an unchanged history size
    // shows that no dialog opened.
    const auto before = DialogService::instance().history().size();
    await(manager.clearTabAsync());
    EXPECT_EQ(DialogService::instance().history().size(), before);
    manager.setTabIndex(0);
    answerNextDialog("确定");
    await(manager.clearTabAsync());
    EXPECT_EQ(DialogService::instance().history().last().message, "确定要清空所有「正在下载」的任务吗？");
    EXPECT_TRUE(ids().isEmpty());
}

TEST_F(DownloadManagerTest, ResumingAFailedTaskOnlyAsksToAddItAgain)
{
    DownloadTask failed = with(task("剧", "1"), DownloadStatus::failed, 1);
    failed.errorMsg = "boom";
    load({failed});
    LogCapture log;
    // A failed task isn't put back in the queue: the call leads to a hint and a log line, and the
    // status stays failed.
    await(manager.resumeTaskAsync("剧_1"));
    EXPECT_EQ(SnackBarService::instance().history().value(0), "提示 请重新从剧集页面添加下载任务");
    EXPECT_TRUE(log.contains("===== 失败任务重试，请重新从剧集页面添加 ====="));
    EXPECT_EQ(controller.tasks().front()->status, DownloadStatus::failed) << "nothing restarted";
}

} // namespace
