// The history and favourites pages' actions: export, import by replace and
// by merge (validated first, written in one transaction), clearing and the
// confirmed swipe delete.

#include "DetailFixture.h"
#include "PoolHold.h"
#include "catalogue/home/HomeBannerController.h"
#include "catalogue/records/WatchHistoryTransfer.h"
#include "catalogue/records/WatchRecordLists.h"
#include "frame/database/VideoDatabaseThread.h"
#include "frame/database/VideoTableAccess.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/ClipboardChannel.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "platform/threads/WorkerPriority.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <atomic>

using namespace yj;
using namespace yj::test;
using Json = nlohmann::ordered_json;

namespace {

// The tests write rows straight into the `post` table, drive the history controller, then compare
// three views: the stored rows, the controller's own records and the home page's recent list.
// Dialogs are answered through the event loop and work runs on other threads, so the outcome is
// awaited or spun for and not read right after a call.
class WatchHistoryPageTest : public VideoDatabaseFixture {
protected:
    // The registry and the toast and dialog services are singletons that outlive a test. What an
    // earlier test left is closed and cleared before the controllers are created, so that
    // findOrCreate() starts from fresh ones.
    void SetUp() override
    {
        VideoDatabaseFixture::SetUp();
        auto &channels = MessageChannelRegistry::instance();
        // A channel registered by an earlier test is still there, so it is registered just once
        // per process.
        if (!channels.hasChannel("clipboard"))
            ClipboardChannel::registerWith(channels);
        ControllerRegistry::instance().closeAll();
        ToastService::instance().clearHistory();
        DialogService::instance().clearHistory();
        history = ControllerRegistry::instance().findOrCreate<WatchHistoryController>();
        home = ControllerRegistry::instance().findOrCreate<HomeBannerControllerQuiet>();
    }
    void TearDown() override
    {
        // The connection's context is the singleton dialog service, not the fixture, so without
        // this it would go on answering the next test's dialogs.
        QObject::disconnect(answering);
        ControllerRegistry::instance().closeAll();
        // Outside an event loop deferred deletes are not delivered by themselves; this carries out
        // the pending ones before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ToastService::instance().clearHistory();
    }

    // The home controller without its network start: only its recent list.
    class HomeBannerControllerQuiet : public HomeBannerController {
    public:
        QCoro::Task<void> start() override { co_await reloadRecentHistory(); }
    };

    // Answers the next dialogs with `button`.
    void answerWith(const QString &button)
    {
        // Drops the earlier answer first; otherwise a dialog would get two answers, the old button
        // first. The new one stays in force for later dialogs until it is replaced.
        QObject::disconnect(answering);
        answering = QObject::connect(&DialogService::instance(), &DialogService::opened, &DialogService::instance(),
                                     [button](int id) {
                                         // Queued, so the answer comes only after the emission of
                                         // `opened` has returned, and not in the middle of the
                                         // call that is opening the dialog.
                                         QMetaObject::invokeMethod(&DialogService::instance(), [id, button] {
                                             DialogService::instance().answer(id, button);
                                         }, Qt::QueuedConnection);
                                     });
    }
    // Goes past the controllers, so a test has to reload before the row shows in a list. The
    // ASSERT leaves only this helper, not the calling test.
    static void insertRaw(const Json &row) { ASSERT_TRUE(VideoTableAccess(QLatin1StringView("post")).insert(row)); }
    static QStringList names(const QList<WatchRecord> &records)
    {
        QStringList out;
        for (const WatchRecord &r : records)
            out << r.name + "@" + QString::number(r.time);
        return out;
    }
    // The counterpart of names() for the table itself. The time is dumped as JSON, so a position
    // stored as text keeps its quotes: 乙@"12x" here, while the shown record reads 乙@0.
    static QStringList storedNames()
    {
        QStringList out;
        const auto rows = VideoTableAccess(QLatin1StringView("post")).loadAll();
        for (const Json &row : *rows)
            out << QString::fromStdString(row["name"].get<std::string>()) + "@" + QString::fromStdString(row["time"].dump());
        return out;
    }
    static QStringList toasts() { return ToastService::instance().history(); }
    // The clipboard and the answer must both be in place before the import starts, as it reads the
    // one and waits for the other. An import refused without a dialog ends as well, leaving the
    // answer unused.
    void importText(const QString &text, const QString &button)
    {
        QGuiApplication::clipboard()->setText(text);
        answerWith(button);
        await(history->runImport());
    }

    // Both controllers are held by the registry. After closeAll() these pointers must not be used
    // until they have been fetched again.
    WatchHistoryController *history = nullptr;
    HomeBannerController *home = nullptr;
    QMetaObject::Connection answering;
};

} // namespace

TEST_F(WatchHistoryPageTest, AnImportIsWrittenOnTheDatabaseThreadAndShownOnceItLands)
{
    insertRaw({{"name", "旧"}, {"time", 1}});
    await(history->reloadWatchHistory());
    // The database thread is held: the chosen import cannot be written yet.
    test::PoolHold held(videoDatabasePool());
    QGuiApplication::clipboard()->setText(R"([{"name":"新","time":9}])");
    answerWith("替换当前");
    bool done = false;
    // The coroutine reaches `history` and `done` through the lambda object, so the lambda is named
    // and outlives it; a temporary would leave the captures dangling at the first resume.
    auto run = [&]() -> QCoro::Task<void> {
        co_await history->runImport();
        done = true;
    };
    // Started and not awaited: it runs up to its first suspension and returns here, and `done`
    // tells later that it has ended.
    run();
    ASSERT_TRUE(test::spinUntil([&] { return !DialogService::instance().history().isEmpty(); }));
    // That something does not happen can't be waited for, so a few turns of the event loop give
    // the queued answer time to arrive and the import time to reach the held thread.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    EXPECT_EQ(storedNames(), QStringList({"旧@1"}));
    // The list must still show the old row: it follows what has been written, not what was chosen.
    EXPECT_EQ(names(history->records()), QStringList({"旧@1"}));
    EXPECT_FALSE(toasts().contains("成功导入 1 条记录"));

    // Only now can the write run; the table, the list and the toast are expected to follow from
    // it.
    held.release();
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_EQ(storedNames(), QStringList({"新@9"}));
    EXPECT_EQ(names(history->records()), QStringList({"新@9"}));
    EXPECT_EQ(toasts().last(), "成功导入 1 条记录");
}

TEST_F(WatchHistoryPageTest, AnImportNotWrittenIsLetGoOnAWorker)
{
    insertRaw({{"name", "旧"}, {"time", 1}});
    await(history->reloadWatchHistory());
    // Cancelling comes first because it leaves the controller usable for the second round; closing
    // the page destroys it.
    for (const bool closeInstead : {false, true}) {
        SCOPED_TRACE(closeInstead ? "the page closed while asking" : "取消");
        // The worker that lets go of the list is held there.
        QSemaphore entered, released;
        std::atomic<bool> onUiThread{false};
        // Called where the unwanted list is let go. It notes the thread, reports its arrival
        // through `entered` and blocks until `released` has a permit.
        WatchHistoryController::setImportFreeHoldForTests([&] {
            onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            entered.release();
            released.acquire();
        });
        // Runs on an early ASSERT return too. The hook is taken out first, then permits let
        // through whoever still waits, and waitForDone() keeps the semaphores, declared earlier
        // and so destroyed later, alive until the workers have finished with them.
        const auto letGo = qScopeGuard([&] {
            WatchHistoryController::setImportFreeHoldForTests({});
            released.release(8);
            backgroundPool().waitForDone();
        });
        QGuiApplication::clipboard()->setText(R"([{"name":"新","time":9},{"name":"又新","time":10}])");
        int asked = -1;
        // The id is kept and the dialog answered by hand, since the second round has to close the
        // page between the question and the answer.
        const QMetaObject::Connection noting = QObject::connect(
            &DialogService::instance(), &DialogService::opened, &DialogService::instance(), [&](int id) { asked = id; });
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            co_await history->runImport();
            done = true;
        };
        run();
        ASSERT_TRUE(spinUntil([&] { return asked >= 0; }));
        QObject::disconnect(noting);
        if (closeInstead) {
            // Turns null when the controller is destroyed, which makes the end of the page
            // something to wait for.
            QPointer<WatchHistoryController> watched(history);
            ControllerRegistry::instance().closeAll();
            ASSERT_TRUE(spinUntil([&] {
                // Sent explicitly: spinning without an event loop does not deliver deferred
                // deletes.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return watched.isNull();
            }));
            history = nullptr;
            // The late answer asks for a merge, yet with the page gone nothing may be written or
            // announced.
            DialogService::instance().answer(asked, "合并导入");
        } else {
            DialogService::instance().answer(asked, "取消");
        }
        // The import ends while its list still waits on the worker.
        ASSERT_TRUE(spinUntil([&] { return done; }));
        // `released` has no permit yet, so the worker is still blocked although `done` was already
        // reached: the import did not wait for its list to be freed.
        ASSERT_TRUE(spinUntil([&] { return entered.tryAcquire(); }));
        EXPECT_FALSE(onUiThread);
        EXPECT_EQ(storedNames(), QStringList({"旧@1"}));
        EXPECT_FALSE(toasts().join("|").contains("成功"));
    }
}

TEST_F(WatchHistoryPageTest, ALongHistoryIsReadOnTheDatabaseThreadAndAnOlderReadIsDropped)
{
    std::vector<Json> rows;
    // The index serves as both name and time, so each row can be recognised and the last one
    // written is the newest.
    for (int i = 0; i < int(OffThreadListRows); ++i)
        rows.push_back({{"name", "片" + std::to_string(i)}, {"time", i}});
    ASSERT_FALSE(writeWatchRecordRows(rows));
    // Notes each count the list announces, so an older answer shown only for a moment would be
    // caught too.
    QList<int> shown;
    QObject::connect(history, &WatchRecordListController::recordsChanged, history, [&] { shown << history->count(); });

    // The first reload's read is done on the database thread but its answer
    // not yet taken in when a row goes and a second reload starts.
    bool firstDone = false, secondDone = false;
    auto first = [&]() -> QCoro::Task<void> {
        co_await history->reloadWatchHistory();
        firstDone = true;
    };
    first();
    // Still empty right after the start: a list this long is not read within the call.
    EXPECT_EQ(history->count(), 0);
    // The empty job queues behind the read, so its end means the read is over. waitForFinished()
    // blocks without running the event loop, which keeps the answer from being taken in, and
    // `firstDone` stays false.
    QtConcurrent::run(&videoDatabasePool(), [] {}).waitForFinished();
    EXPECT_FALSE(firstDone);
    // Makes the two answers differ by one row: a full count can only come from the first read, one
    // less only from the second.
    ASSERT_TRUE(VideoTableAccess(QLatin1StringView("post")).deleteWhere(QLatin1StringView("name"), "片0"));
    auto second = [&]() -> QCoro::Task<void> {
        co_await history->reloadWatchHistory();
        secondDone = true;
    };
    second();
    ASSERT_TRUE(spinUntil([&] { return firstDone && secondDone; }));
    EXPECT_EQ(history->count(), int(OffThreadListRows) - 1);
    EXPECT_FALSE(shown.contains(int(OffThreadListRows))); // the older answer never showed
    // The newest row comes first. One arg() fills both %1, giving the last index as name and as
    // time.
    EXPECT_EQ(names(history->records()).first(), QStringLiteral("片%1@%1").arg(OffThreadListRows - 1));
}

TEST_F(WatchHistoryPageTest, ExportGivesTheStoredValuesAndReplaceRestoresThem)
{
    // Sets every column, so one row of the export has no nulls; the two after it show what missing
    // columns become.
    insertRaw({{"name", "甲"}, {"laiyuan", "线1"}, {"imgurl", "i"}, {"time", 5}, {"detailurl", "d"}, {"detailua", ""},
               {"xianlu", 0}, {"jishu", 2}, {"searchUrl", "1"}, {"detaillist", "1"}, {"detailxl", "1"}, {"detailjs", "1"}, {"detailjsurl", "1"}});
    insertRaw({{"name", "乙"}, {"time", "12x"}}); // missing columns are NULL; a text position stays text
    insertRaw({{"name", "丙"}, {"time", 7}, {"jishu", 1}});
    await(history->reloadWatchHistory());
    // Opened so that the export can be seen to close it.
    history->setMenuOpen(true);
    await(history->runExport());
    // Rows come out in reverse of their insertion, 丙, 乙, 甲, with each column written even when
    // null. The values are the stored ones and not the shown ones: 乙 keeps "12x".
    const QString expected =
        R"([{"name":"丙","laiyuan":null,"imgurl":null,"time":7,"detailurl":null,"detailua":null,"xianlu":null,"jishu":1,"searchUrl":null,"detaillist":null,"detailxl":null,"detailjs":null,"detailjsurl":null},)"
        R"({"name":"乙","laiyuan":null,"imgurl":null,"time":"12x","detailurl":null,"detailua":null,"xianlu":null,"jishu":null,"searchUrl":null,"detaillist":null,"detailxl":null,"detailjs":null,"detailjsurl":null},)"
        R"({"name":"甲","laiyuan":"线1","imgurl":"i","time":5,"detailurl":"d","detailua":"","xianlu":0,"jishu":2,"searchUrl":"1","detaillist":"1","detailxl":"1","detailjs":"1","detailjsurl":"1"}])";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(toasts(), QStringList{"已复制 3 条记录到剪切板"});
    EXPECT_FALSE(history->menuOpen());
    EXPECT_EQ(history->records()[1].time, 0); // shown as 0

    // replace: missing texts become "", missing numbers 0; rows come back in reverse
    importText(expected, "替换当前");
    // The import writes rows in the order of the text, 丙 first, and the list shows them in
    // reverse. Exporting and replacing therefore turns the shown order round: 甲 is now on top.
    EXPECT_EQ(storedNames(), QStringList({"丙@7", "乙@\"12x\"", "甲@5"}));
    EXPECT_EQ(names(history->records()), QStringList({"甲@5", "乙@0", "丙@7"}));
    // The home page's list has followed as well, with no reload asked for here.
    EXPECT_EQ(names(home->recentHistory()), QStringList({"甲@5", "乙@0", "丙@7"}));
    const auto rows = VideoTableAccess(QLatin1StringView("post")).loadAll();
    // This is 丙, exported with null for both `laiyuan` and `xianlu`: the text comes back as "" and
    // the number as 0.
    const Json first = (*rows)[0];
    EXPECT_EQ(first["laiyuan"], "");
    EXPECT_EQ(first["xianlu"], 0);
    EXPECT_EQ(toasts().last(), "成功导入 3 条记录");
    EXPECT_EQ(DialogService::instance().history().last().styles,
              QStringList({DialogService::StrongButton, DialogService::DangerButton, DialogService::PlainButton}));

    // an empty history exports nothing
    ASSERT_TRUE(await(clearWatchRecordRows()));
    await(history->runExport());
    EXPECT_EQ(toasts().last(), "暂无记录可导出");
}

TEST_F(WatchHistoryPageTest, ImportRefusals)
{
    // A fault in the text and a root that is no array share one toast, whose ending varies, hence
    // the comparison by its start. "[]" reads well but holds no records and gets a toast of its
    // own.
    const struct {
        const char *clipboard;
        const char *toastStart;
    } cases[] = {
        {"", "剪切板为空"},
        {"not json", "剪切板数据格式错误: "},
        {R"({"name":"x"})", "剪切板数据格式错误: "},
        // a number beyond the double range is refused, not thrown out of the reader
        {R"([{"name":"x","time":1e400}])", "剪切板数据格式错误: "},
        {"[]", "数据格式错误"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clipboard);
        ToastService::instance().clearHistory();
        importText(c.clipboard, "取消");
        ASSERT_EQ(toasts().size(), 1);
        EXPECT_TRUE(toasts()[0].startsWith(c.toastStart)) << toasts()[0].toStdString();
    }
    // A refusal comes before the question: no dialog was opened, so the "取消" passed above was not
    // needed.
    EXPECT_TRUE(DialogService::instance().history().isEmpty());
}

TEST_F(WatchHistoryPageTest, MergeKeepsTheLaterRecordPerNameOrderedByPosition)
{
    // Has the highest position of all, yet loses to the imported 5 below: "later" means later in
    // the sequence, stored rows before imported ones, and not the greater time.
    insertRaw({{"name", "甲"}, {"time", 100}});
    insertRaw({{"name", "乙"}, {"time", 1}});   // hidden by the newer 乙
    insertRaw({{"name", "乙"}, {"time", 50}});
    insertRaw({{"name", "丁"}, {"time", 10}});
    await(history->reloadWatchHistory());
    // Stored 甲, 乙 and 丁 join with imported 甲, 丙 and the nameless one to make five, written by
    // falling position: 50, 30, 20, 10, 5. 丙 keeps 30, its second entry, not the higher 70.
    importText(R"([{"name":"甲","time":5,"extra":1},{"name":"丙","time":70},{"name":"丙","time":30},{"time":20}])", "合并导入");

    // 甲 replaced by the import, 丙 twice: the later; 乙's hidden row dropped; no name: ""
    EXPECT_EQ(storedNames(), QStringList({"乙@50", "丙@30", "@20", "丁@10", "甲@5"}));
    // The second toast counts the elements of the import, 4 with both 丙, and then the records
    // after merging, 5.
    EXPECT_EQ(toasts(), QStringList({"成功合并 5 条记录", "成功合并 4 条记录，共 5 条"}));
    // The list shows the table in reverse, so the lowest position, stored last, comes first.
    EXPECT_EQ(names(history->records()).value(0), "甲@5");
    EXPECT_EQ(home->recentHistory().size(), 5);
}

TEST_F(WatchHistoryPageTest, ABadElementLeavesTheHistoryAsItWas)
{
    insertRaw({{"name", "甲"}, {"time", 1}});
    insertRaw({{"name", "乙"}, {"time", 2}});
    await(history->reloadWatchHistory());
    const QStringList before = storedNames();
    // In most cases good elements stand before the bad one, so an import that wrote as it went
    // would leave A or B behind or would already have emptied the table.
    const struct {
        const char *label, *list, *button, *toastStart;
    } cases[] = {
        {"replace, a number third", R"([{"name":"A"},{"name":"B"},3])", "替换当前", "保存数据失败: "},
        {"replace, a list value", R"([{"name":"A"},{"name":"B","laiyuan":["x"]}])", "替换当前", "保存数据失败: "},
        {"merge, an object value", R"([{"name":"A","time":{"a":1}}])", "合并导入", "合并数据失败: "},
        {"merge, a number as name", R"([{"name":"A"},{"name":5}])", "合并导入", "合并数据失败: "},
        {"merge, no object", R"([{"name":"A"},"x"])", "合并导入", "合并数据失败: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ToastService::instance().clearHistory();
        importText(c.list, c.button);
        // The table must be exactly as before, and the single toast below must report the failure,
        // with no success next to it.
        EXPECT_EQ(storedNames(), before);
        ASSERT_EQ(toasts().size(), 1);
        EXPECT_TRUE(toasts()[0].startsWith(c.toastStart)) << toasts()[0].toStdString();
    }
    // a number as name is fine for a replace
    importText(R"([{"name":5}])", "替换当前");
    // The number is stored as the text "5", and the missing time as 0.
    EXPECT_EQ(storedNames(), QStringList{"5@0"});
}

// A confirmed delete whose row never reports itself gone (its list was
// rebuilt, or its page closed, while it was leaving) is not dropped.
TEST_F(WatchHistoryPageTest, AConfirmedDeleteRunsWhenTheListReloadsOrClosesFirst)
{
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "close" : "reload");
        insertRaw({{"name", "甲"}, {"time", 1}});
        insertRaw({{"name", "乙"}, {"time", 2}});
        await(history->reloadWatchHistory());
        // Made anew in each round, as it has to watch the controller of that round.
        QSignalSpy decided(history, &WatchHistoryController::deleteDecided);
        answerWith("删除");
        history->requestDelete("甲");
        ASSERT_TRUE(decided.wait(5000));
        // Decided, but both rows are still stored: the delete waits for finishDelete(), which this
        // test does not call.
        ASSERT_EQ(storedNames().size(), 2);
        if (closeFirst) {
            ControllerRegistry::instance().closeAll();
            // Lets the closed controller really be destroyed, so that the delete has to be carried
            // through without it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            await(history->reloadWatchHistory());
        }
        // The delete ends at some later moment, so the table is polled instead of read once.
        ASSERT_TRUE(spinUntil([&] { return storedNames() == QStringList{"乙@2"}; })) << storedNames().join(" ").toStdString();
        // Clears the row that is left, so the second round starts from an empty table again.
        ASSERT_TRUE(VideoTableAccess(QLatin1StringView("post")).deleteWhere(QLatin1StringView("name"), "乙"));
        // Closing the registry ends the controllers, so both pointers are fetched again before
        // they are used.
        history = ControllerRegistry::instance().findOrCreate<WatchHistoryController>();
        home = ControllerRegistry::instance().findOrCreate<HomeBannerControllerQuiet>();
    }
}

TEST_F(WatchHistoryPageTest, SwipeDeleteAndClear)
{
    insertRaw({{"name", "甲"}, {"time", 1}});
    insertRaw({{"name", "乙"}, {"time", 2}});
    // 甲 is stored twice; the list shows only this newer row, and the one at 1 stays hidden.
    insertRaw({{"name", "甲"}, {"time", 3}});
    await(history->reloadWatchHistory());
    await(home->reloadRecentHistory());

    QSignalSpy decided(history, &WatchHistoryController::deleteDecided);
    answerWith("取消");
    history->requestDelete("甲");
    ASSERT_TRUE(decided.wait(5000));
    // A refusal is announced as well, with false as the second argument, so the page learns the
    // outcome either way.
    EXPECT_FALSE(decided.last().at(1).toBool());
    EXPECT_EQ(storedNames().size(), 3);

    // "删除": nothing is deleted until the row has left the list.
    answerWith("删除");
    history->requestDelete("甲");
    ASSERT_TRUE(decided.wait(5000));
    EXPECT_TRUE(decided.last().at(1).toBool());
    EXPECT_EQ(storedNames().size(), 3);
    // Stands in for the page reporting that the row has left the list; only this starts the
    // delete.
    history->finishDelete("甲");
    // The toast marks the end of the delete, so the table and both lists are compared after it.
    ASSERT_TRUE(spinUntil([&] { return toasts().contains("删除成功"); }));
    EXPECT_EQ(storedNames(), QStringList{"乙@2"}); // the hidden row went too
    EXPECT_EQ(names(history->records()), QStringList{"乙@2"});
    EXPECT_EQ(names(home->recentHistory()), QStringList{"乙@2"});
    EXPECT_EQ(DialogService::instance().history().last().title, "删除记录");
    EXPECT_EQ(DialogService::instance().history().last().message, "确定要删除「甲」吗？");

    answerWith("确认");
    history->setMenuOpen(true);
    history->clearWatchRecords();
    // The menu closes within the call, before the question has been answered.
    EXPECT_FALSE(history->menuOpen());
    ASSERT_TRUE(spinUntil([&] { return toasts().contains("已清空所有记录"); }));
    EXPECT_TRUE(history->records().isEmpty());
    EXPECT_TRUE(home->recentHistory().isEmpty());

    // favourites: clearing shows no toast
    ASSERT_TRUE(await(FavouritesStore().insertFavourite(WatchRecord{.name = "星"})));
    // Created after the insert and not reloaded here: it reads the stored favourites by itself, so
    // the count is waited for.
    auto *favourites = ControllerRegistry::instance().findOrCreate<FavouritesController>();
    ASSERT_TRUE(spinUntil([&] { return favourites->count() == 1; }));
    // Empties the record of earlier toasts, so the check below speaks for the clearing alone.
    ToastService::instance().clearHistory();
    // The "确认" set for the history is still in force and answers this dialog too.
    favourites->clearFavourites();
    ASSERT_TRUE(spinUntil([&] { return favourites->count() == 0; }));
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(DialogService::instance().history().last().styles.value(0), DialogService::DangerButton);
}

