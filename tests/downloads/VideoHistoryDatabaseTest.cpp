// Play positions of downloaded videos: one row per video and episode, whole
// seconds, newest first, kept when the downloads go.
#include "DownloadTestSupport.h"
#include "downloads/offline/VideoHistoryDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace yj;
using namespace yj::test;

namespace {

// Checks the store of play positions against a real SQLite file in a temporary folder. Records are
// built by makePlaybackPosition, written with an upsert and read back singly or as a list per
// video. The database is a singleton that opens its file on first use, so it is closed before and
// after each test. Time comes from a clock that the tests move by hand, which makes timestamps and
// order exact.
class VideoHistoryDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { db().close(); }
    void TearDown() override { db().close(); }
    static VideoHistoryDatabase &db() { return VideoHistoryDatabase::instance(); }

    TempAppFolders tmp;
    // last_play_time is taken from this clock, so it can be compared for equality with
    // WallClock::nowMs().
    ScopedWallClock clock;
};

// Follows one file from creation through a replaced row to a reopening, with the log showing which
// opening created it.
TEST_F(VideoHistoryDatabaseTest, CreatesVersionOneAndASecondSaveReplacesTheRowWithANewId)
{
    LogCapture log;
    ASSERT_TRUE(await(db().openVideoHistoryDatabase()));
    EXPECT_TRUE(log.contains("===== 历史数据库路径: " + VideoHistoryDatabase::filePath() + " ====="));
    EXPECT_TRUE(log.contains("===== 历史数据库创建成功 ====="));
    {
        // The query lives in its own block, so it is destroyed before the connection is closed
        // further down.
        QSqlQuery q(QSqlDatabase::database(VideoHistoryDatabase::ConnectionName));
        ASSERT_TRUE(q.exec("PRAGMA user_version") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }

    // makePlaybackPosition takes microseconds: 10'000'000 is stored, and logged, as 10 seconds.
    ASSERT_TRUE(await(db().upsertPlaybackPosition(makePlaybackPosition("剧", "第1集", 10'000'000, 100'000'000))));
    EXPECT_TRUE(log.contains("===== 保存历史: 剧 - 第1集, 位置: 10s ====="));
    const auto first = await(db().findPlaybackPosition("剧", "第1集"));
    ASSERT_TRUE(first.ok && first.record);
    // Five seconds pass, so the second save must carry a new last_play_time.
    clock.advance(5000);
    ASSERT_TRUE(await(db().upsertPlaybackPosition(makePlaybackPosition("剧", "第1集", 20'000'000, 100'000'000))));
    const auto list = await(db().listPlaybackPositions("剧"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1);
    EXPECT_EQ(list->at(0).position_seconds, 20);
    EXPECT_EQ(list->at(0).last_play_time, WallClock::nowMs());
    // The changed id shows that the second save replaces the row instead of updating it in place;
    // an id must not be kept across saves.
    EXPECT_NE(list->at(0).id, first.record->id);

    // A second open of the same file (a later run) neither recreates nor loses rows.
    db().close();
    LogCapture again;
    // Reading reopens the file by itself, and the row is still there.
    EXPECT_EQ(await(db().findPlaybackPosition("剧", "第1集")).record->position_seconds, 20);
    EXPECT_FALSE(again.contains("===== 历史数据库创建成功 ====="));
}

TEST_F(VideoHistoryDatabaseTest, TruncatesToWholeSecondsAndKeysOnExactNames)
{
    // Fractions are cut off, not rounded: 59.9 seconds become 59 and 3600.5 become 3600.
    const auto r = makePlaybackPosition("剧", "第1集", 59'900'000, 3'600'500'000);
    EXPECT_EQ(r.position_seconds, 59);
    EXPECT_EQ(r.duration_seconds, 3600);
    EXPECT_EQ(r.last_play_time, WallClock::nowMs());
    // The id is empty until the database assigns one, and it appears as null in the map below.
    EXPECT_FALSE(r.id);
    EXPECT_EQ(r.toMap().dump(), R"({"id":null,"drama_name":"剧","episode_name":"第1集","position_seconds":59,)"
                                R"("duration_seconds":3600,"last_play_time":)"
                                    + std::to_string(WallClock::nowMs()) + "}");

    ASSERT_TRUE(await(db().upsertPlaybackPosition(r)));
    // Each pair differs from the saved one by a trailing blank, a tab or another name. None may
    // match, yet the lookup itself succeeds: ok is true and the record is empty.
    for (const auto &[drama, episode] : std::vector<std::pair<QString, QString>>{
             {"剧", "第1集 "}, {"剧 ", "第1集"}, {"剧", "第1集\t"}, {"Drama", "第1集"}}) {
        const auto found = await(db().findPlaybackPosition(drama, episode));
        EXPECT_TRUE(found.ok);
        EXPECT_FALSE(found.record) << drama.toStdString() << "/" << episode.toStdString();
    }
    // Names that differ only in upper and lower case are two videos, each with its own row.
    ASSERT_TRUE(await(db().upsertPlaybackPosition(makePlaybackPosition("Drama", "EP1", 1'000'000, 9'000'000))));
    ASSERT_TRUE(await(db().upsertPlaybackPosition(makePlaybackPosition("drama", "ep1", 2'000'000, 9'000'000))));
    EXPECT_EQ(await(db().findPlaybackPosition("Drama", "EP1")).record->position_seconds, 1);
    EXPECT_EQ(await(db().findPlaybackPosition("drama", "ep1")).record->position_seconds, 2);
}

TEST_F(VideoHistoryDatabaseTest, ListsNewestFirstAndNothingForAnUnknownVideo)
{
    // Saved in the order 1, 3, 2, one second apart, so newest first gives 2, 3, 1, which neither
    // ascending nor descending names would produce.
    for (const QString &episode : {"第1集", "第3集", "第2集"}) {
        ASSERT_TRUE(await(db().upsertPlaybackPosition(makePlaybackPosition("剧", episode, 5'000'000, 60'000'000))));
        clock.advance(1000);
    }
    const auto list = await(db().listPlaybackPositions("剧"));
    ASSERT_TRUE(list);
    QStringList order;
    for (const auto &r : *list)
        order << r.episode_name;
    EXPECT_EQ(order, QStringList({"第2集", "第3集", "第1集"}));
    const auto none = await(db().listPlaybackPositions("别的剧"));
    // An unknown video gives an empty list, not a missing one; a missing list stands for a failed
    // read.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

// Keeps failure apart from absence: a row of the wrong type or a file that cannot be opened must
// not look like a video without history.
TEST_F(VideoHistoryDatabaseTest, ReadsRefuseMistypedRowsAndAnUnopenableFileIsAFailure)
{
    ASSERT_TRUE(await(db().upsertPlaybackPosition(makePlaybackPosition("剧", "第1集", 5'000'000, 60'000'000))));
    {
        QSqlQuery q(QSqlDatabase::database(VideoHistoryDatabase::ConnectionName));
        // SQLite lets text be stored in a column declared for numbers, so the reading side has to
        // check the type.
        ASSERT_TRUE(q.exec("UPDATE video_history SET position_seconds = 'x'"));
    }
    EXPECT_FALSE(await(db().findPlaybackPosition("剧", "第1集")).ok);
    EXPECT_FALSE(await(db().listPlaybackPositions("剧")));

    db().close();
    // The file must be removed first, as a folder cannot be created under a name that is taken.
    QFile::remove(VideoHistoryDatabase::filePath());
    ASSERT_TRUE(QDir().mkpath(VideoHistoryDatabase::filePath())); // a folder where the file should be
    LogCapture log;
    EXPECT_FALSE(await(db().findPlaybackPosition("剧", "第1集")).ok);
    EXPECT_FALSE(await(db().upsertPlaybackPosition(makePlaybackPosition("剧", "第1集", 1, 1))));
    EXPECT_TRUE(log.containsPart("历史数据库打开失败"));

    // A fractional position, a missing id key and an id given as text: each must be refused, not
    // converted.
    for (const char *bad : {R"({"id":null,"drama_name":"a","episode_name":"b","position_seconds":1.5,"duration_seconds":1,"last_play_time":1})",
                            R"({"drama_name":"a","episode_name":"b","position_seconds":1,"duration_seconds":1,"last_play_time":1})",
                            R"({"id":"1","drama_name":"a","episode_name":"b","position_seconds":1,"duration_seconds":1,"last_play_time":1})"})
        EXPECT_FALSE(PlaybackPositionRecord::fromMap(nlohmann::ordered_json::parse(bad))) << bad;
}

} // namespace
