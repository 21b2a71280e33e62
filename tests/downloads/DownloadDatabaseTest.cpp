#include "DownloadTestSupport.h"
#include "support/AsyncTest.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

using yj::DownloadDatabase;
using yj::DownloadStatus;
using yj::test::await;
using yj::test::LogCapture;

namespace {

using DownloadDatabaseTest = yj::test::DownloadsFixture;

TEST_F(DownloadDatabaseTest, NewFileGetsTheTableAtVersionTwo)
{
    LogCapture log;
    auto &db = DownloadDatabase::instance();
    ASSERT_TRUE(await(db.openDownloadDatabase()));
    EXPECT_TRUE(log.contains("===== 数据库路径: " + tmp.filePath("databases/downloads.db") + " ====="));
    EXPECT_TRUE(log.contains("===== 数据库创建成功 ====="));

    QSqlQuery q(QSqlDatabase::database(DownloadDatabase::ConnectionName, false));
    ASSERT_TRUE(q.exec("PRAGMA user_version") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    ASSERT_TRUE(q.exec("PRAGMA table_info(downloads)"));
    QStringList cols;
    while (q.next())
        cols << q.value("name").toString() + " " + q.value("type").toString() + (q.value("pk").toInt() ? " PK" : "");
    EXPECT_EQ(cols, (QStringList{"id TEXT PK", "name TEXT", "episode TEXT", "url TEXT", "localPath TEXT",
                                 "coverUrl TEXT", "progress REAL", "status INTEGER", "totalSize INTEGER",
                                 "downloadedSize INTEGER", "speed REAL", "errorMsg TEXT", "createTime TEXT",
                                 "localFilePath TEXT", "isM3U8 INTEGER"}));
}

TEST_F(DownloadDatabaseTest, InsertReplacesListsNewestFirstAndUpdatesById)
{
    auto &db = DownloadDatabase::instance();
    auto older = task("剧", "1");
    older.createTime = QDateTime::currentDateTime().addSecs(-60);
    older.status = DownloadStatus::failed;
    older.errorMsg = "失败";
    auto newer = task("剧", "2");
    ASSERT_TRUE(await(db.insertTask(older)));
    ASSERT_TRUE(await(db.insertTask(newer)));

    auto list = await(db.queryAllTasks());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).id, newer.id);
    EXPECT_EQ(list->at(1).errorMsg, "失败");

    // Same id: the whole row is replaced, not duplicated.
    auto again = task("剧", "1");
    again.createTime = older.createTime;
    ASSERT_TRUE(await(db.insertTask(again)));
    list = await(db.queryAllTasks());
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(1).status, DownloadStatus::pending);
    EXPECT_EQ(list->at(1).errorMsg, std::nullopt);

    again.progress = 0.5;
    again.status = DownloadStatus::downloading;
    again.localFilePath = "/docs/downloads/剧_1";
    ASSERT_TRUE(await(db.updateTask(again)));
    const auto found = await(db.findTaskById(again.id));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->progress, 0.5);
    EXPECT_EQ(found->localFilePath, "/docs/downloads/剧_1");

    ASSERT_TRUE(await(db.deleteTaskRow(again.id)));
    EXPECT_FALSE(await(db.findTaskById(again.id)));
    EXPECT_TRUE(await(db.updateTask(again))) << "updating a deleted task is no error";
    EXPECT_FALSE(await(db.findTaskById(again.id))) << "and brings nothing back";
    EXPECT_EQ(await(db.queryAllTasks())->size(), 1);
}

TEST_F(DownloadDatabaseTest, UnreadableRowIsSkippedNotFatal)
{
    auto &db = DownloadDatabase::instance();
    ASSERT_TRUE(await(db.insertTask(task("a", "1"))));
    ASSERT_TRUE(await(db.insertTask(task("a", "2"))));
    QSqlQuery q(QSqlDatabase::database(DownloadDatabase::ConnectionName, false));
    ASSERT_TRUE(q.exec("UPDATE downloads SET status = 7 WHERE id = 'a_1'"));
    ASSERT_TRUE(q.exec("UPDATE downloads SET totalSize = NULL WHERE id = 'a_2'"));
    LogCapture log;
    const auto list = await(db.queryAllTasks());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1);
    EXPECT_EQ(list->front().id, "a_2");
    EXPECT_EQ(list->front().totalSize, 0);
    EXPECT_TRUE(log.contains("===== 跳过无法读取的任务: a_1 ====="));
    EXPECT_TRUE(log.contains("===== 查询所有任务, 数量: 1 ====="));
}

TEST_F(DownloadDatabaseTest, VersionOneFileIsUpgradedInPlace)
{
    QDir().mkpath(tmp.filePath("databases"));
    {
        auto old = QSqlDatabase::addDatabase("QSQLITE", "old");
        old.setDatabaseName(DownloadDatabase::filePath());
        ASSERT_TRUE(old.open());
        QSqlQuery q(old);
        ASSERT_TRUE(q.exec("CREATE TABLE downloads (id TEXT PRIMARY KEY, name TEXT, episode TEXT, url TEXT, "
                           "localPath TEXT, coverUrl TEXT, progress REAL, status INTEGER, totalSize INTEGER, "
                           "downloadedSize INTEGER, speed REAL, errorMsg TEXT, createTime TEXT, "
                           "localFilePath TEXT, isM3U8 INTEGER, legacy TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO downloads (id, name, episode, url, localPath, coverUrl, status, createTime, "
                           "legacy) VALUES ('v_1', 'v', '1', 'u', 'p', 'c', 3, '2023-05-06T07:08:09.010', 'x')"));
        ASSERT_TRUE(q.exec("PRAGMA user_version = 1"));
        old.close();
    }
    QSqlDatabase::removeDatabase("old");

    LogCapture log;
    const auto list = await(DownloadDatabase::instance().queryAllTasks());
    EXPECT_TRUE(log.contains("===== 数据库升级到版本 2 ====="));
    EXPECT_FALSE(log.contains("===== 数据库创建成功 ====="));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1);
    EXPECT_EQ(list->front().status, DownloadStatus::completed);
    QSqlQuery q(QSqlDatabase::database(DownloadDatabase::ConnectionName, false));
    ASSERT_TRUE(q.exec("SELECT legacy FROM downloads") && q.next()) << "the old table is left as it was";
    EXPECT_EQ(q.value(0).toString(), "x");
}

} // namespace
