// The book-source manager's state: ticks and select-all, the plain-text
// filter, bulk actions that end in an unfiltered reload, batch validation
// with its stop, the row menu's validation and copy, and deletes that keep
// data whole.

#include "NovelTestKit.h"
#include "ScopedClockScale.h"
#include "demo/DemoBookSite.h"
#include "novels/content/ChapterText.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/BookSourceImporter.h"
#include "novels/search/BookSearcher.h"
#include "novels/requests/RuleRequests.h"
#include "novels/requests/UrlTemplate.h"
#include "novels/sources/BookSourceImportState.h"
#include "novels/sources/BookSourceManagerState.h"
#include "novels/toc/TocFetcher.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/device/ClipboardChannel.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/Clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;
using yj::test::FakeResponse;

namespace {

// The manager's tests run against a real database and a fake site with three copies: one that
// works, one whose chapter lists fail and one whose search finds nothing. The helpers mostly read
// the database itself, so a test can tell what was stored from what the manager merely shows.
class SourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &channels = MessageChannelRegistry::instance();
        if (!channels.hasChannel("clipboard"))
            ClipboardChannel::registerWith(channels);
        ToastService::instance().clearHistory();
        site.install(QStringLiteral("/broken"));
        site.install(QStringLiteral("/empty"));
        site.install();
        // Set after the copies are installed, so that these answers take the place of the working
        // ones. A failing chapter list makes a validation throw, while an empty search result
        // makes it end with a plain "no".
        site.fake.route(QStringLiteral("/broken/toc/*"), FakeResponse::code(500, "down"));
        site.fake.route(QStringLiteral("/empty/s.php"), FakeResponse::html("<div class=\"list\"></div>"));
    }

    // Stores sources by (name, address) with the site's rules and, as most
    // sources have it, no "ruleExplore".
    void store(const QList<QPair<QString, QString>> &sources)
    {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        // The site's own source serves as the template; only name and address differ per stored
        // source, so all of them have working rules.
        auto rules = nlohmann::ordered_json::parse(site.singleSourceJson().toStdString());
        rules.erase("ruleExplore");
        for (const auto &[name, prefix] : sources) {
            nlohmann::ordered_json s = rules;
            s["bookSourceName"] = name.toStdString();
            // The prefix picks the copy of the site: an empty one is the working site, "/empty"
            // and "/broken" are the failing ones. Prefixes such as "/a" are not installed and only
            // give each source an address of its own, which it needs because an equal address
            // would overwrite the row.
            s["bookSourceUrl"] = site.base(prefix).toStdString();
            list.push_back(s);
        }
        auto &importer = BookSourceImporter::instance();
        // Goes through the real parser and save, so the rows look exactly like imported ones,
        // including how a missing rule is stored.
        importer.saveBookSources(importer.parseBookSourceJson(QString::fromStdString(list.dump())));
    }
    QList<qint64> ids()
    {
        QList<qint64> out;
        for (const BookSourceBean &s : NovelDatabase::instance().loadSources())
            out << *s.id;
        return out;
    }
    // Reads the flags back from the database in row order, so the first flag belongs to the first
    // source stored.
    QList<bool> enabledFlags()
    {
        QList<bool> out;
        for (const BookSourceBean &s : NovelDatabase::instance().loadSources())
            out << s.enabled;
        return out;
    }
    // Reads the names from the manager's model, that is, what the user sees after filters and
    // reloads, and not what is stored.
    QStringList listed(BookSourceManagerState &m)
    {
        QStringList out;
        for (int i = 0; i < m.sourceCount(); ++i)
            out << m.model()->at(i).bookSourceName;
        return out;
    }
    // Runs a query that yields one number. A failing statement is recorded as a test failure and
    // gives -1, which no count can equal.
    int count(const char *sql)
    {
        QSqlQuery query(NovelDatabase::instance().connection());
        EXPECT_TRUE(query.exec(QString::fromLatin1(sql)));
        return query.next() ? query.value(0).toInt() : -1;
    }

    yj::test::NovelFixture fixture;
    yj::test::FakeBookSite site;
};

} // namespace

TEST_F(SourceManagerTest, FirstLoadComesOneSecondAfterOpening)
{
    yj::test::ScopedClockScale fast(0.01);
    store({{q("甲"), QStringLiteral("/a")}});
    BookSourceManagerState manager;
    manager.start();
    // start() only schedules the load: the page shows its spinner over an empty list until the
    // delay has passed.
    EXPECT_TRUE(manager.loading());
    EXPECT_EQ(manager.sourceCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.loading(); }, 60000));
    EXPECT_EQ(manager.sourceCount(), 1);
    // The scaled clock makes the real wait short, so the length is checked by the delay that was
    // asked for.
    EXPECT_TRUE(Clock::requested().contains(BookSourceManagerState::FirstLoadDelayMs));
}

TEST_F(SourceManagerTest, SelectAllArithmetic)
{
    BookSourceManagerState manager;
    manager.reloadSources();
    // The text counts the ticked sources first and all listed ones second.
    EXPECT_EQ(manager.selectAllText(), q("全选 (0/0)"));
    EXPECT_FALSE(manager.allSelected()) << "no sources: the box stays unticked";
    manager.setAllSelected(true);
    EXPECT_FALSE(manager.allSelected());

    store({{q("甲"), QStringLiteral("/a")}, {q("乙"), QStringLiteral("/b")}, {q("丙"), QStringLiteral("/c")}});
    manager.reloadSources();
    manager.setSelected(0, true);
    manager.setSelected(0, true); // no second count
    manager.setSelected(1, true);
    EXPECT_FALSE(manager.allSelected());
    manager.setSelected(2, true);
    EXPECT_TRUE(manager.allSelected());
    EXPECT_EQ(manager.selectAllText(), q("全选 (3/3)"));
    manager.setSelected(1, false);
    EXPECT_FALSE(manager.allSelected());
    EXPECT_EQ(manager.selectAllText(), q("全选 (2/3)"));
    // Rows 0 and 2 are ticked here, so inverting leaves row 1 alone.
    manager.invertSelection();
    EXPECT_EQ(manager.selectedCount(), 1);
    EXPECT_TRUE(manager.model()->isSelected(1));
    // Selecting by state replaces the ticks and does not add to them: no source is disabled, so
    // the tick on row 1 goes too and the count is 0 of 3.
    manager.runMoreAction(4); // 选择所有禁用, all enabled
    EXPECT_EQ(manager.selectAllText(), q("全选 (0/3)"));
    manager.runMoreAction(5); // 选择所有启用
    EXPECT_TRUE(manager.allSelected());
    manager.setAllSelected(false);
    EXPECT_EQ(manager.selectedCount(), 0);
}

// The filter is plain text: "%", "_" and "'" match themselves; blanks list
// everything; a filter with no match lists nothing.
TEST_F(SourceManagerTest, FilterMatchesLiterally)
{
    // The names are chosen so that a filter passed on as an SQL pattern would show. As a wildcard
    // "%" or "_" would match all five names, and a bare "'" would end a quoted text.
    store({{q("100%好书"), QStringLiteral("/a")},
           {q("a_b"), QStringLiteral("/b")},
           {q("axb"), QStringLiteral("/c")},
           {q("小说's"), QStringLiteral("/d")},
           {q("小说乙"), QStringLiteral("/e")}});
    BookSourceManagerState manager;
    const QList<QPair<QString, QStringList>> cases = {
        {QStringLiteral("%"), {q("100%好书")}},
        {QStringLiteral("_"), {q("a_b")}},
        {QStringLiteral("'"), {q("小说's")}},
        {q("小说"), {q("小说's"), q("小说乙")}},
        {QStringLiteral("   "), {q("100%好书"), q("a_b"), q("axb"), q("小说's"), q("小说乙")}},
        {q("没有"), {}},
    };
    for (const auto &[filter, want] : cases) {
        SCOPED_TRACE(filter.toStdString());
        manager.setFilterText(filter);
        manager.submitFilter();
        EXPECT_EQ(listed(manager), want);
    }
    // The last case left the list empty, so the five rows show that clearing reloads by itself
    // without another submit.
    manager.clearFilter();
    EXPECT_EQ(manager.filterText(), QString());
    EXPECT_EQ(manager.sourceCount(), 5);
}

// Bulk actions with nothing ticked do nothing; each action ends in a full
// list without ticks whatever the filter field holds; the switch stores at once.
TEST_F(SourceManagerTest, BulkActionsEndInAnUnfilteredReload)
{
    store({{q("甲"), QStringLiteral("/a")}, {q("乙"), QStringLiteral("/b")}, {q("丙"), QStringLiteral("/c")}});
    BookSourceManagerState manager;
    manager.reloadSources();
    // Both calls come with rows loaded but none ticked. They must not fall back to all rows, which
    // the unchanged flags of the three sources prove.
    manager.enableSelected(false);
    manager.deleteSelected();
    EXPECT_EQ(enabledFlags(), (QList<bool>{true, true, true}));

    manager.setFilterText(q("甲"));
    manager.submitFilter();
    ASSERT_EQ(manager.sourceCount(), 1);
    // Row 0 of the filtered list. The action has to go by the source behind the row, as rows are
    // numbered anew with each filter.
    manager.setSelected(0, true);
    manager.runMoreAction(1); // 禁用所选
    EXPECT_EQ(enabledFlags(), (QList<bool>{false, true, true}));
    // The field still holds 甲, which alone would give one row; three rows show that the reload
    // after an action ignores it.
    EXPECT_EQ(manager.sourceCount(), 3);
    EXPECT_EQ(manager.selectedCount(), 0);

    // The row switch needs no tick. It changes both the model and the stored row without a reload.
    manager.setSourceEnabled(2, false);
    EXPECT_FALSE(manager.model()->at(2).enabled);
    EXPECT_EQ(enabledFlags(), (QList<bool>{false, true, false}));

    // The action before cleared the ticks, so the rows are ticked afresh for each action.
    manager.setSelected(0, true);
    manager.setSelected(1, true);
    manager.runMoreAction(0); // 启用所选
    EXPECT_EQ(enabledFlags(), (QList<bool>{true, true, false}));
    manager.setSelected(1, true);
    manager.runMoreAction(3); // 删除所选
    EXPECT_EQ(listed(manager), (QStringList{q("甲"), q("丙")}));
    EXPECT_EQ(manager.selectedCount(), 0);
}

// Three sources: one passes, one finds nothing (disabled), one throws in its
// chapter list (logged, left as it was); then a batch stopped during its
// first source ends after it.
TEST_F(SourceManagerTest, BatchValidationAndItsStop)
{
    store({{q("好"), QString()}, {q("空"), QStringLiteral("/empty")}, {q("坏"), QStringLiteral("/broken")}});
    // The capture has to exist before the validation starts, because the exception of the third
    // source is visible only in the log.
    yj::test::NovelLogCapture log;
    BookSourceManagerState manager;
    manager.reloadSources();
    QStringList statuses;
    // The signal also reports changes other than the status, so a status is recorded only when it
    // differs from the last one. That leaves the sequence of texts without repeats.
    QObject::connect(&manager, &BookSourceManagerState::changed, [&] {
        if (statuses.isEmpty() || statuses.last() != manager.validationStatus())
            statuses << manager.validationStatus();
    });
    manager.setAllSelected(true);
    QSignalSpy finished(&manager, &BookSourceManagerState::validationFinished);
    manager.runMoreAction(2);
    EXPECT_TRUE(manager.validating());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("loading"), QStringLiteral("[1/3]"), QStringLiteral("[2/3]"),
                                     QStringLiteral("[3/3]")}));
    EXPECT_FALSE(manager.validating());
    EXPECT_EQ(ToastService::instance().history(), QStringList{q("校验完成")});
    // Only the source whose search finds nothing is disabled. The one that throws stays enabled,
    // since an error does not prove that the source is dead.
    EXPECT_EQ(enabledFlags(), (QList<bool>{true, false, true}));
    EXPECT_TRUE(log.contains(q("书源校验异常")));
    EXPECT_EQ(manager.selectedCount(), 0);

    // Stop while the first source is validated: it finishes, the rest keep
    // their flags.
    NovelDatabase::instance().setSourcesEnabled(ids(), true);
    manager.reloadSources();
    // Rows: 好, 空, 坏; tick 空 and 坏.
    manager.setSelected(1, true);
    manager.setSelected(2, true);
    statuses.clear();
    // The stop comes before the event loop runs again, so the first validation is still under way.
    // It is not broken off: the batch counts to 1 of 2, then ends without starting the second.
    manager.validateSelected();
    manager.stopValidation();
    EXPECT_EQ(manager.validationStatus(), q("停止中..."));
    // The spy already holds the signal of the first batch, but wait() returns only for a new one,
    // so it can be used again.
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(statuses.contains(QStringLiteral("[1/2]")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("[2/2]")));
    EXPECT_EQ(enabledFlags(), (QList<bool>{true, false, true})) << "空 was validated and disabled, 坏 untouched";
    EXPECT_EQ(ToastService::instance().history().last(), q("校验完成"));
}

// The row menu: validation toasts by outcome (an error shows nothing), the
// copy puts the compact export in column order; a vanished row copies "null".
TEST_F(SourceManagerTest, RowMenuValidatesAndCopies)
{
    store({{q("好"), QString()}, {q("空"), QStringLiteral("/empty")}, {q("坏"), QStringLiteral("/broken")}});
    // The absent rule is stored as the text "null"; 空 stands for a row stored
    // before that, with SQL NULL.
    EXPECT_EQ(count("SELECT COUNT(*) FROM book_sources WHERE ruleExplore = 'null'"), 3);
    NovelDatabase::instance().connection().exec(q("UPDATE book_sources SET ruleExplore = NULL WHERE bookSourceName = '空'"));
    BookSourceManagerState manager;
    manager.reloadSources();
    for (int row = 0; row < 3; ++row) {
        ToastService::instance().clearHistory();
        // A different height per row shows that the menu opens where it was asked to and does not
        // keep an old position.
        manager.showSourceMenu(10, 20 + row, row);
        EXPECT_TRUE(manager.menuOpen());
        EXPECT_EQ(manager.menuPosition(), QPointF(10, 20 + row));
        manager.chooseMenuItem(0);
        EXPECT_FALSE(manager.menuOpen());
        const QStringList want = row == 0 ? QStringList{q("校验成功")} : row == 1 ? QStringList{q("可能失效了")} : QStringList{};
        // An error shows no toast, so there is nothing to wait for in the third row. The
        // validation is run once more and awaited directly, which gives a definite end after which
        // the history must still be empty.
        if (!want.isEmpty())
            EXPECT_TRUE(QTest::qWaitFor([&] { return !ToastService::instance().history().isEmpty(); }, 60000));
        else
            yj::test::await(manager.validateOneSource(*manager.model()->at(row).id));
        EXPECT_EQ(ToastService::instance().history(), want) << row;
    }
    // Unlike the batch, the menu's validation leaves 空 enabled although its search found nothing.
    EXPECT_EQ(enabledFlags(), (QList<bool>{true, true, true})) << "a single validation stores nothing";

    ToastService::instance().clearHistory();
    manager.showSourceMenu(0, 0, 0);
    manager.chooseMenuItem(1);
    // The copy runs asynchronously, and its toast is the sign that the clipboard holds the new
    // text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ToastService::instance().history().isEmpty(); }, 60000));
    EXPECT_EQ(ToastService::instance().history(), QStringList{q("已复制")});
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(q(R"({"bookSourceName":"好","bookSourceGroup":"演示","bookSourceUrl":")")))
        << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral(R"("customOrder":0,"enabled":true,"enabledExplore":false,)")));
    EXPECT_TRUE(copied.contains(QStringLiteral(R"("ruleSearch":{)")));
    // The rule is stored as the text "null" but must be exported as a JSON null without quotes.
    // The second copy below expects the same from a row holding SQL NULL.
    EXPECT_TRUE(copied.contains(QStringLiteral(R"("ruleExplore":null,)")));
    // The row id belongs to this database only, so it stays out of the export; a later import
    // finds the row by its address.
    EXPECT_FALSE(copied.contains(QStringLiteral("_id")));
    EXPECT_FALSE(copied.contains(QLatin1Char('\n')));
    ToastService::instance().clearHistory();
    manager.showSourceMenu(0, 0, 1);
    manager.chooseMenuItem(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ToastService::instance().history().isEmpty(); }, 60000));
    EXPECT_EQ(ToastService::instance().history(), QStringList{q("已复制")}) << "a row holding NULL copies too";
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral(R"("ruleExplore":null,)")));

    // No row has this id. The clipboard held the export of 空 before, so reading "null" also shows
    // that the old text was replaced.
    yj::test::await(manager.copySourceToClipboard(99999));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("null"));
}

// A copied source pasted on the import page updates its own row.
TEST_F(SourceManagerTest, AnExportReimportsOntoTheSameRow)
{
    store({{q("好"), QString()}, {q("二"), QStringLiteral("/b")}});
    const QList<qint64> before = ids();
    BookSourceManagerState manager;
    manager.reloadSources();
    manager.setSourceEnabled(0, false);
    yj::test::await(manager.copySourceToClipboard(before[0]));
    // The export was taken while the source was disabled. Enabling it again makes the stored flag
    // differ from the exported one, so a disabled source at the end can only come from the import.
    NovelDatabase::instance().setSourceEnabled(before[0], true);

    BookSourceImportState page;
    page.importClipboardAction();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.busy(); }, 60000));
    EXPECT_TRUE(page.importLog().contains(q("更新数据库结束:更新数量1"))) << page.importLog().toStdString();
    // Equal ids in equal order mean the row was updated in place, neither added a second time nor
    // deleted and inserted anew.
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(enabledFlags(), (QList<bool>{false, true})) << "the exported flag came back";
    // The rules survived the round trip: the source still searches.
    EXPECT_NO_THROW(searchRulesOf(*NovelDatabase::instance().loadSourceById(before[0])));
}

// A delete whose second statement fails leaves every table as it was.
TEST_F(SourceManagerTest, AFailingDeleteLeavesEveryTableIntact)
{
    store({{q("甲"), QStringLiteral("/a")}, {q("乙"), QStringLiteral("/b")}});
    QSqlQuery setup(NovelDatabase::instance().connection());
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO book (name, author, inbookShelf) VALUES ('书', '某', 1)")));
    // Links the book to both sources, and the fixed book id 1 relies on the book being the first
    // row of a fresh table. Both links are marked as used, so a delete that changed the marks
    // before failing would show in the count below.
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO book_comb_source (bookid, sourceid, bookurl, used) "
                                          "SELECT 1, _id, 'http://x/' || _id, 1 FROM book_sources")));
    // Lets the delete begin and then fail at the links. Unless all its statements share one
    // transaction, the sources would already be gone by then.
    ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON book_comb_source "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    BookSourceManagerState manager;
    manager.reloadSources();
    manager.setAllSelected(true);
    manager.deleteSelected();
    EXPECT_EQ(count("SELECT COUNT(*) FROM book_sources"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM book_comb_source"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM book_comb_source WHERE used = 1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM book"), 1);
    ASSERT_EQ(ToastService::instance().history().size(), 1);
    EXPECT_TRUE(ToastService::instance().history().first().startsWith(q("删除失败: ")));
    // The list is reloaded and the ticks are cleared after a failure too, so the page shows what
    // is still stored.
    EXPECT_EQ(manager.sourceCount(), 2);
    EXPECT_EQ(manager.selectedCount(), 0);
}

// A shelved book whose current source is deleted stays on the shelf, gets
// another current source, and its chapters can still be listed and read.
TEST_F(SourceManagerTest, DeletingTheCurrentSourceKeepsTheShelvedBookReadable)
{
    auto &importer = BookSourceImporter::instance();
    importer.saveBookSources(importer.parseBookSourceJson(QString::fromUtf8(site.sourcesJson())));
    NovelDatabase &db = NovelDatabase::instance();
    qint64 bookId = -1;
    // Searches the same key with each source, one after the other. The results have the same book,
    // so they end up as one row with a link per source, and it does not matter which callback sets
    // the id last.
    for (const BookSourceBean &s : db.loadEnabledSources()) {
        std::optional<BookSearchUrlBean> request = buildSourceRequest(s);
        ASSERT_TRUE(request);
        UrlTemplateFiller filler;
        filler.variables.insert(QStringLiteral("page"), qint64(1));
        filler.variables.insert(QStringLiteral("key"), q("凡人"));
        // The address and the body are both templates. A source that searches by POST has its key
        // in the body, so filling only the address would send the placeholder.
        request->url = fillUrlTemplate(filler, request->url);
        if (request->body)
            request->body = fillUrlTemplate(filler, request->body);
        yj::test::await(searchBooksWithSource(BookSearcher::instance(), *request,
                                              [&](const BookInfoBean &b) { bookId = b.id; }, {}));
    }
    ASSERT_GT(bookId, 0);
    db.addBookToShelf(bookId);
    const qint64 first = *db.loadEnabledSources().first().id;
    db.setCurrentSource(bookId, first);
    // Three links make sure that the delete below leaves the book two sources to fall back on.
    ASSERT_EQ(db.loadSourceLinks(bookId).size(), 3);

    BookSourceManagerState manager;
    manager.reloadSources();
    // The tick goes by row, so this makes sure that row 0 is the book's current source; otherwise
    // the test would delete another one and prove nothing.
    ASSERT_EQ(*manager.model()->at(0).id, first);
    manager.setSelected(0, true);
    manager.deleteSelected();
    EXPECT_EQ(manager.sourceCount(), 2);

    ASSERT_EQ(db.loadBookshelf(1).size(), 1);
    // With -1 no particular source is named, so the book comes with its current one. That has to
    // exist and differ from the deleted source.
    const BookInfoBean book = db.loadBookWithSource(bookId, -1);
    ASSERT_TRUE(book.source);
    EXPECT_NE(book.sourceId, first);
    const QList<BookChapterBean> chapters = yj::test::valueOf(TocFetcher::instance().fetchTableOfContents(bookId, -1));
    ASSERT_EQ(chapters.size(), 2);
    // Compares the text with what the site serves for the first chapter, so the new source is
    // proved by a real fetch and not only by its entry in the database.
    EXPECT_EQ(yj::test::valueOf(getChapterContent(chapters[0].id, chapters[1].id, false)),
              yj::demo::bookSiteChapterText(4, 1, 1));
}
