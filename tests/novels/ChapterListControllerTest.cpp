// The chapter list's state against a fake chapter store and fetch: the two
// deliveries, the chapter being read scrolled to after each, a failed fetch
// keeping the stored rows, and the end of loading without any chapter.

#include "NovelTestKit.h"
#include "PoolHold.h"
#include "ScopedClockScale.h"
#include "novels/database/NovelDatabase.h"
#include "novels/reader/ChapterListController.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace yj;
using namespace yj::novels;
using yj::test::spinUntil;

namespace {

class ChapterListHolder : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Names count from 1 while rows count from 0, so row 299 holds 第300章. With n = 0 the list is
// empty, which is how a book without stored chapters is set up.
QList<BookChapterBean> chapters(int n, const QString &prefix = QStringLiteral("第%1章"))
{
    QList<BookChapterBean> list;
    for (int i = 0; i < n; ++i) {
        BookChapterBean c;
        c.id = i + 1;
        c.name = prefix.arg(i + 1);
        list.append(c);
    }
    return list;
}

struct FakeStore {
    QList<BookChapterBean> stored;
    QList<BookChapterBean> afterFetch;
    bool fetchFails = false;
    int fetches = 0;
    int ended = 0;
    ChapterListHolder holder;

    // Both lambdas capture this, so the store has to be declared before the controller that uses
    // it and outlive it.
    ChapterListServices services()
    {
        ChapterListServices s;
        s.loadStored = [this](qint64) { return stored; };
        s.fetchAndStore = [this](qint64) -> QCoro::Task<void> {
            ++fetches;
            // fetches is raised before this wait, so a test that has seen the count rise can emit
            // opened. A signal emitted earlier would be missed and the fetch would wait on.
            co_await qCoro(&holder, &ChapterListHolder::opened);
            ++ended;
            // The throw comes before the assignment below, so a failed fetch leaves stored as it
            // was.
            if (fetchFails)
                throw NovelError(QStringLiteral("目录请求失败"));
            stored = afterFetch;
        };
        return s;
    }
};

} // namespace

TEST(ChapterListControllerTest, StoredThenFetchedListsEachScrollToTheChapterBeingRead)
{
    test::ScopedClockScale fast(0.01);
    FakeStore store;
    store.stored = chapters(999);
    // One row more than before, so the count alone tells the second delivery from the first.
    store.afterFetch = chapters(1000);
    ChapterListController list(7, QStringLiteral("第300章"), store.services());
    QSignalSpy scrolls(&list, &ChapterListController::scrollRequested);
    list.refresh();
    // The stored rows first, loading over, the scroll 100 ms later.
    ASSERT_TRUE(spinUntil([&] { return list.count() == 999; }));
    // The fetch is still waiting, so the 999 rows can only be the stored ones.
    EXPECT_EQ(store.ended, 0);
    EXPECT_FALSE(list.loading());
    EXPECT_TRUE(list.listModel().data(list.listModel().index(299), ChapterListModel::ReadingRole).toBool());
    ASSERT_TRUE(spinUntil([&] { return !scrolls.isEmpty(); }));
    // Taking the entry empties the spy, so the next wait is met by the second delivery's scroll
    // and not by this one.
    EXPECT_EQ(scrolls.takeFirst().at(0).toInt(), 299);
    // The fetched list replaces them and scrolls again.
    emit store.holder.opened();
    ASSERT_TRUE(spinUntil([&] { return list.count() == 1000; }));
    ASSERT_TRUE(spinUntil([&] { return !scrolls.isEmpty(); })); // it may have come while the list was awaited
    EXPECT_EQ(scrolls.takeFirst().at(0).toInt(), 299);
    EXPECT_EQ(list.chapterAt(299).value("name").toString(), QStringLiteral("第300章"));
}

TEST(ChapterListControllerTest, FailuresKeepStoredRowsAndEndTheLoading)
{
    test::ScopedClockScale fast(0.01);
    struct Case {
        const char *name;
        int stored;
        bool fails;
        int fetched;
        int rowsAfter;
    };
    // In the last case the fetch succeeds with 0 chapters, so stored becomes empty and 5 rows drop
    // to 0. In the first it throws, and the 5 stay.
    const Case cases[] = {
        {"failed fetch keeps the stored rows", 5, true, 0, 5},
        {"nothing stored, fetch fails", 0, true, 0, 0},
        {"nothing stored, fetch finds nothing", 0, false, 0, 0},
        {"a later empty list empties the rows", 5, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeStore store;
        store.stored = chapters(c.stored);
        store.afterFetch = chapters(c.fetched);
        store.fetchFails = c.fails;
        ChapterListController list(7, std::nullopt, store.services());
        QSignalSpy scrolls(&list, &ChapterListController::scrollRequested);
        // The task is kept to be awaited: where the count is the same before and after, it could
        // not show that the refresh is over.
        QCoro::Task<void> refreshing = list.refreshChapterList();
        ASSERT_TRUE(spinUntil([&] { return store.fetches == 1; })); // the stored rows were placed first
        // Stored rows end the loading at once; without them it lasts until the fetch is done.
        EXPECT_EQ(list.loading(), c.stored == 0);
        emit store.holder.opened();
        test::await(std::move(refreshing)); // up to the list read again after the fetch
        EXPECT_EQ(store.ended, 1);
        EXPECT_FALSE(list.loading());
        QCoreApplication::processEvents();
        EXPECT_EQ(list.count(), c.rowsAfter);
        // No current name: row 0, once per delivery with chapters.
        if (c.stored > 0) {
            ASSERT_TRUE(spinUntil([&] { return !scrolls.isEmpty(); }));
            EXPECT_EQ(scrolls.first().at(0).toInt(), 0);
        }
    }

    // The empty state's retry runs the refresh again.
    FakeStore store;
    store.fetchFails = true;
    ChapterListController list(7, std::nullopt, store.services());
    list.refresh();
    ASSERT_TRUE(spinUntil([&] { return store.fetches == 1; }));
    emit store.holder.opened();
    // The count is 0 before and after this failure, so the loading flag is what shows its end.
    ASSERT_TRUE(spinUntil([&] { return !list.loading(); }));
    store.fetchFails = false;
    store.afterFetch = chapters(3);
    list.refresh();
    // No event has run since refresh(), so loading is set within the call itself.
    EXPECT_TRUE(list.loading());
    ASSERT_TRUE(spinUntil([&] { return store.fetches == 2; }));
    emit store.holder.opened();
    ASSERT_TRUE(spinUntil([&] { return list.count() == 3 && !list.loading(); }));
    EXPECT_EQ(store.fetches, 2);
}

TEST(ChapterListControllerTest, TheStoredListIsReadOffTheLoopAndANewerRefreshOrTheListsEndPlacesNothing)
{
    test::ScopedClockScale fast(0.01);
    enum Way { Lands, NewerRefresh, ListGone };
    for (const Way way : {Lands, NewerRefresh, ListGone}) {
        SCOPED_TRACE(way == Lands ? "the read lands" : way == NewerRefresh ? "a newer refresh" : "the list gone");
        FakeStore store;
        std::atomic<int> reads{0};
        std::atomic<bool> readOnUiThread{false};
        // Only loadStored is replaced below; the fetch is still the one that waits on the store's
        // holder.
        ChapterListServices services = store.services();
        services.loadStored = [&](qint64) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                readOnUiThread = true;
            const int read = ++reads;
            // The size tells which read a list came from. One refresh reads 30 and then, after its
            // fetch, 5; with a newer refresh the superseded read takes 30, leaving 5 and then 7.
            return chapters(read == 1 ? 30 : read == 2 ? 5 : 7);
        };
        auto list = std::make_unique<ChapterListController>(7, QStringLiteral("第3章"), services);
        QList<int> shown;
        // Keeps each announced count, so a 30 that showed only briefly before the 5 is caught as
        // well.
        QObject::connect(list.get(), &ChapterListController::countChanged, list.get(), [&] { shown << list->count(); });
        {
            // The database thread is held: the stored list cannot be read yet.
            test::PoolHold held(NovelDatabase::workerPool());
            list->refresh();
            // Gives anything that does not need the held thread a chance to arrive before the
            // zeros are checked.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            EXPECT_EQ(list->count(), 0);
            EXPECT_TRUE(list->loading());
            EXPECT_EQ(store.fetches, 0);
            if (way == NewerRefresh)
                list->refresh();
            if (way == ListGone)
                list.reset();
        }
        if (way == ListGone) {
            // The hold is released by now, so the queued read runs to its end; the event turns
            // then let its result come back, with no list left to take it.
            NovelDatabase::workerPool().waitForDone();
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            EXPECT_EQ(reads, 1);
            EXPECT_EQ(store.fetches, 0);
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return store.fetches == 1; }));
        EXPECT_FALSE(readOnUiThread);
        if (way == Lands) {
            EXPECT_EQ(list->count(), 30);
            EXPECT_EQ(list->listModel().readingRow(), 2);
        } else {
            // the older refresh's list never showed, and it fetched nothing
            EXPECT_EQ(list->count(), 5);
            EXPECT_FALSE(shown.contains(30));
        }
        // the list read again after the fetch
        emit store.holder.opened();
        // The fetch hands over no rows itself; this count comes from one more loadStored call.
        ASSERT_TRUE(spinUntil([&] { return list->count() == (way == Lands ? 5 : 7); }));
        EXPECT_FALSE(list->loading());
        EXPECT_EQ(store.fetches, 1);
    }
}

#include "ChapterListControllerTest.moc"
