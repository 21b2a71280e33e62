// The change-source sheet's state against fake probes and a fake search, and
// once against yuedu.db: probes at most four at a time, each ending in a
// latest chapter or "[X]目录解析异常"; coalesced redraws; search hits; the
// choice of a row; nothing started once the sheet has closed.

#include "NovelTestKit.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "novels/database/NovelDatabase.h"
#include "novels/reader/ChangeSourceController.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"

#include <QCoroSignal>
#include <QQuickItem>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;
using yj::test::spinUntil;

namespace {

class Holder : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Links of book 7 on sources 1..n; probes wait for the holder, then answer
// as `answers` says for their source (default: two chapters).
struct FakeSheet {
    // Chapters is the good answer. The other three are the ways a probe can go wrong: an empty
    // list, a chapter whose name was never set, and an exception.
    enum Answer { Chapters, Empty, Unnamed, Fails };
    QList<BookSourceLink> stored;
    QHash<qint64, Answer> answers;
    Holder holder;
    // Read by each probe as it starts. Clearing it does not free the probes already waiting, which
    // need holder.opened() as well.
    bool hold = true;
    // running counts the probes between their start and their release; maxRunning keeps its
    // highest value, which shows the limit even when the test looks later.
    int running = 0, maxRunning = 0;
    // Source ids in the order the calls came. A cancelled source is noted here and takes effect
    // when its probe resumes; cancelling does not wake the probe.
    QList<qint64> probed, cancelled;
    // The ids passed to cancelProbe, not the ids handed out by the probes.
    QStringList taskIds;
    int stops = 0;
    QList<std::pair<qint64, qint64>> chosen;
    Holder searchEnd;
    // Set by the latest search, so a test can deliver hits by hand. A second search replaces it.
    HitHandler onHit;

    // Makes links whose id and source id differ, so that a mix-up shows: FakeSheet(2) gives links
    // 101 and 102 on sources 1 and 2, with the first in use.
    explicit FakeSheet(int links)
    {
        for (int i = 1; i <= links; ++i) {
            BookSourceLink l;
            l.id = 100 + i;
            l.bookid = 7;
            l.sourceid = i;
            l.used = i == 1 ? 1 : 0;
            l.source.bookSourceName = QStringLiteral("书源%1").arg(i);
            stored.append(l);
        }
    }

    // The lambdas keep a pointer to this object, so it must outlive the controller; the tests
    // declare it first. Probe and search are coroutines that reach `this` through their closure,
    // so the std::function holding them must also live until they end.
    ChangeSourceServices services()
    {
        ChangeSourceServices s;
        // Reads `stored` at every call, so a test that edits the list sees the change at the next
        // load.
        s.loadLinks = [this](qint64) { return stored; };
        s.probe = [this](qint64, qint64 sourceId, std::function<void(const QString &)> onTaskId)
            -> QCoro::Task<QList<BookChapterBean>> {
            probed.append(sourceId);
            // The id is reported before the wait, so a probe that is still held can already be
            // cancelled.
            onTaskId(QStringLiteral("probe-%1").arg(sourceId));
            maxRunning = std::max(maxRunning, ++running);
            if (hold)
                co_await qCoro(&holder, &Holder::opened);
            // Counted down before the outcome is decided, so that a probe which throws also counts
            // as ended.
            --running;
            // Looked up after the wait, which is where a cancel made in the meantime is noticed.
            if (cancelled.contains(sourceId))
                throw NovelError(QStringLiteral("任务已取消"));
            QList<BookChapterBean> list;
            switch (answers.value(sourceId, Chapters)) {
            case Fails: throw NovelError(QStringLiteral("目录请求失败"));
            case Empty: co_return list;
            case Unnamed: list.append(BookChapterBean{}); co_return list;
            case Chapters: break;
            }
            // The last chapter carries ten times the source id, so source 5 gives "第50章 最新" and a
            // result written to the wrong row would show.
            BookChapterBean a, b;
            a.name = QStringLiteral("第1章");
            b.name = QStringLiteral("第%1章 最新").arg(sourceId * 10);
            co_return QList<BookChapterBean>{a, b};
        };
        // Takes the source id back out of the task id: "probe-3" split at the dash gives 3.
        s.cancelProbe = [this](const QString &id) {
            taskIds.append(id);
            cancelled.append(id.section(QLatin1Char('-'), 1).toLongLong());
        };
        s.loadBook = [](qint64) {
            BookInfoBean b;
            b.id = 7;
            b.name = QStringLiteral("山中夜行");
            b.author = QStringLiteral("佚名");
            return std::optional<BookInfoBean>(b);
        };
        // Stores the handler before it suspends, so hits can be sent as soon as the search has
        // been started. It ends when searchEnd is emitted, not when it is stopped.
        s.search = [this](QString, OptText, HitHandler hit) -> QCoro::Task<int> {
            onHit = std::move(hit);
            co_await qCoro(&searchEnd, &Holder::opened);
            co_return 0;
        };
        // Counts the call and leaves the search suspended, which lets a stopped search and its
        // successor be pending together.
        s.stopSearch = [this] { ++stops; };
        s.setCurrentSource = [this](qint64 bookId, qint64 sourceId) { chosen.append({bookId, sourceId}); };
        return s;
    }
};

// The text a row shows for its latest chapter: the waiting text, a chapter name or the failure
// text.
QString latestOf(const ChangeSourceController &sheet, int row)
{
    return sheet.data(sheet.index(row), ChangeSourceController::LatestChapterRole).toString();
}

} // namespace

TEST(ChangeSourceControllerTest, ProbesAtMostFourAtOnceAndFillEveryRow)
{
    test::ScopedClockScale fast(0.01);
    FakeSheet fake(6);
    // Sources 2, 3 and 4 sit in rows 1 to 3; the other sources keep the default of two chapters.
    fake.answers = {{2, FakeSheet::Empty}, {3, FakeSheet::Unnamed}, {4, FakeSheet::Fails}};
    auto sheet = std::make_unique<ChangeSourceController>(7, fake.services());
    sheet->open();
    // Every row at once, waiting for its chapter.
    ASSERT_EQ(sheet->rowCount(), 6);
    EXPECT_EQ(latestOf(*sheet, 0), QStringLiteral("正在获取目录..."));
    EXPECT_EQ(sheet->data(sheet->index(0), ChangeSourceController::NameRole).toString(), QStringLiteral("书源1"));
    EXPECT_TRUE(sheet->data(sheet->index(0), ChangeSourceController::UsedRole).toBool());
    ASSERT_TRUE(spinUntil([&] { return fake.probed.size() == 4; }));
    // A count of four could be a passing value on the way to five, so pending events get a chance
    // to start another probe before the second check.
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.probed.size(), 4); // the fifth waits for a slot

    // Must come before the emit. Probes 5 and 6 start once slots are free, and with hold still set
    // they would wait for a signal that has already gone by.
    fake.hold = false;
    emit fake.holder.opened();
    // Both conditions are needed: running can be 0 between two batches, and the sixth probe is in
    // the list before it has ended.
    ASSERT_TRUE(spinUntil([&] { return fake.probed.size() == 6 && fake.running == 0; }));
    EXPECT_EQ(fake.maxRunning, 4);
    EXPECT_EQ(fake.probed, (QList<qint64>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(sheet->taskIds().size(), 6);
    // The rows fill in at the next redraw; each failure kind reads the same.
    ASSERT_TRUE(spinUntil([&] { return latestOf(*sheet, 5) != QStringLiteral("正在获取目录..."); }));
    // Row by row: source 1 gives chapter 10, sources 2 to 4 the one failure text, sources 5 and 6
    // chapters 50 and 60.
    const QStringList expected = {QStringLiteral("第10章 最新"), ChangeSourceController::ProbeFailedText,
                                  ChangeSourceController::ProbeFailedText, ChangeSourceController::ProbeFailedText,
                                  QStringLiteral("第50章 最新"), QStringLiteral("第60章 最新")};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(latestOf(*sheet, row), expected[row]) << row;
    // Six probes ending together redraw far fewer than six times.
    EXPECT_LE(sheet->redraws(), 4);

    // Closing stops the search token and cancels every probe's task.
    sheet.reset();
    EXPECT_EQ(fake.stops, 1);
    // Six, although all the probes have ended: the sheet keeps their ids and cancels them without
    // asking which are still running.
    EXPECT_EQ(fake.taskIds.size(), 6);
}

// hold stays true throughout, so four probes are still suspended when the sheet closes and two
// links are waiting for a slot.
TEST(ChangeSourceControllerTest, NothingStartsOnceTheSheetHasClosed)
{
    test::ScopedClockScale fast(0.01);
    FakeSheet fake(6);
    auto sheet = std::make_unique<ChangeSourceController>(7, fake.services());
    sheet->open();
    ASSERT_TRUE(spinUntil([&] { return fake.probed.size() == 4; }));
    // Taken while the sheet is open, as the mark against which any redraw after closing would
    // show.
    const int redraws = sheet->redraws();
    sheet->close();
    // Sources 5 and 6 are absent because their probes have not started and so have no task id to
    // cancel.
    EXPECT_EQ(fake.cancelled, (QList<qint64>{1, 2, 3, 4}));
    // The cancelled probes end; their slots let the waiting link through,
    // which then starts nothing.
    emit fake.holder.opened();
    ASSERT_TRUE(spinUntil([&] { return fake.running == 0; }));
    // Nothing signals that a probe was not started, so several rounds of events give a late one
    // time to appear in `probed`.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(fake.probed.size(), 4);
    EXPECT_EQ(sheet->redraws(), redraws);
    // Both calls must do nothing on a closed sheet: refresh would otherwise start probes and
    // toggleSearch would set the searching flag.
    sheet->refresh();
    sheet->toggleSearch();
    EXPECT_EQ(fake.probed.size(), 4);
    EXPECT_FALSE(sheet->searching());
}

TEST(ChangeSourceControllerTest, SearchHitsAddNewSourcesOnceAndASecondPressStops)
{
    test::ScopedClockScale fast(0.01);
    FakeSheet fake(2);
    // Set before open(), so the probes finish without an emit and leave their slots free.
    fake.hold = false;
    ChangeSourceController sheet(7, fake.services());
    sheet.open();
    ASSERT_TRUE(spinUntil([&] { return fake.probed.size() == 2; }));

    sheet.toggleSearch();
    EXPECT_TRUE(sheet.searching());
    ASSERT_TRUE(fake.onHit);
    BookInfoBean hit;
    hit.id = 7;
    hit.sourceId = 2; // listed already: ignored
    fake.onHit(hit);
    hit.sourceId = 9;
    // The source is optional and must be given a value before its name can be set through the
    // arrow.
    hit.source = BookSourceBean{};
    hit.source->bookSourceName = QStringLiteral("新书源");
    fake.onHit(hit);
    fake.onHit(hit); // the same new source again: ignored
    ASSERT_TRUE(spinUntil([&] { return sheet.rowCount() == 3; }));
    // The source found by the search is probed like a stored one, and its probe has started by the
    // time its row is counted.
    EXPECT_EQ(fake.probed, (QList<qint64>{1, 2, 9}));
    const BookSourceLink added = sheet.links().at(2);
    // No id, because the link came from a hit and not from the stored links; choose() has to
    // identify it in another way.
    EXPECT_FALSE(added.id.has_value());
    EXPECT_EQ(added.used, 0);
    EXPECT_EQ(sheet.data(sheet.index(2), ChangeSourceController::NameRole).toString(), QStringLiteral("新书源"));

    // The second press stops the search at once; the ended search later
    // does not touch the flag of a newer one.
    sheet.toggleSearch();
    EXPECT_FALSE(sheet.searching());
    EXPECT_EQ(fake.stops, 1);
    // Starts a second search while the first is still suspended, since the fake stop does not end
    // it.
    sheet.toggleSearch();
    EXPECT_TRUE(sheet.searching());
    emit fake.searchEnd.opened(); // both searches end
    ASSERT_TRUE(spinUntil([&] { return !sheet.searching(); }));

    // A link found by the search closes with its source id.
    EXPECT_EQ(sheet.choose(2), QStringLiteral("9"));
    EXPECT_EQ(fake.chosen.last(), (std::pair<qint64, qint64>{7, 9}));
}

// With one source, the probe from open() and the one from refresh() are for the same row and are
// both held until the test releases them.
TEST(ChangeSourceControllerTest, RefreshLeavesOlderProbesUpdatingOnlyTheirRows)
{
    test::ScopedClockScale fast(0.01);
    FakeSheet fake(1);
    ChangeSourceController sheet(7, fake.services());
    sheet.open();
    ASSERT_TRUE(spinUntil([&] { return fake.probed.size() == 1; }));
    // Changes the stored link, so what refresh() loads differs from what the older probe was
    // started with.
    fake.stored[0].source.bookSourceName = QStringLiteral("改名书源");
    sheet.refresh();
    // The second probe starts although the first has not ended: a refresh does not wait for the
    // probes before it.
    ASSERT_TRUE(spinUntil([&] { return fake.probed.size() == 2; }));
    EXPECT_EQ(sheet.rowCount(), 1);
    fake.hold = false;
    emit fake.holder.opened();
    ASSERT_TRUE(spinUntil([&] { return latestOf(sheet, 0) == QStringLiteral("第10章 最新"); }));
    // Two results for source 1 fill one row and add no second link.
    EXPECT_EQ(sheet.links().size(), 1);
}

TEST(ChangeSourceControllerTest, StoredLinksHideDisabledSourcesAndChoosingRewritesTheFlags)
{
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    auto &db = NovelDatabase::instance();
    QList<qint64> sources;
    for (int i = 0; i < 3; ++i) {
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral("INSERT INTO book_sources (bookSourceName, bookSourceUrl, enabled, searchUrl, ruleToc, "
                                 "ruleExplore, ruleSearch, ruleBookInfo, ruleContent) "
                                 "VALUES (?, ?, ?, '/s', '{}', '{}', '{}', '{}', '{}')"));
        q.addBindValue(QStringLiteral("书源%1").arg(i));
        q.addBindValue(QStringLiteral("http://127.0.0.1:9/%1").arg(i));
        q.addBindValue(i == 0 ? 0 : 1); // the first, the current one, is disabled
        EXPECT_TRUE(q.exec());
        sources.append(q.lastInsertId().toLongLong());
    }
    BookInfoBean hit;
    hit.name = QStringLiteral("山中夜行");
    hit.author = QStringLiteral("佚名");
    qint64 bookId = -1;
    // The name and author stay the same and the source changes, so the three hits become one book
    // with three links.
    for (qint64 s : sources) {
        hit.sourceId = s;
        hit.bookUrl = QStringLiteral("http://127.0.0.1:9/book/%1").arg(s);
        bookId = db.upsertSearchedBook(hit);
    }
    // Makes the disabled source current, so the link in use is the one the sheet must hide.
    db.setCurrentSource(bookId, sources[0]);

    FakeSheet fake(0);
    fake.hold = false;
    // The real services work on the database; the probe alone is replaced, which keeps the test
    // off the network.
    ChangeSourceServices services = ChangeSourceServices::standard();
    services.probe = fake.services().probe;
    ChangeSourceController sheet(bookId, services);
    sheet.open();
    ASSERT_EQ(sheet.rowCount(), 2);
    EXPECT_EQ(sheet.data(sheet.index(0), ChangeSourceController::NameRole).toString(), QStringLiteral("书源1"));
    // The used flag belongs to the hidden link and is not moved to the first visible row.
    EXPECT_FALSE(sheet.data(sheet.index(0), ChangeSourceController::UsedRole).toBool());

    // Choosing makes that link the only one in use; choosing it again still
    // writes and still gives a result.
    const QString result = sheet.choose(1);
    // A stored link answers with its own id, unlike a link found by the search, which answers with
    // its source id. Row 1 is sources[2], as sources[0] is not listed.
    EXPECT_EQ(result, QString::number(*sheet.links().at(1).id));
    // Reads the flags from the table and not from the sheet, so it proves that the write was made.
    auto used = [&] {
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral("SELECT sourceid FROM book_comb_source WHERE bookid = ? AND used = 1"));
        q.addBindValue(bookId);
        EXPECT_TRUE(q.exec());
        QList<qint64> ids;
        while (q.next())
            ids.append(q.value(0).toLongLong());
        return ids;
    };
    EXPECT_EQ(used(), QList<qint64>{sources[2]});
    // Clears the flags behind the sheet's back. If the second choose() skipped the write because
    // the row is already chosen, used() would come back empty.
    QSqlQuery clear(db.connection());
    EXPECT_TRUE(clear.exec(QStringLiteral("UPDATE book_comb_source SET used = 0")));
    EXPECT_EQ(sheet.choose(1), result);
    EXPECT_EQ(used(), QList<qint64>{sources[2]});
}

// The sheet as the user meets it, over a book with two links: a tap on a
// row whose write fails says why in a toast and leaves the sheet open; once
// the write goes through, a tap answers the dialog.
TEST(ChangeSourceControllerTest, ARowWhoseWriteFailsSaysWhyAndKeepsTheSheet)
{
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    auto &db = NovelDatabase::instance();
    BookInfoBean hit;
    hit.name = QStringLiteral("山中夜行");
    hit.author = QStringLiteral("佚名");
    qint64 bookId = -1;
    for (int i = 0; i < 2; ++i) {
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral("INSERT INTO book_sources (bookSourceName, bookSourceUrl, enabled, searchUrl, ruleToc, "
                                 "ruleExplore, ruleSearch, ruleBookInfo, ruleContent) "
                                 "VALUES (?, ?, 1, '/s', '{}', '{}', '{}', '{}', '{}')"));
        q.addBindValue(QStringLiteral("书源%1").arg(i));
        q.addBindValue(QStringLiteral("http://127.0.0.1:9/%1").arg(i));
        ASSERT_TRUE(q.exec());
        hit.sourceId = q.lastInsertId().toLongLong();
        hit.bookUrl = QStringLiteral("http://127.0.0.1:9/book/%1").arg(i); // a closed port: the probes fail
        bookId = db.upsertSearchedBook(hit);
    }
    // Makes every update of the link table fail with a known message. It is created after the
    // links are stored, so that it meets the tap and not the setup.
    QSqlQuery refuse(db.connection());
    ASSERT_TRUE(refuse.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON book_comb_source "
                                           "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    // The history is shared by the whole process, and toasts from earlier tests would upset the
    // count below.
    ToastService::instance().clearHistory();

    test::QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReadingSettingsPage.qml")), {}, {390, 844}));
    ASSERT_NE(harness.addOverlayRoutes(), nullptr);
    std::optional<QString> answer;
    // Declared after the harness and so destroyed before it, also when an ASSERT returns early.
    // Dialogs already answered are skipped, and the last round of events lets the answers arrive.
    struct CloseLeftDialogs { // before the window goes, whatever the outcome
        ~CloseLeftDialogs()
        {
            for (const auto &d : DialogService::instance().history())
                if (DialogService::instance().isOpen(d.id))
                    DialogService::instance().answer(d.id, QString());
            QCoreApplication::processEvents();
        }
    } closeLeftDialogs;
    // `answer` stays without a value until the dialog is answered, which is how the test tells an
    // open sheet from a closed one.
    auto open = [&]() -> QCoro::Task<void> {
        QCoro::Task<QString> dialog = DialogService::instance().open(
            QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ChangeSourceSheet.qml")), {{"bookId", double(bookId)}});
        answer = co_await std::move(dialog);
    };
    auto running = open();
    QQuickItem *rows = nullptr;
    // The list is looked up again in each round, because the sheet may not have been built yet.
    ASSERT_TRUE(spinUntil([&] {
        rows = harness.findAs<QQuickItem>(QStringLiteral("changeSourceList"));
        return rows && rows->isVisible() && rows->property("count").toInt() == 2;
    }));
    QTest::qWait(50); // one frame with the rows laid out
    // Maps the point at each tap, as mouseClick takes window positions and the list's own
    // coordinates start at its corner.
    auto tapSecondRow = [&] {
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, rows->mapToScene(QPointF(rows->width() / 2, 68 + 30)).toPoint());
    };
    tapSecondRow();
    ASSERT_TRUE(spinUntil([] { return !ToastService::instance().history().isEmpty(); }, 5000));
    const QStringList toasts = ToastService::instance().history();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("换源失败: ")) && toasts[0].contains(QStringLiteral("disk is full")))
        << toasts[0].toStdString();
    // Gives an answer that was sent by mistake time to arrive before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(harness.find(QStringLiteral("changeSourceSheet")));

    ASSERT_TRUE(refuse.exec(QStringLiteral("DROP TRIGGER refuse")));
    tapSecondRow();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    // The cleanup answers with an empty string, so text here means that the row gave the answer.
    EXPECT_FALSE(answer->isEmpty());
}

#include "ChangeSourceControllerTest.moc"
