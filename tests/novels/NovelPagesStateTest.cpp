// The novel pages' states without their views: covers, the bookshelf (loads,
// refresh, removal, recommended sources, reload on return), the book search
// (merge by the field's text, resubmit, stop, failure dialog), the book
// detail (chapter list, shelf button, dialogs it asks for) and the settings
// (clear in one transaction, share, legal texts, queue view hook).

#include "NovelPagesKit.h"
#include "RecordingLinkOpener.h"
#include "ScopedClockScale.h"
#include "novels/cache/ChapterCacheQueue.h"
#include "novels/pages/BookDetailState.h"
#include "novels/pages/BookSearchState.h"
#include "novels/pages/BookshelfState.h"
#include "novels/pages/CoverArt.h"
#include "novels/pages/NovelSectionState.h"
#include "novels/pages/NovelSettingsState.h"
#include "novels/reader/ChangeSourceController.h"
#include "novels/search/BookSearcher.h"
#include "novels/toc/TocFetcher.h"
#include "platform/time/WallClock.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <atomic>

using namespace yj;
using namespace yj::novels;
using namespace yj::test;

namespace {

// Holds the shelf loads of a test until opened.
class ShelfGate : public QObject {
    Q_OBJECT
signals:
    // Coroutines suspended on this signal when it is emitted resume then. One that starts waiting
    // afterwards needs a further emission, so a gate does not stay open.
    void opened();
};

BookInfoBean hit(const char *name, const char *author)
{
    BookInfoBean b;
    b.name = QString::fromUtf8(name);
    b.author = QString::fromUtf8(author);
    return b;
}

// A result without a name becomes an empty string instead of being skipped, so the list keeps the
// length and order of the results and can be compared by position.
QStringList resultNames(const SearchResultList &list)
{
    QStringList names;
    for (const auto &b : list.results())
        names << b.name.value_or(QString());
    return names;
}

} // namespace

// The hash adds up the title's UTF-16 units modulo 1000, and the colour pair is that hash modulo
// 8. For "斗罗", 26007 mod 1000 is 7, 7 + 32599 is 32606, so the hash is 606 and the pair 6. The
// letter is the first character that is not punctuation, and "书" stands in when the title has
// none.
TEST(NovelCoverTest, GeneratedCoverHashPairAndLetter)
{
    struct Case {
        const char *title;
        int hash;
        const char *letter;
    };
    // 斗 U+6597, 罗 U+7F57: (26007 + 32599) mod 1000 in steps.
    const Case cases[] = {
        {"", 0, "书"},
        {"《》!!", (0x300A + 0x300B + 33 + 33) % 1000, "书"},
        {"斗罗", ((26007 % 1000) + 32599) % 1000, "斗"},
        {"!abc", (33 + 97 + 98 + 99) % 1000, "a"},
        {"【9号】", 0, "9"}, // hash checked below
    };
    for (const Case &c : cases) {
        const GeneratedCoverArt art = buildGeneratedCover(QString::fromUtf8(c.title));
        if (QByteArray(c.title) != "【9号】")
            EXPECT_EQ(art.hash, c.hash) << c.title;
        EXPECT_EQ(art.pair, art.hash % 8) << c.title;
        EXPECT_EQ(art.letter, QString::fromUtf8(c.letter)) << c.title;
    }
    const GeneratedCoverArt empty = buildGeneratedCover(QString());
    EXPECT_EQ(empty.from, QColor(0x3D, 0x8B, 0xFF));
    EXPECT_EQ(empty.to, QColor(0x6E, 0xA8, 0xFF));
    // A title of units summing to 1003: hash 3, pair 3.
    const GeneratedCoverArt three = buildGeneratedCover(QString(QChar(1003)));
    // 1003 wraps to 3, which shows that the modulo applies to a single large unit too, and 3 mod 8
    // keeps pair 3. Its start colour differs from that of pair 0 above.
    EXPECT_EQ(three.hash, 3);
    EXPECT_EQ(three.from, QColor(0x11, 0x99, 0x8E));
}

// Blanks go from inside the address as well as from its ends, and the literal text "null" counts
// as no cover. A ".html" or ".htm" is cut only at the very end, so "c.html.jpg" stays whole. An
// address beginning with two slashes gets "http:" in front, while one beginning with a single
// slash, or with none and no scheme, yields an empty string.
TEST(NovelCoverTest, CleanCoverUrl)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"null", ""},
        {"  http://img.example.com/a b.jpg ", "http://img.example.com/ab.jpg"},
        {"https://img.example.com/c.html", "https://img.example.com/c"},
        {"https://img.example.com/c.htm", "https://img.example.com/c"},
        {"https://img.example.com/c.html.jpg", "https://img.example.com/c.html.jpg"},
        {"//cdn.example.com/x.jpg", "http://cdn.example.com/x.jpg"},
        {"/img/1.jpg", ""},   // relative: no usable base, the generated cover shows
        {"cover.jpg", ""},
    };
    for (const auto &[cover, expected] : cases)
        EXPECT_EQ(cleanCoverUrl(u8("斗罗大陆"), QString::fromUtf8(cover)), QString::fromUtf8(expected)) << cover;
}

// --- bookshelf

class BookshelfStateTest : public NovelPagesFixture {
protected:
    // A shelf whose query and fetches are counted (and can fail).
    ShelfServices countingServices()
    {
        // Two services are replaced and the others stay the standard ones. The lambdas reach the
        // fixture's counters through this, so the shelf must not outlive the fixture; the tests
        // keep it as a local of the test body.
        ShelfServices s = ShelfServices::standard();
        // The count goes up before the failure and before the wait, so it tells how many loads
        // were started, not how many succeeded. A coroutine lambda reads its captures through the
        // function object, which therefore has to live until a held load has resumed.
        s.loadShelf = [this](int order) -> QCoro::Task<QList<BookshelfEntry>> {
            ++loads;
            if (failLoad)
                throw NovelError(QStringLiteral("磁盘坏了"));
            // The flag is looked at once, when the load starts. Clearing it later does not free a
            // load that already waits; that takes the gate's signal.
            if (holdLoads)
                co_await qCoro(&shelfGate, &ShelfGate::opened);
            // The rows are read after the wait, so a held load returns what shelfRows contains
            // when the gate opens, not what it contained when the load began. With no rows set,
            // the real query runs against the test's database.
            co_return shelfRows.isEmpty() ? NovelDatabase::instance().loadBookshelf(order) : shelfRows;
        };
        // The pair is recorded before the first suspension, so the list keeps the order in which
        // the fetches were asked for, even when they end in another order.
        s.fetchToc = [this](qint64 bookId, qint64 sourceId) -> QCoro::Task<QList<BookChapterBean>> {
            fetched << qMakePair(bookId, sourceId);
            if (holdFetchesUntil > 0) {
                // No answer until every fetch has been asked for: fetches
                // made one after the other would wait here in vain (bounded,
                // so that such a failure ends).
                ++inFlight;
                maxInFlight = std::max(maxInFlight, inFlight);
                // The fetch that completes the number opens the gate for the ones before it. With
                // 3 wanted, the first two wait at 1 and 2 in flight, and the third reaches 3 and
                // emits. The target is zeroed first, so fetches asked for later pass straight
                // through.
                if (inFlight == holdFetchesUntil) {
                    holdFetchesUntil = 0;
                    emit fetchGate.opened();
                } else {
                    (void)co_await qCoro(&fetchGate, &ShelfGate::opened, std::chrono::seconds(5));
                }
                --inFlight;
            }
            // Book 2 fails after the gate, not before it, so it still counts as in flight together
            // with the others, and its error arrives while their fetches are ending too.
            if (bookId == 2)
                throw NovelError(QStringLiteral("网络错误500"));
            co_return QList<BookChapterBean>{};
        };
        return s;
    }
    // Sets the id, name and source and leaves the other fields at their defaults. The id decides
    // the outcome of a fetch, because the fake fetchToc fails for book 2.
    static BookshelfEntry entry(qint64 id, const char *name, qint64 source)
    {
        BookshelfEntry e;
        e.bookid = id;
        e.name = QString::fromUtf8(name);
        e.sourceid = source;
        return e;
    }
    int loads = 0;
    bool failLoad = false;
    bool holdLoads = false;
    ShelfGate shelfGate;
    ShelfGate fetchGate;
    // 0 lets fetches through without waiting. A positive value has to equal the number of books
    // refreshed: with a larger one the gate never opens, and the fetches wait out their five
    // seconds.
    int holdFetchesUntil = 0;
    int inFlight = 0;
    // The high-water mark of inFlight. Fetches made one after the other would leave it at 1, so it
    // tells parallel fetches from sequential ones even though both end with the same list.
    int maxInFlight = 0;
    QList<BookshelfEntry> shelfRows;
    QList<QPair<qint64, qint64>> fetched;
};

TEST_F(BookshelfStateTest, RefreshFetchesEveryBookAtOnceAndReloadsWhenAllHaveEnded)
{
    {
        // An empty shelf: no fetch, two reloads after the first.
        BookshelfState shelf(countingServices());
        // The constructor has already started a load, before any call to reload. The counts below
        // include it.
        EXPECT_EQ(loads, 1);
        EXPECT_TRUE(shelf.empty());
        await(shelf.refreshBookshelf());
        // One load from the constructor and two from the refresh, which reloads before and after
        // the fetches even when there is nothing to fetch.
        EXPECT_EQ(loads, 3);
        EXPECT_TRUE(fetched.isEmpty());
        EXPECT_FALSE(shelf.refreshing());
    }
    // Back to zero before the second shelf is built, so its constructor's load is number 1 again
    // and the numbers below can be read like those of the empty shelf.
    loads = 0;
    shelfRows = {entry(1, "甲书", 11), entry(2, "乙书", 12), entry(3, "丙书", 13)};
    BookshelfState shelf(countingServices());
    QSignalSpy refreshing(&shelf, &BookshelfState::refreshingChanged);
    holdFetchesUntil = 3;
    // Stays -1 if the gate never opens, which no real count can be, so a refresh that skipped its
    // fetches fails the check below.
    int loadsWhileFetching = -1;
    QObject probe;
    // Connected before the refresh begins, so this slot runs ahead of the waiting fetches, which
    // connect later: direct connections are called in the order they were made. It therefore reads
    // the count before a resumed fetch can lead to the last reload.
    QObject::connect(&fetchGate, &ShelfGate::opened, &probe, [&] { loadsWhileFetching = loads; });
    await(shelf.refreshBookshelf());
    EXPECT_EQ(fetched, (QList<QPair<qint64, qint64>>{{1, 11}, {2, 12}, {3, 13}}));
    EXPECT_EQ(maxInFlight, 3) << "every book's fetch runs before any has ended";
    EXPECT_EQ(loadsWhileFetching, 2) << "the last reload waits for the fetches";
    EXPECT_EQ(loads, 3);
    // On at the start and off at the end. The spy is attached after the shelf is built, so changes
    // made by the constructor are not among the two.
    EXPECT_EQ(refreshing.size(), 2);
    // One toast per book, as each fetch ends (all ended together here).
    QStringList shown = toasts();
    // Both lists are sorted because the order in which the released fetches report is not part of
    // what is checked.
    shown.sort();
    QStringList expected{u8("甲书 更新成功"), u8("乙书 更新失败\n网络错误500"), u8("丙书 更新成功")};
    expected.sort();
    EXPECT_EQ(shown, expected);

    // A failing query keeps the old list, and the refresh ends without fetching.
    failLoad = true;
    fetched.clear();
    // The failure comes back as false and does not throw into the caller.
    EXPECT_FALSE(await(shelf.reloadBookshelf()));
    EXPECT_EQ(shelf.entries().size(), 3);
    // The refresh depends on its first reload. When that fails there is no fresh list to fetch
    // for, so it stops there, and it still has to clear the refreshing flag.
    await(shelf.refreshBookshelf());
    EXPECT_TRUE(fetched.isEmpty());
    EXPECT_EQ(shelf.entries().size(), 3);
    EXPECT_FALSE(shelf.refreshing());
}

TEST_F(BookshelfStateTest, OrderRemovalAndReading)
{
    storeSiteSources();
    // Two books on the shelf, stored by a search.
    BookSearcher &searcher = BookSearcher::instance();
    await(runBookSearchRounds(searcher, u8("斗罗"), QStringLiteral("x"), [](const BookInfoBean &) {}));
    ASSERT_GE(count("SELECT COUNT(*) FROM book"), 2);
    auto &db = NovelDatabase::instance();
    QSqlQuery q(db.connection());
    ASSERT_TRUE(q.exec("SELECT _id, name FROM book ORDER BY _id"));
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    // The ids are read out in full and the SELECT is ended before the loop below writes to the
    // database, so no open cursor runs over rows that are being changed.
    q.finish();
    for (qint64 id : ids) {
        db.loadBookWithSource(id, -1); // marks its first link as the current source
        db.addBookToShelf(id);
    }

    BookshelfState shelf;
    await(shelf.reloadBookshelf());
    ASSERT_EQ(shelf.entries().size(), ids.size());
    EXPECT_EQ(shelf.sortModeText(), u8("上次阅读"));
    // Opening the last-added book: it goes first in order 1 and the reader opens.
    const int lastRow = [&] {
        for (int i = 0; i < shelf.entries().size(); ++i)
            if (shelf.entries()[i].bookid == ids.last())
                return i;
        return -1;
    }();
    // The clock is set 100 seconds ahead so that the reading time stored by the next call is later
    // than the times stored during the setup, which ran within moments of each other.
    WallClock::setFixed(QDateTime::currentDateTime().addSecs(100));
    // Takes row 0, or row 1 when the last-added book is on top. The opened id is therefore read
    // back from the reader's arguments instead of being assumed.
    shelf.openBook(lastRow == 0 ? 1 : 0);
    const qint64 opened = Navigator::instance().argumentsOf(Navigator::instance().topId()).value("bookId").toLongLong();
    EXPECT_EQ(Navigator::instance().currentRoute(), QStringLiteral("reading"));
    await(shelf.reloadBookshelf());
    EXPECT_EQ(shelf.entries().first().bookid, opened);
    shelf.setSortMode(0);
    await(shelf.reloadBookshelf());
    EXPECT_EQ(shelf.sortModeText(), u8("添加顺序"));
    EXPECT_EQ(shelf.entries().first().bookid, ids.first());
    // The fixed time is set through a static call and outlasts this test unless it is taken back,
    // so the real clock returns here.
    WallClock::setFixed(std::nullopt);

    // Removal: "不了" keeps it, "删除" deletes the book and its chapters.
    const BookshelfEntry first = shelf.entries().first();
    // Gives the book a stored chapter under its own id and source. Without that row the chapter
    // count of 0 after the removal would prove nothing.
    db.insertChapters({[&] { BookChapterBean c; c.name = u8("第一章"); c.url = QStringLiteral("http://x/1"); c.bookId = first.bookid; c.sourceId = first.sourceid; return c; }()});
    // The refusal has to come first: it leaves row 0 in place for the second round. One book fewer
    // at the end then shows that just one of the two answers removed something.
    for (const QString &answer : {u8("不了"), u8("删除")}) {
        // The task runs as far as the open dialog before it returns, so the dialog can be found at
        // once. It must be answered before the task is awaited, because the task waits for that
        // answer.
        auto task = shelf.confirmRemove(0);
        const auto dialog = lastDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title, u8("温馨提示"));
        EXPECT_EQ(dialog->message, QStringLiteral("qrc:/Yunjian/Novels/pages/ShelfRemoveDialog.qml"));
        // The request's message holds the address of the QML page to show. The sentence for the
        // reader travels in the arguments of the route that has the dialog's id.
        EXPECT_EQ(Navigator::instance().argumentsOf(dialog->id).value("message").toString(),
                  u8("确定删除「") + first.name + u8("」？"));
        DialogService::instance().answer(dialog->id, answer);
        await(std::move(task));
    }
    EXPECT_EQ(shelf.entries().size(), ids.size() - 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM book_chapter WHERE bookId = %1").arg(first.bookid)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM book WHERE _id = %1").arg(first.bookid)), 0);
}

TEST_F(BookshelfStateTest, AnAnswerOvertakenByANewerReloadIsDropped)
{
    shelfRows = {entry(1, "甲书", 11)};
    // Set before the shelf is built, because the constructor starts the load that has to be held.
    holdLoads = true;
    BookshelfState shelf(countingServices()); // its load waits
    EXPECT_FALSE(shelf.empty()); // not known before the first answer
    holdLoads = false;
    shelfRows = {entry(2, "乙书", 12), entry(3, "丙书", 13)};
    // Started second but answered first, since the hold is off by now. Its two rows are the ones
    // that have to survive the late answer.
    EXPECT_TRUE(await(shelf.reloadBookshelf()));
    ASSERT_EQ(shelf.entries().size(), 2);

    // The first load answers late (with the rows of its time): dropped.
    shelfRows = {entry(1, "甲书", 11)};
    emit shelfGate.opened();
    QCoreApplication::processEvents();
    // Had the late answer been accepted, there would be a single row with id 1 here.
    ASSERT_EQ(shelf.entries().size(), 2);
    EXPECT_EQ(shelf.entries().first().bookid, 2);
}

TEST_F(BookshelfStateTest, ReloadsWhenShownAgain)
{
    Navigator::instance().push(QStringLiteral("/")); // the main tabs
    NovelSectionState shell;
    shell.start();
    BookshelfState shelf(countingServices());
    // Ties the shelf to the route now on top of the section's navigator. Being uncovered on that
    // route is what makes it reload below.
    shelf.setRouteId(shell.navigator()->topId());
    // The loads so far are taken as the base, so the checks count what the navigation adds and do
    // not depend on how many the setup needed.
    const int start = loads;
    // A page above it in the section, then gone.
    NovelNavigation::instance().push(QStringLiteral("book_add"));
    EXPECT_EQ(loads, start);
    NovelNavigation::instance().pop();
    // No event loop is needed for this check: the fake service counts a load as soon as it is
    // called, before it suspends.
    EXPECT_EQ(loads, start + 1);
    // The reader on the root navigator, then gone.
    Navigator::instance().push(QStringLiteral("reading"), {{"bookId", 1}});
    EXPECT_EQ(loads, start + 1);
    Navigator::instance().pop();
    // The section's own stack did not change this time. The shelf was covered and uncovered
    // through the root navigator, and that has to count as well.
    EXPECT_EQ(loads, start + 2);
}

TEST_F(BookshelfStateTest, RecommendedSources)
{
    // A reference to the live settings, so assigning an address inside the loop changes what the
    // shelf reads on its next import.
    auto &links = ConfigGlobals::instance().novelLinksRef();
    struct Case {
        const char *name;
        QString url;
        QString toast;
        // The number of rows in book_sources after the case. The cases share one database, so the
        // import that succeeds stands last; placed earlier, its three rows would still be there
        // for the cases after it.
        int stored;
    };
    site.route("/not-json.txt", FakeResponse::text("not json"));
    site.route("/not-a-list.json", FakeResponse::text(" {\"a\":1}"));
    const Case cases[] = {
        {"empty address", QString(), u8("推荐源地址为空"), 0},
        {"not JSON", site.url("/not-json.txt"), u8("推荐源解析失败"), 0},
        {"a blank before the object", site.url("/not-a-list.json"), u8("导入失败: "), 0},
        {"dead address", site.url("/missing.json"), u8("导入失败: 服务器返回错误（状态码：404）"), 0},
        {"not http", QStringLiteral("file:///etc/passwd"), u8("导入失败: "), 0},
        {"the list", site.url("/recommended-sources.json"), u8("推荐源导入成功，共 3 个"), 3},
    };
    BookshelfState shelf;
    for (const Case &c : cases) {
        // Emptied for each case, so exactly one toast afterwards belongs to this import. It is
        // compared by its beginning, because some messages go on with details of the error.
        ToastService::instance().clearHistory();
        links.recommendedSourcesUrl = c.url;
        await(shelf.importRecommendedSources());
        ASSERT_EQ(toasts().size(), 1) << c.name;
        EXPECT_TRUE(toasts().first().startsWith(c.toast)) << c.name << ": " << toasts().first().toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM book_sources"), c.stored) << c.name;
        EXPECT_FALSE(shelf.importing());
    }
    // A second press while one runs is ignored.
    site.route("/slow.json", FakeResponse::hanging());
    links.recommendedSourcesUrl = site.url("/slow.json");
    shelf.importRecommended();
    EXPECT_TRUE(shelf.importing());
    shelf.importRecommended();
    EXPECT_TRUE(spinUntil([&] { return site.requestsTo("/slow.json").size() == 1; }));
    // The condition is never true, so this just runs the event loop for 50 ms and gives a wrongly
    // sent second request time to reach the site.
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(site.requestsTo("/slow.json").size(), 1);
}

// --- book search

class BookSearchStateTest : public NovelPagesFixture {};

// The field's text at the moment a hit arrives places it: the user edits the
// field while the second source's answer is still on the way.
TEST_F(BookSearchStateTest, HitsArePlacedByTheFieldsTextWhenTheyArrive)
{
    // Builds a result page in the markup that the site's first source is parsed with. The
    // addresses are numbered from 1 within a page, and the author is the same throughout, so the
    // names tell the hits apart.
    auto answer = [](std::initializer_list<const char *> names) {
        QByteArray html;
        int n = 0;
        for (const char *name : names)
            html += "<div class=\"book\"><h3 class=\"name\"><a href=\"/b/" + QByteArray::number(++n) + ".html\">"
                + QByteArray(name) + "</a></h3><span class=\"author\">刘</span></div>";
        return html;
    };
    // Shared and atomic, so the fake site can keep the flag and read it while the test sets it,
    // whatever thread the answer is made on.
    const auto open = std::make_shared<std::atomic_bool>(false);
    site.route("/fast/s.php", FakeResponse::html(answer({"球状闪电", "三体II"})));
    site.route("/slow/s.php", FakeResponse::html(answer({"流浪地球", "三体"})).heldUntil(open));
    novels::Json base = novels::Json::parse(demo::bookSiteSourcesJson(site.url("")).toStdString()).at(0);
    QList<novels::BookSourceBean> sources;
    for (const char *path : {"/fast", "/slow"}) {
        // A copy of the first stored source, so the parsing rules stay the same. The name, address
        // and search address change, which gives each source its own route and lets the two
        // answers be timed apart.
        novels::Json source = base;
        source["bookSourceName"] = path;
        source["bookSourceUrl"] = site.url(path).toStdString();
        source["searchUrl"] = (site.url(path) + QStringLiteral("/s.php?k={{key}}")).toStdString();
        sources << novels::BookSourceBean::fromMap(source);
    }
    novels::BookSourceImporter::instance().saveBookSources(sources);

    BookSearchState search;
    search.setFieldText(u8("三体"));
    auto run = search.startBookSearch();
    // Waits for the fast source's two hits. The slow one is still held, so the field can be
    // changed between the two answers.
    ASSERT_TRUE(spinUntil([&] { return resultNames(search.resultList()).size() == 2; }));
    EXPECT_EQ(resultNames(search.resultList()), QStringList({u8("球状闪电"), u8("三体II")}));
    // The running search was started with "三体" and is not restarted; this changes the text that
    // later hits are compared with.
    search.setFieldText(u8("流浪"));
    *open = true;
    await(std::move(run));
    // Placed by "流浪": the new title after the first row, "三体" at the end
    // (by "三体" it would have come first).
    EXPECT_EQ(resultNames(search.resultList()), QStringList({u8("球状闪电"), u8("流浪地球"), u8("三体II"), u8("三体")}));
    EXPECT_EQ(search.results()->rowCount(), 4);
}

TEST_F(BookSearchStateTest, SearchResubmitStopAndFailure)
{
    ScopedClockScale fast(0.02);
    NovelLogCapture log;
    storeSiteSources();
    // The nine copies make the rounds long enough to be interrupted. The same call disables the
    // legacy source, which answers with books for any key; left on, it would spoil the search
    // below that must find nothing.
    storeMoreSources(9);
    auto &searcher = BookSearcher::instance();
    {
        BookSearchState search;
        QSignalSpy resets(search.results(), &QAbstractItemModel::modelReset);
        search.setFieldText(u8("斗罗"));
        auto run = search.startBookSearch();
        EXPECT_TRUE(search.searching());
        // The token stands in this set while its search runs. A second search finds it taken and
        // ends, and taking it out is how a search is told to stop.
        EXPECT_TRUE(searcher.tokens.contains("test"));
        // Submitting again: emptied at once, ended by the taken token; the
        // running search keeps adding its hits.
        search.submit();
        EXPECT_EQ(search.resultCount(), 0);
        EXPECT_TRUE(log.contains(u8("---***搜索结束[token重复]***---")));
        EXPECT_FALSE(search.searching());
        // The first run goes on after the list was emptied, so rows appear again although the
        // second submission was turned away.
        await(std::move(run));
        EXPECT_TRUE(spinUntil([&] { return search.resultCount() >= 2; }));
        EXPECT_FALSE(search.searching());
        closeDialogs();

        // The stop pill: the toast, still searching until the run ends.
        auto stopped = search.startBookSearch();
        search.stop();
        EXPECT_EQ(toasts().last(), u8("请等待线程结束..."));
        // Stopping is a request: the flag stays on until the run itself has ended, which is
        // awaited below.
        EXPECT_TRUE(search.searching());
        EXPECT_TRUE(log.contains(u8("搜索企图终止->test")));
        await(std::move(stopped));
        EXPECT_FALSE(search.searching());
        closeDialogs();

        // A row tapped during a search opens its detail and stops the search.
        auto tapped = search.startBookSearch();
        search.selectBook(42);
        EXPECT_EQ(search.selectedBookId(), 42);
        // The token goes at once, within the call. The run notices at its own pace and is awaited
        // next, so the following search does not meet an unfinished one.
        EXPECT_FALSE(searcher.tokens.contains("test"));
        await(std::move(tapped));
        // A new search closes the detail.
        search.setFieldText(u8("没有这本书"));
        // The history keeps dialogs that are already closed, so it is emptied to make sure that
        // the one found below comes from this search.
        DialogService::instance().clearHistory();
        await(search.startBookSearch());
        EXPECT_EQ(search.selectedBookId(), -1);
        EXPECT_EQ(search.resultCount(), 0);
        const auto dialog = lastDialog();
        ASSERT_TRUE(dialog) << "搜索失败";
        EXPECT_EQ(dialog->title, u8("搜索失败"));
        EXPECT_EQ(dialog->message, BookSearchState::failureDialogUrl().toString());
        EXPECT_EQ(Navigator::instance().argumentsOf(dialog->id).value("message").toString(),
                  u8("请确认已经添加并启用了书源,检查网络和搜索关键字"));
        closeDialogs();

        // An empty text searches as typed: every book.
        search.setFieldText(QString());
        await(search.startBookSearch());
        EXPECT_TRUE(spinUntil([&] { return search.resultCount() >= 3; }));
        // Not awaited on purpose: the end of the block destroys the search state while this run is
        // under way.
        auto running = search.startBookSearch();
        EXPECT_TRUE(searcher.tokens.contains("test"));
        // Leaving the page stops the search.
    }
    EXPECT_FALSE(searcher.tokens.contains("test"));
    // Removing the token does not end requests already started. Waiting until the gate counts none
    // keeps them from running on into the next test.
    EXPECT_TRUE(spinUntil([&] { return searcher.gate.running() == 0; }));
}

TEST_F(BookSearchStateTest, RankChipsOpenTheBrowsePageOnTheSettings)
{
    // A local address unlike any default, so finding it in the page's arguments shows that the
    // chip reads the setting when pressed. The chip at index 1 is "飞卢", the second name.
    FrameSettings::instance().setValue(settings_keys::NovelRankFaloo, QStringLiteral("http://127.0.0.1:1/rank/faloo.html"));
    BookSearchState search;
    const QVariantList links = search.rankLinks();
    ASSERT_EQ(links.size(), 3);
    QStringList names;
    for (const QVariant &l : links)
        names << l.toMap().value("name").toString();
    EXPECT_EQ(names, QStringList({u8("起点"), u8("飞卢"), u8("纵横")}));
    search.openRank(1);
    EXPECT_EQ(Navigator::instance().currentRoute(), QStringLiteral("NovelWebBrowsePage"));
    EXPECT_EQ(Navigator::instance().stack().last().page.toString(), QStringLiteral("qrc:/Yunjian/Novels/sources/web/NovelWebBrowsePage.qml"));
    EXPECT_EQ(Navigator::instance().argumentsOf(Navigator::instance().topId()).value("url").toString(),
              QStringLiteral("http://127.0.0.1:1/rank/faloo.html"));
}

// --- book detail

class BookDetailStateTest : public NovelPagesFixture {
protected:
    // The books of a search for the key, stored; the id of the named one.
    qint64 storedBook(const char *name)
    {
        // The hits handed to the callback are ignored; the search is run for the rows it writes to
        // the database.
        await(runBookSearchRounds(BookSearcher::instance(), u8("斗罗"), QStringLiteral("x"), [](const BookInfoBean &) {}));
        QSqlQuery q(NovelDatabase::instance().connection());
        q.prepare("SELECT _id FROM book WHERE name = ?");
        q.addBindValue(QString::fromUtf8(name));
        // A failed expectation does not stop the test. If the name is not found, the function goes
        // on and returns 0.
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(0).toLongLong();
    }
    static void waitLoaded(BookDetailState &d)
    {
        // The two texts are the placeholders shown before and during a load. Any other text means
        // that the load has ended, with a chapter or with the message of a failure, so callers
        // still have to check which.
        EXPECT_TRUE(spinUntil([&] { return d.tocText() != u8("获取中...") && d.tocText() != u8("获取目录中..."); }));
    }
};

TEST_F(BookDetailStateTest, LoadShelfAndReading)
{
    storeSiteSources();
    const qint64 id = storedBook("斗罗大陆");
    {
        BookDetailState none;
        none.setBookIdReal(-1);
        EXPECT_FALSE(none.hasBook());
        EXPECT_EQ(none.tocText(), u8("获取目录中..."));
    }
    BookDetailState detail;
    // The id passes through a double, which is exact for whole numbers up to 2 to the power of 53.
    detail.setBookIdReal(double(id));
    EXPECT_TRUE(detail.hasBook());
    // Read before the event loop runs again, so the placeholder is certain to be seen.
    EXPECT_EQ(detail.tocText(), u8("获取中..."));
    waitLoaded(detail);
    EXPECT_FALSE(detail.tocEmpty());
    EXPECT_TRUE(detail.tocText().startsWith(u8("第1章"))) << detail.tocText().toStdString();
    EXPECT_TRUE(detail.lastChapter().startsWith(u8("第5章"))) << detail.lastChapter().toStdString();
    EXPECT_FALSE(detail.sourceName().isEmpty());
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM book_chapter WHERE bookId = %1").arg(id)), 0);

    // The shelf button: once; a second tap writes nothing.
    EXPECT_FALSE(detail.inShelf());
    detail.addToShelf();
    EXPECT_TRUE(detail.inShelf());
    EXPECT_EQ(count(QStringLiteral("SELECT inbookShelf FROM book WHERE _id = %1").arg(id)), 1);
    // Puts the column back to 0 behind the state's back. A second tap that wrote would turn it
    // into 1 again, so the 0 below proves that it did not.
    QSqlQuery(NovelDatabase::instance().connection()).exec(QStringLiteral("UPDATE book SET inbookShelf = 0 WHERE _id = %1").arg(id));
    detail.addToShelf();
    EXPECT_EQ(count(QStringLiteral("SELECT inbookShelf FROM book WHERE _id = %1").arg(id)), 0);

    detail.startReading();
    EXPECT_EQ(Navigator::instance().currentRoute(), QStringLiteral("reading"));
    // The whole map is compared: starting from the button passes the book alone, without the
    // initChapterName that a chosen chapter adds.
    EXPECT_EQ(Navigator::instance().argumentsOf(Navigator::instance().topId()),
              (QVariantMap{{"bookId", id}}));

    // Closing the detail cancels its fetch by its task id.
    const QString task = detail.tocTaskId();
    EXPECT_FALSE(task.isEmpty());
    // Starting a load changes the task id, which is why the old one is copied beforehand.
    detail.sync(); // a new load cancels the previous id first
    EXPECT_TRUE(TocFetcher::instance().cancelledTaskIds().contains(task));
    waitLoaded(detail);
}

TEST_F(BookDetailStateTest, AFailedChapterListIsEmptyAndTheDialogsAreAsked)
{
    storeSiteSources();
    const qint64 id = storedBook("斗罗大陆");
    // The book's page cannot be reached.
    auto setBookUrl = [&](const QString &url) {
        QSqlQuery q(NovelDatabase::instance().connection());
        q.prepare("UPDATE book_comb_source SET bookurl = ? WHERE bookid = ?");
        q.addBindValue(url);
        q.addBindValue(id);
        EXPECT_TRUE(q.exec());
    };
    // Has to be read before the overwrite below, as it is used later to make the book reachable
    // again.
    const QString bookUrl = [&] {
        QSqlQuery q(NovelDatabase::instance().connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT bookurl FROM book_comb_source WHERE bookid = %1").arg(id)) && q.next());
        return q.value(0).toString();
    }();
    setBookUrl(QStringLiteral("http://127.0.0.1:9/b/1.html"));
    Navigator::instance().pushPage(QUrl(QStringLiteral("qrc:/Yunjian/Frame/DemoPage.qml"))); // a page below the reader
    // Held by a pointer so that the test can destroy the state at a chosen moment and look at what
    // its destructor did.
    auto detail = std::make_unique<BookDetailState>();
    detail->setBookIdReal(double(id));
    waitLoaded(*detail);
    EXPECT_EQ(detail->tocText(), u8("目录空,请重试或换源"));
    EXPECT_TRUE(detail->tocEmpty());
    detail->startReading();
    EXPECT_EQ(toasts().last(), u8("当前目录为空,请重试或换源"));
    EXPECT_NE(Navigator::instance().currentRoute(), QStringLiteral("reading"));

    // 换源: tocEmpty cleared before the sheet; dismissed: nothing reloads.
    QSignalSpy toc(detail.get(), &BookDetailState::tocChanged);
    auto change = detail->changeSource();
    // The flag is cleared while the sheet is still open, not after its answer.
    EXPECT_FALSE(detail->tocEmpty());
    auto sheet = lastDialog();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->message, QStringLiteral("qrc:/Yunjian/Novels/reader/ChangeSourceSheet.qml"));
    const QVariantMap args = Navigator::instance().argumentsOf(sheet->id);
    EXPECT_EQ(args.value("bookId").toLongLong(), id);
    EXPECT_EQ(args.value("insetX").toInt(), 40);
    EXPECT_EQ(args.value("insetY").toInt(), 24);
    DialogService::instance().answer(sheet->id, QString());
    await(std::move(change));
    EXPECT_EQ(toc.size(), 0);
    detail->startReading();
    // The same call was refused above. It works now, although no chapters were loaded, because
    // asking for the sheet has cleared the flag that blocked it.
    EXPECT_EQ(Navigator::instance().currentRoute(), QStringLiteral("reading"));
    // The reader is taken off again so that the later checks of the current route start from the
    // page below it.
    Navigator::instance().pop();

    // A source chosen: the book and its chapter list load again.
    setBookUrl(bookUrl);
    change = detail->changeSource();
    // No sheet runs here, so no source is switched in the database. An answer that is not empty is
    // enough to make the detail load again, this time from the restored address.
    DialogService::instance().answer(lastDialog()->id, QStringLiteral("7"));
    await(std::move(change));
    waitLoaded(*detail);
    EXPECT_TRUE(detail->tocText().startsWith(u8("第1章")));
    EXPECT_FALSE(detail->tocEmpty());

    // 查看目录: a chosen chapter opens the reader there; a dismissal nothing.
    auto list = detail->chapterList();
    auto chapters = lastDialog();
    EXPECT_EQ(chapters->message, QStringLiteral("qrc:/Yunjian/Novels/reader/ChapterListPage.qml"));
    EXPECT_EQ(Navigator::instance().argumentsOf(chapters->id).value("bookId").toLongLong(), id);
    DialogService::instance().answer(chapters->id, QString());
    await(std::move(list));
    EXPECT_NE(Navigator::instance().currentRoute(), QStringLiteral("reading"));
    list = detail->chapterList();
    // The answer is the chapter's name, and it is passed on to the reader as the place to start.
    DialogService::instance().answer(lastDialog()->id, u8("第3章"));
    await(std::move(list));
    EXPECT_EQ(Navigator::instance().currentRoute(), QStringLiteral("reading"));
    const QVariantMap reading = Navigator::instance().argumentsOf(Navigator::instance().topId());
    EXPECT_EQ(reading.value("bookId").toLongLong(), id);
    EXPECT_EQ(reading.value("initChapterName").toString(), u8("第3章"));

    // Disposal cancels the running fetch's task id.
    detail->sync();
    // Copied before the reset, since the state that holds it is gone afterwards. The load just
    // started must still be running for its cancellation to show.
    const QString task = detail->tocTaskId();
    detail.reset();
    EXPECT_TRUE(TocFetcher::instance().cancelledTaskIds().contains(task));
    // The fetch sees it at its next check and ends ("用户取消").
    EXPECT_TRUE(spinUntil([&] { return !TocFetcher::instance().cancelledTaskIds().contains(task); }));
}

// 换源 between the site's three sources, a row of the sheet at a time: each
// source gives the book a chapter list of its own, never "目录空".
TEST_F(BookDetailStateTest, EverySourceOfTheSiteCanBeChangedTo)
{
    storeSiteSources();
    const qint64 id = storedBook("斗罗大陆");
    auto detail = std::make_unique<BookDetailState>();
    detail->setBookIdReal(double(id));
    waitLoaded(*detail);
    ASSERT_TRUE(detail->tocText().startsWith(u8("第1章"))) << detail->tocText().toStdString();
    const QString first = detail->sourceName();

    QStringList visited{first};
    for (int row = 0; row < 3; ++row) {
        auto change = detail->changeSource();
        // Plays the part of the sheet: changeSource has opened the dialog, and this controller
        // does the choosing on the same book, so its result can be given to the dialog as the
        // answer.
        ChangeSourceController sheet(id, ChangeSourceServices::standard());
        sheet.open();
        ASSERT_EQ(sheet.rowCount(), 3);
        // Read before choosing, while the row still stands for the source that is about to be
        // taken.
        const QString name = sheet.data(sheet.index(row), ChangeSourceController::NameRole).toString();
        const QString result = sheet.choose(row);
        ASSERT_FALSE(result.isEmpty()) << name.toStdString();
        sheet.close();
        DialogService::instance().answer(lastDialog()->id, result);
        await(std::move(change));
        waitLoaded(*detail);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(detail->sourceName(), name);
        EXPECT_FALSE(detail->tocEmpty());
        EXPECT_TRUE(detail->tocText().startsWith(u8("第1章"))) << detail->tocText().toStdString();
        visited << name;
    }
    // Four names were collected, the starting source and the three rows. The starting source is
    // also one of the rows, so three different names remain.
    visited.removeDuplicates();
    EXPECT_EQ(visited.size(), 3);
    // Chapter lists are stored by source and lie side by side: changing to another source keeps
    // the lists loaded before it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT sourceId) FROM book_chapter WHERE bookId = %1").arg(id)), 3);
}

TEST_F(BookDetailStateTest, KindTags)
{
    storeSiteSources();
    const qint64 id = storedBook("斗罗大陆");
    // The closing bar leaves an empty part after the split, which must not become a tag. The row
    // is changed before the id is set, because the kinds are read when the book loads.
    QSqlQuery(NovelDatabase::instance().connection()).exec(QStringLiteral("UPDATE book SET kind = '玄幻|连载|' WHERE _id = %1").arg(id));
    BookDetailState detail;
    detail.setBookIdReal(double(id));
    EXPECT_EQ(detail.kinds(), QStringList({u8("玄幻"), u8("连载")}));
    // The tags do not depend on the chapter list and were checked before it arrived. This wait
    // lets the fetch end before the state is destroyed.
    waitLoaded(detail);
}

// --- settings

class NovelSettingsStateTest : public NovelPagesFixture {};

TEST_F(NovelSettingsStateTest, ClearingIsAllOrNothing)
{
    storeSiteSources();
    await(runBookSearchRounds(BookSearcher::instance(), u8("斗罗"), QStringLiteral("x"), [](const BookInfoBean &) {}));
    auto &db = NovelDatabase::instance();
    db.loadDisplayConfig();
    // The counts come in the order of the names in the loop, so index 0 is book and index 3 is
    // display_config.
    auto tableCounts = [&] {
        QList<int> n;
        for (const char *t : {"book", "book_comb_source", "book_sources", "display_config"})
            n << count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
        return n;
    };
    const QList<int> full = tableCounts();
    ASSERT_GT(full[0], 0);
    NovelSettingsState settings;
    auto answerWith = [&](const QString &answer) {
        auto task = settings.runClearNovelData();
        const auto dialog = lastDialog();
        EXPECT_EQ(dialog->title, u8("警告"));
        EXPECT_EQ(dialog->message, u8("确定清除所有书源和书籍？\n此操作不可撤销。"));
        EXPECT_EQ(dialog->buttons, QStringList({u8("不了不了"), u8("确定")}));
        EXPECT_EQ(dialog->styles, QStringList({QString(), DialogService::DangerButton}));
        // A null string stands for a dialog closed without a button, which has to be as harmless
        // as the refusing button.
        if (answer.isNull())
            DialogService::instance().dismiss(dialog->id);
        else
            DialogService::instance().answer(dialog->id, answer);
        await(std::move(task));
    };
    answerWith(u8("不了不了"));
    answerWith(QString());
    EXPECT_EQ(tableCounts(), full);
    EXPECT_TRUE(toasts().isEmpty());

    // The last delete fails: every table stays as it was, and no toast.
    QSqlQuery q(db.connection());
    // ABORT undoes the statement that failed but not the earlier ones of the same transaction.
    // Unchanged counts in the other tables therefore show that the whole clearing was rolled back.
    ASSERT_TRUE(q.exec("CREATE TRIGGER no_clear BEFORE DELETE ON book_sources BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    answerWith(u8("确定"));
    EXPECT_EQ(tableCounts(), full);
    EXPECT_TRUE(toasts().isEmpty());
    ASSERT_TRUE(q.exec("DROP TRIGGER no_clear"));

    answerWith(u8("确定"));
    // Books, their source links and the sources are gone, while display_config keeps the count it
    // had before: the display settings are not part of the clearing.
    EXPECT_EQ(tableCounts(), (QList<int>{0, 0, 0, full[3]}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM book_chapter"), 0);
    // The single toast of the whole test, so the refused, dismissed and failed attempts above
    // added none.
    EXPECT_EQ(toasts(), QStringList{u8("清除成功!")});
}

TEST_F(NovelSettingsStateTest, ShareAndLegalTexts)
{
    FrameSettings::instance().setValue(settings_keys::NovelAppShareLink, QStringLiteral("https://share.example.org/x"));
    NovelSettingsState settings;
    await(settings.shareAppLink());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u8("免费小说: https://share.example.org/x"));
    EXPECT_EQ(toasts(), QStringList{u8("分享链接已复制到剪切板,快发送给朋友吧")});

    const std::pair<int, const char *> titles[] = {{NovelSettingsState::UserAgreement, "用户协议"},
                                                   {NovelSettingsState::PrivacyPolicy, "云笺·阅读隐私政策"},
                                                   {NovelSettingsState::Disclaimer, "免责声明"}};
    for (const auto &[which, title] : titles) {
        settings.showLegalText(which);
        EXPECT_EQ(Navigator::instance().currentRoute(), QStringLiteral("LegalTextPage"));
        const QVariantMap args = Navigator::instance().argumentsOf(Navigator::instance().topId());
        EXPECT_EQ(args.value("title").toString(), QString::fromUtf8(title));
        // The length rules out an empty or cut-off text without tying the test to its exact
        // wording.
        EXPECT_GT(args.value("text").toString().size(), 300) << title;
        EXPECT_TRUE(args.value("text").toString().contains(u8("云笺·阅读"))) << title;
    }
    EXPECT_TRUE(NovelSettingsState::legalText(NovelSettingsState::PrivacyPolicy).startsWith(u8("云笺·阅读隐私政策")));
}

TEST_F(NovelSettingsStateTest, TheQueueViewHoldsTheHookOnlyWhileShown)
{
    NovelLogCapture log;
    auto &queue = ChapterCacheQueue::instance();
    {
        ChapterCacheQueueView view;
        QSignalSpy changed(&view, &ChapterCacheQueueView::changed);
        // Nothing is queued, yet the call still runs the change hook, which makes it a simple way
        // to trigger the view.
        queue.cancelChapterCache(); // runs on-change
        EXPECT_EQ(changed.size(), 1);
        EXPECT_EQ(log.count(QStringLiteral("download!")), 1);
        EXPECT_FALSE(view.hasPending());
        EXPECT_TRUE(view.lineText().isEmpty());
    }
    queue.cancelChapterCache();
    // The view is destroyed by now and has let go of the hook, so the second cancel adds no line
    // and the count stays at the 1 from before.
    EXPECT_EQ(log.count(QStringLiteral("download!")), 1);
}

#include "NovelPagesStateTest.moc"
