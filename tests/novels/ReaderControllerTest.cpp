// The reader view against fake book and chapter-text services: where a book
// opens, how chapters are placed around the start index in both page modes,
// failures and retries, progress, stale loads, and the page cache's eviction.

#include "AsyncTest.h"
#include "PoolHold.h"
#include "ScopedClockScale.h"
#include "novels/core/NovelError.h"
#include "novels/database/NovelDatabase.h"
#include "novels/reader/ReaderCommandBus.h"
#include "novels/reader/ReaderController.h"
#include "novels/reader/ReaderPageLayout.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

using namespace yj;
using namespace yj::novels;
using yj::test::await;
using yj::test::spinUntil;

namespace {

constexpr qint64 Base = ReaderController::BaseIndex;

// Releases chapter texts that a test holds back.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

struct FakeBook {
    BookInfoBean row;
    QList<BookChapterBean> chapters;
    QHash<qint64, int> paragraphs; // chapter id -> paragraphs of text (default 30)
    QSet<qint64> failing;
    QSet<qint64> held;
    Gate gate;
    QList<std::tuple<qint64, QString, qint64>> progress;
    QList<std::pair<qint64, bool>> textCalls;
    bool fetchFails = false;
    QList<BookChapterBean> fetched;

    FakeBook(int chapterCount)
    {
        row.id = 7;
        row.name = QStringLiteral("测试书");
        for (int i = 0; i < chapterCount; ++i) {
            BookChapterBean c;
            c.id = 100 + i;
            c.bookId = 7;
            c.name = QStringLiteral("第%1章").arg(i);
            chapters.append(c);
        }
    }

    ReaderServices services()
    {
        ReaderServices s;
        s.loadBook = [this](qint64) { return std::optional<BookInfoBean>(row); };
        s.loadBookWithSource = s.loadBook;
        s.loadStoredChapters = [this](qint64) { return chapters; };
        s.fetchChapters = [this](qint64, std::function<void(const QString &)> onTaskId) -> QCoro::Task<QList<BookChapterBean>> {
            onTaskId(QStringLiteral("task-1"));
            co_await qCoro(&gate, &Gate::opened);
            if (fetchFails)
                throw NovelError(QStringLiteral("目录请求失败"));
            co_return fetched;
        };
        s.cancelFetch = [](const QString &) {};
        s.chapterText = [this](qint64 id, std::optional<qint64>, bool force) -> QCoro::Task<QString> {
            textCalls.append({id, force});
            if (held.contains(id))
                co_await qCoro(&gate, &Gate::opened);
            if (failing.contains(id))
                throw NovelError(QStringLiteral("章节请求失败 %1").arg(id));
            QString text;
            for (int p = 0; p < paragraphs.value(id, 30); ++p)
                text += QStringLiteral("第%1章第%2段，风吹过山岗，灯火一盏一盏亮起来，他慢慢走回家去。\n").arg(id).arg(p);
            co_return text;
        };
        s.saveProgress = [this](qint64 bookId, const OptText &name, qint64 page) {
            progress.append({bookId, name.value_or(QString()), page});
        };
        return s;
    }
};

class ReaderControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFont = QGuiApplication::font();
        QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
        savedConfig = defaultDisplayConfig();
    }
    void TearDown() override
    {
        view.reset();
        defaultDisplayConfig() = savedConfig;
        QGuiApplication::setFont(savedFont);
    }

    // A started view whose page area is measured; waits for the first page.
    ReaderController &open(FakeBook &book, OptText chapterName = std::nullopt, bool waitForPage = true)
    {
        view = std::make_unique<ReaderController>(book.row.id, chapterName, book.services());
        view->setPageAreaSize(390, 800);
        view->start();
        if (waitForPage)
            EXPECT_TRUE(spinUntil([&] { return !book.progress.isEmpty(); }));
        return *view;
    }
    const ReaderPageEntry *at(qint64 index) { return ReaderPageCache::instance().get(index); }

    // A forward load at `index`, not waited for: `done` once it returned `placed`.
    struct PendingLoad {
        int placed = 0;
        bool done = false;
    };
    void startLoad(PendingLoad &load, int chapterIndex, qint64 index)
    {
        auto run = [](ReaderController *reader, PendingLoad *into, int chapter, qint64 start) -> QCoro::Task<void> {
            into->placed = co_await reader->loadChapterIntoPages(chapter, start, false);
            into->done = true;
        };
        run(view.get(), &load, chapterIndex, index);
    }

    test::ScopedClockScale fast{0.01};
    std::unique_ptr<ReaderController> view;
    DisplayConfig savedConfig;
    QFont savedFont;
};

} // namespace

TEST_F(ReaderControllerTest, OpensTheSavedChapterAndLoadsItsNeighboursAroundTheBase)
{
    FakeBook book(10);
    book.row.lastReadChapter = QStringLiteral("  第5章 ");
    book.row.lastReadPage = 1;
    auto &reader = open(book);
    ASSERT_TRUE(at(Base));
    EXPECT_EQ(at(Base)->chapterIndex, 5);
    EXPECT_EQ(at(Base)->pageNumber, 1);
    EXPECT_EQ(reader.currentChapterIndex(), 5);
    EXPECT_EQ(book.progress.first(), std::make_tuple(qint64(7), QStringLiteral("第5章"), qint64(1)));

    // Landing on page 1 loaded chapter 4 backward: its last page sits just before.
    ASSERT_TRUE(spinUntil([&] { return at(Base - 1) && at(Base - 1)->kind == ReaderPageEntry::Text; }));
    EXPECT_EQ(at(Base - 1)->chapterIndex, 4);
    EXPECT_EQ(at(Base - 1)->pageNumber, *at(Base - 1)->pageCount);

    // The last page of chapter 5 loads chapter 6 after it, once.
    const int count = *at(Base)->pageCount;
    const qint64 last = Base + count - 1;
    reader.onReaderPageChanged(last);
    ASSERT_TRUE(spinUntil([&] { return at(last + 1) && at(last + 1)->kind == ReaderPageEntry::Text; }));
    EXPECT_EQ(at(last + 1)->chapterIndex, 6);
    const int calls = int(book.textCalls.size());
    reader.onReaderPageChanged(last);
    QCoreApplication::processEvents();
    EXPECT_EQ(book.textCalls.size(), calls);
}

TEST_F(ReaderControllerTest, StartChapterAndPageFollowTheSavedPlace)
{
    struct Case {
        const char *what;
        OptText lastRead;
        qint64 lastPage;
        OptText asked;
        bool single;
        int chapter;
        bool lastEntry; // clamped to the chapter's last entry
        qint64 page;
    };
    const Case cases[] = {
        {"first time", std::nullopt, 1, std::nullopt, true, 0, false, 1},
        {"saved name not in this source", QStringLiteral("别的章"), 2, std::nullopt, true, 0, false, 2},
        {"saved page past the end", QStringLiteral("第3章"), 999, std::nullopt, true, 3, true, 0},
        {"double page past the end", QStringLiteral("第3章"), 999, std::nullopt, false, 3, true, 0},
        {"asked chapter is the saved one", QStringLiteral("第2章"), 2, QStringLiteral("第2章"), true, 2, false, 2},
        {"asked chapter opens at 1", QStringLiteral("第2章"), 2, QStringLiteral("第4章"), true, 4, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        defaultDisplayConfig().isSinglePage = c.single ? 1 : 0;
        FakeBook book(6);
        book.row.lastReadChapter = c.lastRead;
        book.row.lastReadPage = c.lastPage;
        auto &reader = open(book, c.asked);
        const qint64 shown = qint64(reader.viewPage());
        const ReaderPageEntry *e = at(shown);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->chapterIndex, c.chapter);
        if (c.lastEntry)
            EXPECT_EQ(e->pageNumber, *e->pageCount);
        else
            EXPECT_EQ(e->pageNumber, c.page);
        EXPECT_EQ(std::get<2>(book.progress.first()), e->pageNumber);
        view.reset();
    }
}

TEST_F(ReaderControllerTest, BackwardLoadsPlaceEntriesAndTheEndPageInBothModes)
{
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "single" : "double");
        defaultDisplayConfig().isSinglePage = single ? 1 : 0;
        FakeBook book(3);
        book.row.lastReadChapter = QStringLiteral("第1章");
        auto &reader = open(book);
        ASSERT_TRUE(spinUntil([&] { return at(Base - 1) && at(Base - 1)->kind == ReaderPageEntry::Text; }));
        const int entries = *at(Base - 1)->pageCount;
        EXPECT_EQ(at(Base - 1)->chapterIndex, 0);
        // Chapter 0 runs without a gap down to firstPageIndex; below it the end page.
        EXPECT_EQ(reader.firstPageIndex(), Base - entries);
        for (qint64 i = reader.firstPageIndex(); i < Base; ++i) {
            ASSERT_TRUE(at(i)) << i;
            EXPECT_EQ(at(i)->pageNumber, i - reader.firstPageIndex() + 1);
        }
        EXPECT_TRUE(reader.isEndPage(double(reader.firstPageIndex() - 1)));
        EXPECT_TRUE(reader.reachable(double(reader.firstPageIndex() - 1)));
        if (!single) {
            ASSERT_GE(entries, 2);
            // Every spread but the last holds two pages.
            EXPECT_TRUE(at(reader.firstPageIndex())->secondPage.has_value());
        }
        // A turn back from the first page of chapter 0 does nothing (a swipe
        // reaches the end page); a turn back from its second page does.
        QSignalSpy moves(&reader, &ReaderController::moveRequested);
        reader.setViewPage(double(reader.firstPageIndex()));
        ReaderCommandBus::instance().sendPreviousPage();
        EXPECT_TRUE(moves.isEmpty());
        reader.setViewPage(double(reader.firstPageIndex() + 1));
        ReaderCommandBus::instance().sendPreviousPage();
        ASSERT_EQ(moves.size(), 1);
        EXPECT_EQ(qint64(moves.at(0).at(0).toDouble()), reader.firstPageIndex());
        view.reset();
    }
}

TEST_F(ReaderControllerTest, OutOfRangeNoSizeAndTurnsWithoutEntries)
{
    FakeBook book(2);
    auto &reader = open(book);
    EXPECT_EQ(await(reader.loadChapterIntoPages(-1, Base - 50, true)), ReaderController::LoadOutOfRange);
    EXPECT_EQ(await(reader.loadChapterIntoPages(2, Base + 50, false)), ReaderController::LoadOutOfRange);
    EXPECT_FALSE(at(Base - 50));
    EXPECT_FALSE(at(Base + 50));

    // The next page past a chapter with no entry yet: nothing moves.
    QSignalSpy moves(&reader, &ReaderController::moveRequested);
    reader.setViewPage(double(Base + 400));
    ReaderCommandBus::instance().sendNextPage();
    EXPECT_TRUE(moves.isEmpty());
    // animPage decides the animation of a turn.
    defaultDisplayConfig().animPage = false;
    reader.setViewPage(Base - 0.5); // a turn starts from the ceiling of the fractional page
    ReaderCommandBus::instance().sendNextPage();
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.at(0).at(0).toDouble(), double(Base + 1));
    EXPECT_FALSE(moves.at(0).at(1).toBool());
    view.reset();

    // A page area without a size starts nothing.
    FakeBook unsized(2);
    view = std::make_unique<ReaderController>(7, std::nullopt, unsized.services());
    view->start();
    await(view->startReader());
    EXPECT_TRUE(Clock::requested().contains(400));
    EXPECT_TRUE(unsized.textCalls.isEmpty());
    EXPECT_EQ(ReaderPageCache::instance().size(), 0);
}

TEST_F(ReaderControllerTest, FailedChapterShowsItsErrorAndRetriesInPlace)
{
    FakeBook book(4);
    book.row.lastReadChapter = QStringLiteral("第2章");
    book.failing = {101};
    auto &reader = open(book);
    ASSERT_TRUE(spinUntil([&] { return at(Base - 1) && at(Base - 1)->kind == ReaderPageEntry::Error; }));
    const ReaderPageEntry failed = *at(Base - 1);
    EXPECT_EQ(failed.chapterIndex, 1);
    EXPECT_EQ(failed.startIndex, Base - 1);
    EXPECT_TRUE(failed.backward.value_or(false));
    EXPECT_EQ(failed.errorText, QStringLiteral("Exception: 章节请求失败 101"));

    // Showing the failed entry writes no progress and loads nothing before or
    // after it.
    book.progress.clear();
    const auto calls = book.textCalls.size();
    reader.onReaderPageChanged(Base - 1);
    EXPECT_TRUE(book.progress.isEmpty());
    EXPECT_EQ(book.textCalls.size(), calls);
    EXPECT_FALSE(at(Base - 2));

    book.failing.clear();
    ReaderCommandBus::instance().sendReload(Base - 1);
    ASSERT_TRUE(spinUntil([&] { return at(Base - 1) && at(Base - 1)->kind == ReaderPageEntry::Text; }));
    EXPECT_EQ(at(Base - 1)->chapterIndex, 1);
    EXPECT_EQ(at(Base - 1)->pageNumber, *at(Base - 1)->pageCount); // placed backward again
}

// Resting on the loading entry of a slow chapter before the base starts
// nothing further back: that chapter fills the indices below its entry when
// its text comes, and an earlier chapter placed there would be overwritten.
TEST_F(ReaderControllerTest, ALoadingOrFailedEntryStartsNoChapterBeforeIt)
{
    FakeBook book(8);
    book.row.lastReadChapter = QStringLiteral("第5章");
    book.held = {104};
    auto &reader = open(book);
    ASSERT_TRUE(spinUntil([&] { return at(Base - 1) && at(Base - 1)->kind == ReaderPageEntry::Loading; }));
    // The user turns back onto it and the view settles there.
    ReaderCommandBus::instance().sendPreviousPage();
    ASSERT_EQ(qint64(reader.viewPage()), Base - 1);
    QSignalSpy published(&ReaderCommandBus::instance(), &ReaderCommandBus::chapterChanged);
    reader.viewIndexChanged(Base - 1);
    ASSERT_TRUE(spinUntil([&] { return !published.isEmpty(); })); // the page-change handler ran
    EXPECT_EQ(published.last().at(0).toString(), QStringLiteral("第4章"));
    for (const auto &[id, force] : book.textCalls)
        EXPECT_NE(id, 103) << "chapter 3 started from chapter 4's loading entry";
    EXPECT_FALSE(at(Base - 2));

    book.held.clear();
    emit book.gate.opened();
    ASSERT_TRUE(spinUntil([&] { return at(Base - 1) && at(Base - 1)->kind == ReaderPageEntry::Text; }));
    const int entries = *at(Base - 1)->pageCount;
    for (qint64 i = Base - entries; i < Base; ++i) {
        ASSERT_TRUE(at(i)) << i;
        EXPECT_EQ(at(i)->chapterIndex, 4) << i;
        EXPECT_EQ(at(i)->pageNumber, i - (Base - entries) + 1) << i;
    }
    // Its own first page then loads chapter 3 before it.
    reader.onReaderPageChanged(Base - entries);
    ASSERT_TRUE(spinUntil([&] { return at(Base - entries - 1) && at(Base - entries - 1)->kind == ReaderPageEntry::Text; }));
    EXPECT_EQ(at(Base - entries - 1)->chapterIndex, 3);
}

TEST_F(ReaderControllerTest, ChapterCommandsAndReloadDropStaleLoads)
{
    FakeBook book(8);
    book.row.lastReadChapter = QStringLiteral("第5章");
    auto &reader = open(book);
    ASSERT_TRUE(spinUntil([&] { return at(Base - 1) && at(Base - 1)->kind == ReaderPageEntry::Text; }));

    // Previous chapter from chapter 5: chapter 4 at the base, page 1.
    ReaderCommandBus::instance().sendPreviousChapter();
    ASSERT_TRUE(spinUntil([&] { return at(Base) && at(Base)->chapterIndex == 4 && at(Base)->kind == ReaderPageEntry::Text; }));
    EXPECT_EQ(at(Base)->pageNumber, 1);
    ASSERT_TRUE(spinUntil([&] { return at(Base - 1) && at(Base - 1)->chapterIndex == 3; }));

    // 刷新 refetches the current chapter; a clear of the pages while its text
    // is on the way (a new view, a command) leaves that load placing nothing.
    book.held = {104};
    book.textCalls.clear();
    ReaderCommandBus::instance().sendReload(-1);
    ASSERT_FALSE(book.textCalls.isEmpty());
    EXPECT_EQ(book.textCalls.first(), std::make_pair(qint64(104), true));
    ASSERT_TRUE(at(Base));
    EXPECT_EQ(at(Base)->kind, ReaderPageEntry::Loading);
    ReaderPageCache::instance().clear();
    book.held.clear();
    emit book.gate.opened();
    QCoreApplication::processEvents();
    EXPECT_FALSE(at(Base));

    ReaderCommandBus::instance().sendReload(-1);
    ASSERT_TRUE(spinUntil([&] { return at(Base) && at(Base)->kind == ReaderPageEntry::Text; }));
    EXPECT_EQ(at(Base)->chapterIndex, 4);
    EXPECT_EQ(at(Base)->pageNumber, 1);
}

TEST_F(ReaderControllerTest, ChapterCommandsCountFromAChapterStillLoadingOrFailed)
{
    // 下一章 tapped while the chapter in view is still loading (a reload after
    // the page area turned, say) or shows its error: the command counts from
    // that chapter instead of being dropped.
    FakeBook book(8);
    book.row.lastReadChapter = QStringLiteral("第4章");
    open(book);
    book.held = {104};
    ReaderCommandBus::instance().sendReload(-1);
    ASSERT_TRUE(at(Base));
    ASSERT_EQ(at(Base)->kind, ReaderPageEntry::Loading);
    book.held.clear();
    ReaderCommandBus::instance().sendNextChapter();
    ASSERT_TRUE(spinUntil([&] { return at(Base) && at(Base)->chapterIndex == 5 && at(Base)->kind == ReaderPageEntry::Text; }));
    emit book.gate.opened(); // the dropped reload finishes and places nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(at(Base)->chapterIndex, 5);

    book.failing = {106};
    ReaderCommandBus::instance().sendNextChapter();
    ASSERT_TRUE(spinUntil([&] { return at(Base) && at(Base)->kind == ReaderPageEntry::Error; }));
    EXPECT_EQ(at(Base)->chapterIndex, 6);
    ReaderCommandBus::instance().sendNextChapter();
    ASSERT_TRUE(spinUntil([&] { return at(Base) && at(Base)->chapterIndex == 7 && at(Base)->kind == ReaderPageEntry::Text; }));
    ReaderCommandBus::instance().sendPreviousChapter();
    ASSERT_TRUE(spinUntil([&] { return at(Base) && at(Base)->chapterIndex == 6 && at(Base)->kind == ReaderPageEntry::Error; }));
    ReaderCommandBus::instance().sendPreviousChapter();
    ASSERT_TRUE(spinUntil([&] { return at(Base) && at(Base)->chapterIndex == 5 && at(Base)->kind == ReaderPageEntry::Text; }));
}

TEST_F(ReaderControllerTest, AChapterCommandBeforeTheViewStartsOpensTheChapterItLeadsTo)
{
    // The window turned: the new view waits a moment before it starts while
    // the old page still shows 第4章, and the user taps 下一章 twice and
    // 上一章 once in that moment: the view opens 第5章 at its first page.
    FakeBook book(8);
    book.row.lastReadChapter = QStringLiteral("第4章");
    book.row.lastReadPage = 3;
    open(book, std::nullopt, false);
    ReaderCommandBus::instance().sendNextChapter();
    ReaderCommandBus::instance().sendNextChapter();
    ReaderCommandBus::instance().sendPreviousChapter();
    ASSERT_TRUE(spinUntil([&] { return at(Base) && at(Base)->kind == ReaderPageEntry::Text; }));
    EXPECT_EQ(at(Base)->chapterIndex, 5);
    EXPECT_EQ(at(Base)->pageNumber, 1);
    ASSERT_FALSE(book.textCalls.isEmpty());
    EXPECT_EQ(book.textCalls.first().first, 105) << "the chapter asked for is the first one fetched";

    // Past the last chapter: the last one.
    FakeBook last(3);
    last.row.lastReadChapter = QStringLiteral("第2章");
    open(last, std::nullopt, false);
    ReaderCommandBus::instance().sendNextChapter();
    ReaderCommandBus::instance().sendNextChapter();
    ASSERT_TRUE(spinUntil([&] { return at(Base) && at(Base)->kind == ReaderPageEntry::Text; }));
    EXPECT_EQ(at(Base)->chapterIndex, 2);
}

TEST_F(ReaderControllerTest, LayoutRunsOffTheLoopBehindTheLoadingEntryAndAClearDropsItsPages)
{
    for (const bool clearWhileLaying : {false, true}) {
        SCOPED_TRACE(clearWhileLaying ? "cleared during the layout" : "layout lands");
        FakeBook book(8);
        book.row.lastReadChapter = QStringLiteral("第5章");
        open(book);
        ASSERT_TRUE(spinUntil([&] { return at(Base - 1) && at(Base - 1)->kind == ReaderPageEntry::Text; }));

        // The layout thread is held: the text is there, the pages are not.
        test::PoolHold held(readerLayoutPool());
        const qint64 far = Base + 500;
        PendingLoad load;
        startLoad(load, 0, far);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        EXPECT_FALSE(load.done);
        ASSERT_TRUE(at(far));
        EXPECT_EQ(at(far)->kind, ReaderPageEntry::Loading);

        if (clearWhileLaying)
            ReaderPageCache::instance().clear();
        held.release();
        ASSERT_TRUE(spinUntil([&] { return load.done; }));
        if (clearWhileLaying) {
            EXPECT_EQ(load.placed, ReaderController::LoadStale);
            EXPECT_FALSE(at(far));
        } else {
            EXPECT_GT(load.placed, 0);
            ASSERT_TRUE(at(far));
            EXPECT_EQ(at(far)->kind, ReaderPageEntry::Text);
            EXPECT_EQ(at(far)->chapterIndex, 0);
        }
        view.reset();
    }
}

TEST_F(ReaderControllerTest, ALongChapterShowsItsFirstPagesWhileTheRestIsLaidOut)
{
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "single page" : "double page");
        defaultDisplayConfig().isSinglePage = single ? 1 : 0;
        FakeBook book(3);
        book.paragraphs[100] = 1000; // far more pages than the first layout job cuts
        book.row.lastReadChapter = QStringLiteral("第2章");
        open(book);
        const qint64 far = Base + 500;
        const int firstEntries = single ? 8 : 4;

        // The first job's pages are placed before the second job runs: the
        // thread is held behind the first.
        test::PoolHold first(readerLayoutPool());
        PendingLoad load;
        startLoad(load, 0, far);
        test::PoolHold rest(readerLayoutPool(), test::PoolHold::Behind);
        first.release();
        ASSERT_TRUE(spinUntil([&] { return load.done; }));
        EXPECT_EQ(load.placed, 8);
        ASSERT_TRUE(at(far));
        EXPECT_EQ(at(far)->kind, ReaderPageEntry::Text);
        EXPECT_EQ(*at(far)->pageCount, firstEntries);
        EXPECT_TRUE(at(far)->moreToCome);
        EXPECT_FALSE(at(far + firstEntries));

        // Its last placed page is not the chapter's last: the next chapter
        // does not load into the indices the rest will fill.
        const auto calls = book.textCalls.size();
        view->onReaderPageChanged(far + firstEntries - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(book.textCalls.size(), calls);
        EXPECT_FALSE(at(far + firstEntries));

        rest.release();
        ASSERT_TRUE(spinUntil([&] { return !at(far)->moreToCome; }));
        const int count = *at(far)->pageCount;
        EXPECT_GT(count, 2 * firstEntries);
        for (int i = 0; i < count; ++i) {
            const ReaderPageEntry *e = at(far + i);
            ASSERT_TRUE(e) << i;
            EXPECT_EQ(e->pageNumber, i + 1);
            EXPECT_EQ(*e->pageCount, count);
            EXPECT_FALSE(e->moreToCome);
        }
        EXPECT_FALSE(at(far + count) && at(far + count)->chapterIndex == 0);

        // Now whole, its last page loads the chapter after it.
        view->onReaderPageChanged(far + count - 1);
        ASSERT_TRUE(spinUntil([&] { return at(far + count) && at(far + count)->kind == ReaderPageEntry::Text; }));
        EXPECT_EQ(at(far + count)->chapterIndex, 1);
        view.reset();
    }
}

TEST_F(ReaderControllerTest, TheStoredChapterListIsReadOffTheLoopAndAStopMeanwhilePlacesNothing)
{
    for (const bool stopWhileReading : {false, true}) {
        SCOPED_TRACE(stopWhileReading ? "stopped during the read" : "read lands");
        FakeBook book(6);
        book.row.lastReadChapter = QStringLiteral("第2章");
        // The database thread is held: the list cannot be read yet.
        test::PoolHold held(NovelDatabase::workerPool());
        view = std::make_unique<ReaderController>(book.row.id, std::nullopt, book.services());
        view->setPageAreaSize(390, 800);
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            co_await view->startReader();
            done = true;
        };
        run();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        EXPECT_FALSE(done);
        EXPECT_TRUE(view->chapters().isEmpty());
        EXPECT_TRUE(book.textCalls.isEmpty());

        if (stopWhileReading)
            view->stop();
        held.release();
        ASSERT_TRUE(spinUntil([&] { return done; }));
        if (stopWhileReading) {
            EXPECT_TRUE(view->chapters().isEmpty());
            EXPECT_TRUE(book.textCalls.isEmpty());
            EXPECT_FALSE(at(Base));
            EXPECT_TRUE(book.progress.isEmpty());
        } else {
            EXPECT_EQ(view->chapters().size(), 6);
            ASSERT_TRUE(at(Base));
            EXPECT_EQ(at(Base)->chapterIndex, 2);
            EXPECT_EQ(view->currentChapterIndex(), 2);
        }
        view.reset();
    }
}

// A book with no stored chapter list (a new source, as after 换源): the view
// fetches the list and hands the fetch a callback that holds a guard of the
// view (a QPointer). Every guard is counted once. GCC 12 built the callback,
// a lambda written inside the co_await expression, twice over and destroyed
// both: the guards' shared count fell one short, was freed while the view
// still pointed at it, and deleting the view then wrote into freed memory
// from Qt's code, where AddressSanitizer does not look: glibc found its heap
// broken later ("malloc_consolidate(): unaligned fastbin chunk detected",
// the long session journey's crash after the reader's 换源).
TEST_F(ReaderControllerTest, AViewThatFetchesItsChapterListGivesBackEveryGuardOnce)
{
    FakeBook book(4);
    book.row.lastReadChapter = QStringLiteral("第1章");
    book.fetched = book.chapters;
    book.chapters.clear(); // nothing stored: the list is fetched
    QStringList cancelled;
    // Shaped as the application's service: the callback is kept with the
    // fetch's options while a coroutine of its own does the fetching.
    std::function<void(const QString &)> kept;
    auto fetching = [&]() -> QCoro::Task<QList<BookChapterBean>> {
        kept(QStringLiteral("task-1"));
        co_await qCoro(&book.gate, &Gate::opened);
        co_return book.fetched;
    };
    view = std::make_unique<ReaderController>(book.row.id, std::nullopt, [&] {
        ReaderServices s = book.services();
        s.fetchChapters = [&](qint64, std::function<void(const QString &)> onTaskId) {
            kept = std::move(onTaskId);
            return fetching();
        };
        s.cancelFetch = [&](const QString &id) { cancelled << id; };
        return s;
    }());
    view->setPageAreaSize(390, 800);
    view->start();
    QPointer<ReaderController> watch(view.get());
    ASSERT_TRUE(spinUntil([&] { return view->statusText().contains(QStringLiteral("正在获取网络数据")); }));
    emit book.gate.opened(); // the fetch answers
    ASSERT_TRUE(spinUntil([&] { return !book.progress.isEmpty(); }));
    EXPECT_EQ(view->chapters().size(), 4);
    // Every coroutine of the view and the fetch ends (the layouts too) and
    // lets go of its guard.
    for (int turn = 0; turn < 50; ++turn) {
        readerLayoutPool().waitForDone();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(watch.isNull());
    // The guards of the view that are alive: the view's own hold on their
    // shared count, `watch` and the callback the fetch keeps. The count says
    // how many it knows of (read through one more guard, given back at once).
    QtSharedPointer::ExternalRefCountData *count = QtSharedPointer::ExternalRefCountData::getAndRef(view.get());
    const int counted = count->weakref.loadRelaxed() - 1;
    count->weakref.deref();
    if (counted != 3) {
        ADD_FAILURE() << "the view's guards count " << counted << " holders, not 3: one was given back twice";
        // The count would be freed while the view still points at it, and
        // deleting the view would write into freed memory: both are kept.
        view->stop();
        (void)view.release();
        new std::function<void(const QString &)>(std::move(kept));
        return;
    }
    // The fetch's callback reached the view: its task is cancelled as the view stops.
    view->stop();
    EXPECT_EQ(cancelled, QStringList{QStringLiteral("task-1")});
    kept = nullptr; // the fetch's options go
    view.reset();
    EXPECT_TRUE(watch.isNull()) << "a guard of the view outlived it unaware";
}

TEST(ReaderPageCacheTest, EvictsTheOlderHalfOnceMoreThanTwentyBatchesAreListed)
{
    auto &cache = ReaderPageCache::instance();
    cache.clear();
    const quint64 generation = cache.generation();
    for (int batch = 0; batch < 21; ++batch) {
        QList<qint64> indices{batch * 10, batch * 10 + 1};
        for (qint64 i : indices)
            cache.put(i, ReaderPageEntry{});
        cache.addBatch(indices);
        if (batch < 20)
            EXPECT_EQ(cache.size(), 2 * (batch + 1));
    }
    // the 21st batch drops the first 11 with their pages
    EXPECT_EQ(cache.batchCount(), 10);
    for (int batch = 0; batch < 21; ++batch)
        EXPECT_EQ(cache.contains(batch * 10), batch >= 11) << batch;
    cache.clear();
    EXPECT_GT(cache.generation(), generation);
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(cache.batchCount(), 0);
}

TEST(ReaderPageCacheTest, AReadingOfAThousandChaptersKeepsThePagesOfTwentyLoadsAtMost)
{
    auto &cache = ReaderPageCache::instance();
    cache.clear();
    constexpr int PagesPerLoad = 30;
    int most = 0;
    for (int load = 0; load < 1000; ++load) {
        QList<qint64> indices;
        for (int page = 0; page < PagesPerLoad; ++page) {
            const qint64 index = ReaderPageCache::BaseIndex + qint64(load) * PagesPerLoad + page;
            cache.put(index, ReaderPageEntry{});
            indices << index;
        }
        cache.addBatch(indices);
        most = std::max(most, cache.size());
        ASSERT_LE(cache.batchCount(), ReaderPageCache::MaxBatches) << load;
    }
    EXPECT_LE(most, ReaderPageCache::MaxBatches * PagesPerLoad);
    // the newest load's pages are there, the first ones long gone
    EXPECT_TRUE(cache.contains(ReaderPageCache::BaseIndex + 999 * PagesPerLoad));
    EXPECT_FALSE(cache.contains(ReaderPageCache::BaseIndex));
    cache.clear();
}

#include "ReaderControllerTest.moc"
