// Watch records: argument maps of "/kan", the stores over post and star, and
// serialised saves.
#include "DetailFixture.h"
#include "PoolHold.h"
#include "catalogue/records/WatchRecordLists.h"
#include "catalogue/records/WatchRecordTable.h"
#include "frame/database/VideoDatabaseThread.h"
#include "frame/database/VideoTableAccess.h"
#include "platform/controllers/ControllerRegistry.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace yj;
using json = nlohmann::ordered_json;
using yj::test::await;

namespace {

// Keys come out in iteration order, which for ordered_json is insertion order. The comparisons
// below therefore check the sequence of the keys as well as their names; with plain json the keys
// would arrive sorted.
std::vector<std::string> keysOf(const json &j)
{
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out.push_back(it.key());
    return out;
}

// Builds a record in the API form: the five rule fields from searchUrl to detailjsurl all hold
// "1". kanArgsFromRecord answers such a record with its short form. xianlu and jishu are left at
// their defaults, so tests that depend on them set them afterwards.
WatchRecord apiRecord(const QString &name, qint64 time = 0)
{
    WatchRecord r;
    r.name = name;
    r.laiyuan = "源A";
    r.imgurl = "http://img.example.com/a.jpg";
    r.time = time;
    r.detailurl = "http://api.example.com/api.php/provide/vod/?ac=detail&ids=1";
    r.detailua = "Mozilla/5.0";
    r.searchUrl = r.detaillist = r.detailxl = r.detailjs = r.detailjsurl = "1";
    return r;
}

} // namespace

TEST(WatchRecord, KeysAndArgumentForms)
{
    WatchRecord api = apiRecord("剧");
    EXPECT_EQ(keysOf(toJson(api)),
              (std::vector<std::string>{"name", "laiyuan", "imgurl", "time", "detailurl", "detailua", "xianlu", "jishu",
                                        "searchUrl", "detaillist", "detailxl", "detailjs", "detailjsurl"}));

    EXPECT_EQ(keysOf(kanArgsFromDiscover("n", "i", "l", "d", "http://api.example.com/api.php/provide/vod/")),
              (std::vector<std::string>{"name", "imgurl", "laiyuan", "detailurl", "detailua", "searchUrl"}));
    // The last argument decides the value of detailua. With "a" the value is the empty text, but
    // the key is still present.
    EXPECT_EQ(kanArgsFromDiscover("n", "i", "l", "d", "a")["detailua"], "");

    EXPECT_EQ(keysOf(kanArgsFromSearchHit("n", "i", "s", "d", "ua", "su", "dl", "xl", "js", "jsurl")),
              (std::vector<std::string>{"name", "imgurl", "laiyuan", "detailurl", "detailua", "searchUrl", "detaillist",
                                        "detailxl", "detailjs", "detailjsurl"}));

    // An API record opens with 8 keys, a web record with 13.
    EXPECT_EQ(keysOf(kanArgsFromRecord(api)),
              (std::vector<std::string>{"name", "imgurl", "laiyuan", "detailurl", "detailua", "time", "xianlu", "jishu"}));
    // Changing detaillist alone is enough to switch forms. The other four rule fields still hold
    // "1" here, yet all five appear in the result.
    WatchRecord web = api;
    web.detaillist = "//ul";
    EXPECT_EQ(keysOf(kanArgsFromRecord(web)),
              (std::vector<std::string>{"name", "imgurl", "laiyuan", "detailurl", "detailua", "searchUrl", "detaillist",
                                        "detailxl", "detailjs", "detailjsurl", "time", "xianlu", "jishu"}));
}

TEST(WatchRecord, LenientRows)
{
    // Each value has a type that does not match its field. The number 123 becomes the text "123",
    // the text "90000" becomes a number and 1.0 becomes 1. The text "x" cannot be read as a number
    // and gives 0, and null gives the empty text.
    const json row = json::parse(R"({"name":123,"time":"90000","xianlu":1.0,"jishu":"x","detailua":null})");
    const WatchRecord r = watchRecordFromJson(row);
    EXPECT_EQ(r.name, "123");
    EXPECT_EQ(r.time, 90000);
    EXPECT_EQ(r.xianlu, 1);
    EXPECT_EQ(r.jishu, 0);
    EXPECT_EQ(r.detailua, "");
}

// The forms of "/kan" copy a stored row's values as they are: numbers stay
// numbers, texts stay texts, and a row without `detaillist` opens with the
// 13-key form (the absent values as null).
TEST(WatchRecord, ArgumentFormsCopyStoredValuesUnchanged)
{
    // The time 1.5 and the xianlu "x" do not fit the typed fields; LenientRows shows "x" read as
    // 0. Getting both back unchanged proves that the arguments are taken from the stored row and
    // not from the converted fields. The detaillist of "1" selects the 8-key form.
    const json apiRow = json::parse(R"({"name":"剧","laiyuan":"源","imgurl":"i","time":1.5,"detailurl":"d",)"
                                    R"("detailua":123,"xianlu":"x","jishu":2,"searchUrl":"1","detaillist":"1",)"
                                    R"("detailxl":"1","detailjs":"1","detailjsurl":"1"})");
    EXPECT_EQ(kanArgsFromRecord(watchRecordFromJson(apiRow)),
              json::parse(R"({"name":"剧","imgurl":"i","laiyuan":"源","detailurl":"d","detailua":123,)"
                          R"("time":1.5,"xianlu":"x","jishu":2})"));

    // Here detaillist is absent, which counts as different from "1", so the web form is chosen.
    // The four missing rule keys are still written, each as null, while searchUrl keeps its stored
    // "s".
    const json noList = json::parse(R"({"name":"剧","laiyuan":"源","imgurl":"i","time":90000,"detailurl":"d",)"
                                    R"("detailua":"ua","xianlu":1,"jishu":2,"searchUrl":"s"})");
    EXPECT_EQ(kanArgsFromRecord(watchRecordFromJson(noList)),
              json::parse(R"({"name":"剧","imgurl":"i","laiyuan":"源","detailurl":"d","detailua":"ua",)"
                          R"("searchUrl":"s","detaillist":null,"detailxl":null,"detailjs":null,)"
                          R"("detailjsurl":null,"time":90000,"xianlu":1,"jishu":2})"));

    // A record built here (no stored row) gives its own values.
    WatchRecord built = apiRecord("剧", 90000);
    built.xianlu = 1;
    EXPECT_EQ(kanArgsFromRecord(built)["time"], 90000);
    EXPECT_EQ(kanArgsFromRecord(built)["xianlu"], 1);
}

TEST(WatchRecord, PageListsNewestFirst)
{
    // The input runs oldest first, so both functions have to reorder it. One row per name keeps
    // the newest of each: time 5 for the empty name, 3 for "a" and 2 for "b". Times 4 and 1 drop
    // out.
    const QList<WatchRecord> rows{apiRecord("a", 1), apiRecord("b", 2), apiRecord("a", 3), apiRecord("", 4),
                                  apiRecord("", 5)};
    const auto all = newestFirst(rows);
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all.front().time, 5);
    const auto one = newestFirstOnePerName(rows);
    ASSERT_EQ(one.size(), 3);
    EXPECT_EQ(one[0].time, 5); // nameless rows count as one name
    EXPECT_EQ(one[1].time, 3); // the later "a"
    EXPECT_EQ(one[2].name, "b");
}

class WatchRecordStore : public yj::test::VideoDatabaseFixture {};

TEST_F(WatchRecordStore, SaveReplacesRowsOfTheName)
{
    WatchHistoryStore post;
    // The name holds both kinds of quote character, so it would break a statement that had the
    // name pasted into its text. Saving, finding and replacing must all cope with it.
    const QString quoted = QStringLiteral("他说\"你好\"'吧'");
    ASSERT_TRUE(await(post.replaceByName(apiRecord("other", 1))));
    ASSERT_TRUE(await(post.replaceByName(apiRecord(quoted, 1000))));
    // Differs from the first save in time, xianlu and jishu. The equality check below therefore
    // fails if any of the old row's values survive the replacement.
    WatchRecord later = apiRecord(quoted, 90000);
    later.xianlu = 1;
    later.jishu = 4;
    ASSERT_TRUE(await(post.replaceByName(later)));

    const auto found = await(post.findWatchRecordsByName(quoted));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(found->front(), later);

    const auto all = await(post.loadWatchRecords());
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2);
    EXPECT_EQ(all->back().name, quoted); // the saved row moves to the end

    // A browser user agent comes back as the same text despite the column's type.
    EXPECT_EQ(found->front().detailua, "Mozilla/5.0");
    // Names compare exactly.
    EXPECT_TRUE(await(post.findWatchRecordsByName(quoted.toUpper() + " "))->isEmpty());
}

TEST_F(WatchRecordStore, FavouritesToggleLeavesOneOrNoRow)
{
    FavouritesStore star;
    // insertFavourite does not merge, so two rows named "v" exist after these two calls.
    // replaceByName then has to remove both before its own row, with time 3, is the only one left.
    ASSERT_TRUE(await(star.insertFavourite(apiRecord("v", 1))));
    ASSERT_TRUE(await(star.insertFavourite(apiRecord("v", 2))));
    ASSERT_TRUE(await(star.replaceByName(apiRecord("v", 3))));
    auto rows = await(star.findFavouritesByName("v"));
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->front().time, 3);
    ASSERT_TRUE(await(star.deleteFavouritesByName("v")));
    EXPECT_TRUE(await(star.loadFavourites())->isEmpty());
    // The history table is a different table.
    EXPECT_TRUE(await(WatchHistoryStore().loadWatchRecords())->isEmpty());
}

namespace {

// The guard is placed in the caller's optional, so the lock outlives this coroutine and stays held
// until the caller resets it. The key is passed by value because a coroutine keeps its own copy of
// such parameters, which stays valid while it is suspended.
QCoro::Task<void> holdKey(std::optional<KeyedAsyncLock::Guard> *guard, QString key)
{
    guard->emplace(co_await WatchRecordTable::saveLock().acquire(key));
}

// The flag is set once the save has finished, whatever its result, so it shows completion and not
// success. The record is taken by value to survive suspension, but the flag is a plain pointer and
// must outlive the task.
QCoro::Task<void> saveAndMark(WatchRecord record, bool *done)
{
    co_await WatchHistoryStore().replaceByName(record);
    *done = true;
}

} // namespace

TEST_F(WatchRecordStore, SavesOfOneNameRunInOrder)
{
    WatchHistoryStore post;
    // The test must lock the very key that replaceByName uses for this name, otherwise the two
    // saves would not wait for it.
    const QString key = post.saveKey("v");
    // Hold the name as a running save would, then start two more saves.
    std::optional<KeyedAsyncLock::Guard> guard;
    // The task starts running at the call. As nobody holds the key yet, acquire completes at once
    // and the guard is set before the next line.
    auto hold = holdKey(&guard, key);
    ASSERT_TRUE(guard.has_value());
    bool firstDone = false, secondDone = false;
    // Both saves run up to the lock and queue there in the order they are started. The count of 2
    // covers those waiting and leaves out the holder.
    auto first = saveAndMark(apiRecord("v", 1), &firstDone);
    auto second = saveAndMark(apiRecord("v", 2), &secondDone);
    EXPECT_EQ(WatchRecordTable::saveLock().waiting(key), 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(await(post.loadWatchRecords())->isEmpty()); // nothing written while held
    // Another name is not held up.
    ASSERT_TRUE(await(post.replaceByName(apiRecord("w", 9))));

    // Releasing the guard lets the waiting saves through one after the other. Each replaces the
    // rows of the name, so time 1 is written first and time 2 then takes its place.
    guard.reset();
    ASSERT_TRUE(yj::test::spinUntil([&] { return firstDone && secondDone; }));
    const auto rows = await(post.findWatchRecordsByName("v"));
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->front().time, 2); // the later save wins
    EXPECT_FALSE(WatchRecordTable::saveLock().isHeld(key));
}

TEST_F(WatchRecordStore, ASaveIsWrittenOnTheDatabaseThreadAndLaterTableWorkComesAfterIt)
{
    // What the UI thread's own connection holds of a name, as "name@time".
    auto storedHere = [](const QString &name) {
        QStringList out;
        // Reads the table directly on the calling thread instead of through the store. That lets
        // the test look at the rows while the database thread is held, when an awaited store call
        // could not finish.
        const auto rows = VideoTableAccess(QLatin1StringView("post")).findWhere(QLatin1StringView("name"), name);
        for (const json &row : *rows)
            out << name + "@" + QString::fromStdString(row["time"].dump());
        return out;
    };
    enum Then { ReadIt, DeleteIt, ReloadTheList };
    for (const Then then : {ReadIt, DeleteIt, ReloadTheList}) {
        SCOPED_TRACE(then == ReadIt ? "a read" : then == DeleteIt ? "a delete" : "a list reload");
        // Every turn starts from one known row, 甲 with time 1, written directly so that it is in
        // place before the queue is used. The save under test then writes time 5, which tells the
        // old row from the new one.
        ASSERT_TRUE(await(WatchHistoryStore().deleteAllWatchRecords()));
        ASSERT_TRUE(VideoTableAccess(QLatin1StringView("post")).insert(toJson(apiRecord("甲", 1))));
        // Later turns get the same registered controller back, with the list of the turn before.
        // The reload brings it to time 1, so that a 5 seen later can only come from the new save.
        auto *history = ControllerRegistry::instance().findOrCreate<WatchHistoryController>();
        await(history->reloadWatchHistory());
        bool saved = false, later = false;
        std::optional<WatchRecordTable::Records> found;
        // A lambda coroutine reaches its captures through the lambda object, which is not copied
        // into the coroutine. save and next, and the flags they refer to, must therefore be
        // declared outside the inner block, since both coroutines are still suspended when it
        // ends.
        auto save = [&]() -> QCoro::Task<void> {
            co_await WatchHistoryStore().replaceByName(apiRecord("甲", 5));
            saved = true;
        };
        auto next = [&]() -> QCoro::Task<void> {
            if (then == ReadIt)
                found = co_await WatchHistoryStore().findWatchRecordsByName("甲");
            else if (then == DeleteIt)
                co_await WatchHistoryStore().deleteWatchRecordsByName("甲");
            else
                co_await history->reloadWatchHistory();
            later = true;
        };
        {
            // The database thread is held: the save cannot be written yet.
            test::PoolHold held(videoDatabasePool());
            // The returned task is dropped, but the coroutine carries on and reports through
            // saved.
            save();
            // Several turns of the event loop give work posted to this thread its chance to run. A
            // flag that is still false then means the work is blocked, not merely unstarted.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            EXPECT_FALSE(saved);
            EXPECT_EQ(storedHere("甲"), QStringList{"甲@1"}); // nothing written on this thread
            // Started while the save is still pending, so the order of the two calls is the order
            // that the results must show.
            next();
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            EXPECT_FALSE(later); // queued behind the save
            EXPECT_EQ(storedHere("甲"), QStringList{"甲@1"});
        }
        // The hold ended with the block above, so the database thread can now work through both
        // operations.
        ASSERT_TRUE(test::spinUntil([&] { return saved && later; }));
        // In the wrong order, the read and the reload would show time 1, and the delete would
        // leave the row with time 5 behind.
        if (then == ReadIt) {
            ASSERT_TRUE(found);
            ASSERT_EQ(found->size(), 1);
            EXPECT_EQ(found->front().time, 5);
        } else if (then == DeleteIt) {
            EXPECT_TRUE(storedHere("甲").isEmpty()); // the delete came after the save
        } else {
            ASSERT_EQ(history->records().size(), 1);
            EXPECT_EQ(history->records().front().time, 5);
        }
        EXPECT_EQ(watchRecordWorkQueued(), 0);
    }
    // The registry is shared by the whole process, so the controller made here would otherwise
    // still be registered when the next test runs.
    ControllerRegistry::instance().closeAll();
}

TEST(WatchRecordClosedDatabase, GivesNone)
{
    // The test uses no database fixture and depends on the database being closed, so it checks
    // that first. The two lookups then give no value at all, which differs from the empty list an
    // open table without matches returns. The writing calls report failure.
    ASSERT_FALSE(VideoDatabase::isOpen());
    WatchHistoryStore post;
    EXPECT_FALSE(await(post.loadWatchRecords()));
    EXPECT_FALSE(await(post.findWatchRecordsByName("v")));
    EXPECT_FALSE(await(post.insertWatchRecord(apiRecord("v"))));
    EXPECT_FALSE(await(post.deleteWatchRecordsByName("v")));
    EXPECT_FALSE(await(post.replaceByName(apiRecord("v"))));
}
