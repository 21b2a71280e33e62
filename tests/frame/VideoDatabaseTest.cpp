/*
 * Tests mydb.sql from creation to closing: its tables, the stored marker mydb that decides whether
 * the creation pass runs, the flag that tells whether a source table has rows, and row access with
 * and without an open database. Each test works in its own temporary folders, while the database
 * handle and the flag are shared by the process. The tests open the database themselves, so that a
 * marker or a blocked folder can be put in place first.
 */
#include "frame/core/FrameSettings.h"
#include "frame/database/SourcesFlag.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoDatabaseController.h"
#include "frame/database/VideoSchema.h"
#include "frame/database/VideoTableAccess.h"
#include "frame/store/JsonFileStore.h"
#include "support/AsyncTest.h"
#include "support/TempAppFolders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;
using yj::VideoDatabase;
using yj::test::await;

namespace {

class VideoDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The flag is process-wide and could carry over a value from an earlier test.
        yj::SourcesFlag::instance().set(false);
    }
    void TearDown() override { yj::SourcesFlag::instance().set(false); }

    // Gives name and declared type of each column in table order. The list is empty when the query
    // fails and also for an unknown table, for which SQLite returns no rows. Only the type is
    // lower-cased, so searchUrl and searchurl remain different names.
    static QList<QPair<QString, QString>> tableInfo(const QString &table)
    {
        QList<QPair<QString, QString>> cols;
        QSqlQuery q(yj::videoDatabaseHandle());
        if (!q.exec("PRAGMA table_info(" + table + ")"))
            return cols;
        // SQLite reports the usual type names upper-cased; "ua" stays as declared.
        while (q.next())
            cols.append({q.value("name").toString(), q.value("type").toString().toLower()});
        return cols;
    }

    static void exec(const QString &sql)
    {
        QSqlQuery q(yj::videoDatabaseHandle());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    yj::test::TempAppFolders tmp;
};

using Columns = QList<QPair<QString, QString>>;

// Shared by post and star, whose thirteen columns are the same. SQLite accepts any name as a
// column type, so ua is valid although it is none of its own.
const Columns WatchRecordColumns = {
    {"name", "text"},      {"laiyuan", "text"},  {"imgurl", "text"},    {"time", "integer"},
    {"detailurl", "text"}, {"detailua", "ua"},   {"xianlu", "integer"}, {"jishu", "integer"},
    {"searchUrl", "text"}, {"detaillist", "text"}, {"detailxl", "text"}, {"detailjs", "text"},
    {"detailjsurl", "text"},
};

TEST_F(VideoDatabaseTest, FirstOpenCreatesTheEightTablesExactly)
{
    ASSERT_TRUE(await(yj::openVideoDatabase()));
    EXPECT_TRUE(QFile::exists(tmp.filePath("databases/mydb.sql")));

    // The order of this list counts too: the table names are compared with the creation order
    // further down.
    const QList<QPair<QString, Columns>> expected = {
        {"post", WatchRecordColumns},
        {"star", WatchRecordColumns},
        {"download", {{"image", "text"}, {"name", "text"}, {"downSizeString", "text"}, {"path", "text"}}},
        {"dingyue", {{"dyname", "text"}, {"dyurl", "text"}, {"dyzz", "text"}}},
        {"jiexisetting", {{"bianma", "text"}, {"zhuurl", "text"}, {"beiurl", "text"}}},
        {"bendijiexi", {{"bianma", "text"}, {"zhuurl", "text"}, {"beiurl", "text"}}},
        {"apiyuan",
         {{"name", "text"}, {"searchurl", "text"}, {"searchua", "text"}, {"detailurl", "text"}, {"detailua", "text"}}},
        {"zhanyuan",
         {{"name", "text"},
          {"searchUrl", "text"},
          {"searchUA", "text"},
          {"playUA", "text"},
          {"websearchurl", "text"},
          {"searchname", "text"},
          {"searchid", "text"},
          {"searchpic", "text"},
          {"searchstarr", "text"},
          {"detaillist", "text"},
          {"detailxl", "text"},
          {"detailjs", "text"},
          {"detailjsurl", "text"}}},
    };
    QStringList names;
    for (const auto &[table, columns] : expected) {
        EXPECT_TRUE(yj::tableExists(table)) << table.toStdString();
        EXPECT_EQ(tableInfo(table), columns) << table.toStdString();
        names << table;
    }
    QSqlQuery q(yj::videoDatabaseHandle());
    // SQLite adds a row here for each table it creates, so in a new file the rowid order is the
    // creation order. Comparing the whole list also catches a table too many.
    ASSERT_TRUE(q.exec("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
    QStringList created;
    while (q.next())
        created << q.value(0).toString();
    EXPECT_EQ(created, names) << "creation order";
    // No key, index or constraint on any table.
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'") && q.next());
    // SQLite backs UNIQUE constraints and most primary keys with an automatic index, which would
    // be counted here.
    EXPECT_EQ(q.value(0).toInt(), 0);

    EXPECT_EQ(await(yj::readStoreValue("mydb")), "str");
    EXPECT_FALSE(yj::hasSourcesFlag());
    EXPECT_FALSE(yj::tableExists("sqlite_master"));
    // Pasted into a quoted SQL condition, this name would end the string and make the condition
    // true for every row, so it has to be compared as plain text.
    EXPECT_FALSE(yj::tableExists("post' OR '1'='1"));
}

TEST_F(VideoDatabaseTest, FlagFollowsTheThreeSourceTables)
{
    ASSERT_TRUE(await(yj::openVideoDatabase()));
    EXPECT_FALSE(yj::hasSourcesFlag());

    // Rows in other tables do not count.
    exec("INSERT INTO jiexisetting (bianma) VALUES ('qq')");
    exec("INSERT INTO post (name) VALUES ('x')");
    // The rows were written with plain SQL, so the flag is recomputed explicitly before it is
    // checked.
    await(yj::computeHasSources());
    EXPECT_FALSE(yj::hasSourcesFlag());

    // Each table is filled alone and emptied again, so a single row in one of the three is enough,
    // and removing it clears the flag.
    for (const QString table : {"zhanyuan", "apiyuan", "dingyue"}) {
        SCOPED_TRACE(table.toStdString());
        // Inserts a row of nulls: a row counts even without a name or an address.
        exec("INSERT INTO " + table + " DEFAULT VALUES");
        await(yj::computeHasSources());
        EXPECT_TRUE(yj::hasSourcesFlag());
        exec("DELETE FROM " + table);
        await(yj::computeHasSources());
        EXPECT_FALSE(yj::hasSourcesFlag());
    }

    // The flag is computed on open as well.
    exec("INSERT INTO zhanyuan (name) VALUES ('站')");
    await(yj::closeVideoDatabase());
    // Cleared by hand, so that a true value after the next open must come from the computation
    // done there.
    yj::SourcesFlag::instance().set(false);
    ASSERT_TRUE(await(yj::openVideoDatabase()));
    EXPECT_TRUE(yj::hasSourcesFlag());

    // A failed read leaves the flag as it is.
    exec("DROP TABLE apiyuan");
    // The flag is true before this call, so a failed read that reset it to false would show.
    await(yj::computeHasSources());
    EXPECT_TRUE(yj::hasSourcesFlag());
}

TEST_F(VideoDatabaseTest, DeletedFileWithMarkerLeftIsRepairedOnOpen)
{
    ASSERT_TRUE(await(yj::openVideoDatabase()));
    await(yj::closeVideoDatabase());
    // The marker is kept in the key store and not in the database, so it survives and now claims
    // tables that are gone.
    ASSERT_TRUE(QFile::remove(VideoDatabase::filePath()));
    ASSERT_EQ(await(yj::readStoreValue("mydb")), "str");

    ASSERT_TRUE(await(yj::openVideoDatabase()));
    for (const auto &table : yj::videoTables())
        EXPECT_TRUE(yj::tableExists(QString(table.name))) << QString(table.name).toStdString();
    // The same access object is used again below, after the database was closed and reopened.
    const yj::VideoTableAccess api(yj::video_tables::ApiSources);
    EXPECT_TRUE(api.insert({{"name", "a"}}).has_value());
    EXPECT_EQ(api.loadAll()->size(), 1u);
    EXPECT_EQ(await(yj::readStoreValue("mydb")), "str");

    // A table missing from an otherwise intact file comes back too, the
    // others keep their rows.
    exec("DROP TABLE bendijiexi");
    await(yj::closeVideoDatabase());
    ASSERT_TRUE(await(yj::openVideoDatabase()));
    EXPECT_TRUE(yj::tableExists("bendijiexi"));
    // Still the one row from before, so the repair added the missing table without rebuilding
    // apiyuan.
    EXPECT_EQ(api.loadAll()->size(), 1u);
}

// A marker holding any other text skips the creation pass and stays as it
// is; an empty one runs the pass like a missing one.
TEST_F(VideoDatabaseTest, MarkerWithOtherTextSkipsThePassAndIsKept)
{
    // Stored before the first open, so the new file gets no tables at all.
    ASSERT_TRUE(await(yj::writeStoreValue("mydb", "v2")));
    ASSERT_TRUE(await(yj::openVideoDatabase()));
    for (const auto &table : yj::videoTables())
        EXPECT_FALSE(yj::tableExists(QString(table.name))) << QString(table.name).toStdString();
    EXPECT_EQ(await(yj::readStoreValue("mydb")), "v2");
    await(yj::closeVideoDatabase());

    // The file from above still has no tables. With an empty marker the pass creates them and
    // replaces the marker with str.
    ASSERT_TRUE(await(yj::writeStoreValue("mydb", "")));
    ASSERT_TRUE(await(yj::openVideoDatabase()));
    EXPECT_TRUE(yj::tableExists("post"));
    EXPECT_EQ(await(yj::readStoreValue("mydb")), "str");
}

TEST_F(VideoDatabaseTest, DetailUserAgentTextRoundTripsThroughPost)
{
    ASSERT_TRUE(await(yj::openVideoDatabase()));
    const QString ua = "Mozilla/5.0 (iPhone; CPU iPhone OS 16_0 like Mac OS X) AppleWebKit/605.1.15 "
                       "(KHTML, like Gecko) Version/16.0 Mobile/15E148 Safari/604.1";
    const yj::VideoTableAccess post(yj::video_tables::Post);
    // The time value is larger than a 32-bit integer can hold, so it also checks that 64 bits
    // survive the round trip. Columns left out here, such as laiyuan, come back as null.
    ASSERT_TRUE(post.insert({{"name", "剧"}, {"detailua", ua.toStdString()}, {"time", 1700000000000}}));
    const auto rows = post.findWhere("name"_L1, "剧");
    ASSERT_TRUE(rows && rows->size() == 1);
    const auto &row = rows->front();
    // A column declared as ua gets numeric affinity in SQLite; text that does not look like a
    // number is still stored unchanged.
    EXPECT_EQ(row["detailua"], ua.toStdString());
    EXPECT_EQ(row["time"], 1700000000000);
    EXPECT_TRUE(row["laiyuan"].is_null());
    // Rows come back keyed by every column, in column order.
    std::vector<std::string> keys;
    for (auto it = row.begin(); it != row.end(); ++it)
        keys.push_back(it.key());
    // All thirteen columns have a key although only three were given values; index 5 is detailua,
    // the sixth in WatchRecordColumns.
    ASSERT_EQ(keys.size(), 13u);
    EXPECT_EQ(keys.front(), "name");
    EXPECT_EQ(keys[5], "detailua");
    EXPECT_EQ(keys.back(), "detailjsurl");
}

TEST_F(VideoDatabaseTest, WithoutAnOpenDatabaseEveryAccessGivesNothing)
{
    const yj::VideoTableAccess sub(yj::video_tables::Subscriptions);
    EXPECT_FALSE(VideoDatabase::isOpen());
    EXPECT_FALSE(yj::videoDatabaseHandle().isValid());
    EXPECT_FALSE(yj::tableExists("dingyue"));
    // No value is different from an empty table, which would give a list without rows.
    EXPECT_EQ(sub.loadAll(), std::nullopt);
    EXPECT_EQ(sub.findWhere("dyurl"_L1, "x"), std::nullopt);
    EXPECT_EQ(sub.insert({{"dyname", "x"}}), std::nullopt);
    EXPECT_FALSE(sub.deleteWhere("dyurl"_L1, "x"));
    EXPECT_FALSE(sub.deleteAll());

    // An open that fails (databases folder cannot be made) leaves it unset.
    QFile blocker(tmp.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path leads through a plain file, so the folder db cannot be made below it.
    yj::FrameSettings::instance().setValue(yj::settings_keys::DatabasesDir, tmp.filePath("file/db"));
    EXPECT_FALSE(await(yj::openVideoDatabase()));
    EXPECT_FALSE(VideoDatabase::isOpen());
    EXPECT_FALSE(yj::hasSourcesFlag());
    // A failed open leaves no marker, so a later open still runs the creation pass.
    EXPECT_EQ(await(yj::readStoreValue("mydb")), std::nullopt);
}

TEST_F(VideoDatabaseTest, ControllerOpensOnStartAndClosesOnClose)
{
    yj::VideoDatabaseController controller;
    await(controller.start());
    EXPECT_TRUE(VideoDatabase::isOpen());
    EXPECT_TRUE(yj::tableExists("zhanyuan"));
    // This call is not awaited, so the database has to be closed by the time it returns.
    controller.close();
    EXPECT_FALSE(VideoDatabase::isOpen());
    EXPECT_FALSE(yj::tableExists("zhanyuan"));
}

} // namespace
