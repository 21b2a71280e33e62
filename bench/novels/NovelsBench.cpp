// Novel services.
//
// BM_NovelSearchRound/<hosts>: one search round over 20 book sources, each
// answering a 30-book page (~80 KB; every fourth source in GBK) after 200 ms,
// served from a thread of their own on 20 loopback ports (hosts 20) or one
// (hosts 1). Counters: ms to "---***搜索结束***---" and the longest stall of
// the UI loop while the answers are parsed and stored. The gate of 8 makes
// three waves, so the floor is 3 x 200 ms.
// BM_TocStoreReload/<pages>: 3,000 chapters (the Gleanor corpus page, or the
// same chapters on 30 linked pages): parse + insertChapters + loadChapters,
// network excluded. BM_GleanorTocFlow: Gleanor's own flow on that page.
// BM_LoadBookshelf: 50 shelf books of 3,000 chapters each.
// BM_ShelfPageLoad: the same shelf as the bookshelf page loads it (its state
// created, up to its 50 rows); BM_TocFetchFlow: the chapter-list fetch of the
// corpus page (3,000 chapters) from a loopback site on a thread of its own,
// parse + store + reload. Both report the longest UI-loop stall.
// BM_TocStoreReload, BM_GleanorTocFlow and BM_LoadBookshelf time pieces that
// the application runs on a worker or the database thread (no UI stall); the
// flows above measure the UI loop around them.

#include "../StallProbe.h"
#include "../ThreadCpuClock.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"
#include "gleanor.h"
#include "novels/database/NovelDatabase.h"
#include "ShelfFixture.h"
#include "novels/parser/PageRules.h"
#include "novels/requests/GbkText.h"
#include "novels/pages/BookshelfState.h"
#include "novels/search/BookSearcher.h"
#include "novels/toc/TocFetcher.h"
#include "platform/threads/WorkerPriority.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace yj;
using namespace yj::novels;

namespace {

// These selectors follow the markup of searchPage, which also has kind, latest chapter and word
// count, so more rules run for a book than in the page benchmark. Change both together.
const char *const SearchRules
    = R"({"bookList":"@css:div.book","name":"@css:h3.name a@text","author":"@css:.author@text","kind":"@css:.kind@text","intro":"@css:.intro@text","lastChapter":"@css:.latest a@text","bookUrl":"@css:h3.name a@href","coverUrl":"@css:img.cover@src","wordCount":"@css:.words@text"})";

// Gives a benchmark an empty databases folder of its own. It is declared ahead of the servers and
// the database reference, so it outlives their use.
class Folders {
public:
    Folders()
    {
        auto &settings = FrameSettings::instance();
        settings.setValue(settings_keys::DatabasesDir, m_tmp.filePath("databases"));
        NovelDatabase::closeForTests();
    }
    ~Folders()
    {
        // Closed here because m_tmp removes the folder only after this body has run.
        NovelDatabase::closeForTests();
        FrameSettings::instance().resetToDefaults();
    }

private:
    QTemporaryDir m_tmp;
};

// A search page of 30 books, about 80 KB.
QByteArray searchPage(int site)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>搜索结果</title></head><body><div class=\"nav\">");
    // Filler links in front of the results. They lie outside div.book and so give no hits, but the
    // parser still has to read them. size() counts UTF-16 units and not bytes: a Chinese character
    // counts as 1 here and becomes 3 bytes in UTF-8.
    for (int i = 0; html.size() < 30000; ++i)
        html += QStringLiteral("<a href=\"/rank/%1.html\">排行榜第%1名推荐作品</a>").arg(i);
    html += QStringLiteral("</div><div class=\"list\">");
    // The names are the same on all sites and the author depends on site % 3, so sources overlap:
    // sites 4 and 7 both offer "星辰剑主0" by "墨青衫1". The 600 hits of a round hold just 90 different
    // pairs of name and author.
    for (int b = 0; b < 30; ++b) {
        html += QStringLiteral("<div class=\"book\"><img class=\"cover\" src=\"/cover/%1.jpg\"><h3 class=\"name\"><a href=\"/b/%1.html\">"
                               "星辰剑主%1</a></h3><span class=\"author\">作者：墨青衫%2</span><span class=\"kind\">玄幻</span>"
                               "<p class=\"intro\">%3</p><span class=\"latest\"><a href=\"/c/%1.html\">第%1章 风起</a></span>"
                               "<span class=\"words\">%1万字</span></div>\n")
                    .arg(b)
                    .arg(site % 3)
                    .arg(QString(40, QChar(0x8BF4)));
    }
    html += QStringLiteral("</div></body></html>");
    return html.toUtf8();
}

using yj::bench::threadCpuNs;

// Owns the fake sites and the thread they live on. Work reaches that thread through m_anchor with
// blocking calls, so its methods must be called from another thread.
class ServerThread {
public:
    ServerThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        // Below the UI thread, as the application's own workers run.
        QMetaObject::invokeMethod(&m_anchor, [] { lowerThreadPriority(); }, Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        // The sites are destroyed on the thread that made them, and before quit(), since a
        // blocking call to a thread without an event loop would wait forever.
        QMetaObject::invokeMethod(&m_anchor, [&] { m_fakes.clear(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Runs setup on the server thread, so routes are in place before the caller gets the pointer.
    // The vector holds unique_ptrs: when it grows, the sites themselves do not move, and pointers
    // returned earlier stay valid until the destructor.
    test::LoopbackFake *addSite(const std::function<void(test::LoopbackFake &)> &setup)
    {
        test::LoopbackFake *made = nullptr;
        QMetaObject::invokeMethod(
            &m_anchor,
            [&] {
                auto fake = std::make_unique<test::LoopbackFake>();
                setup(*fake);
                made = fake.get();
                m_fakes.push_back(std::move(fake));
            },
            Qt::BlockingQueuedConnection);
        return made;
    }

private:
    QThread m_thread;
    QObject m_anchor;
    std::vector<std::unique_ptr<test::LoopbackFake>> m_fakes;
};

void BM_NovelSearchRound(benchmark::State &state)
{
    const int hosts = int(state.range(0));
    Folders folders;
    ServerThread servers;
    QList<BookSourceBean> sources;
    std::vector<test::LoopbackFake *> sites;
    for (int h = 0; h < hosts; ++h) {
        sites.push_back(servers.addSite([](test::LoopbackFake &fake) {
            // Each site gets all 20 routes, whatever the number of hosts, so a source can be
            // assigned to any of them.
            for (int s = 0; s < 20; ++s) {
                const QByteArray page = searchPage(s);
                // Sources 3, 7, 11, 15 and 19. Their pages still carry the utf-8 meta tag of
                // searchPage, so only the content type of the answer and the option in the
                // source's search address say GBK. The same condition is repeated where searchUrl
                // is built and must stay equal to this one.
                const bool gbk = s % 4 == 3;
                fake.route(QStringLiteral("/s%1").arg(s),
                           gbk ? test::FakeResponse::bytes(encodeGbk(QString::fromUtf8(page)), "text/html; charset=gbk").withDelay(200)
                               : test::FakeResponse::html(page).withDelay(200));
            }
        }));
    }
    for (int s = 0; s < 20; ++s) {
        Json m = Json::object();
        // With 20 hosts source 13 gets site 13, with one host every source gets site 0.
        test::LoopbackFake *site = sites[size_t(s % hosts)];
        m["bookSourceName"] = "源" + std::to_string(s);
        m["bookSourceUrl"] = site->url(QStringLiteral("/site%1").arg(s)).toStdString();
        m["enabled"] = true;
        // For source 3 the stored text ends in /s3?k={{key}},{"charset":"gbk"}: the option follows
        // the address after a comma.
        m["searchUrl"] = site->url(QStringLiteral("/s%1?k={{key}}").arg(s)).toStdString()
            + (s % 4 == 3 ? ",{\"charset\":\"gbk\"}" : "");
        m["ruleSearch"] = Json::parse(SearchRules);
        sources << BookSourceBean::fromMap(m);
    }
    NovelDatabase::instance().saveBookSources(sources, [](const QString &) {});

    double totalMs = 0;
    int hits = 0;
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        // The counter starts anew in each iteration, otherwise the second round would end at 1200
        // and fail the check below.
        hits = 0;
        stalls.watch([&] {
            QCoro::waitFor(runBookSearchRounds(BookSearcher::instance(), QStringLiteral("星辰"), QStringLiteral("test"),
                                               [&](const BookInfoBean &) { ++hits; }));
        });
        const double ms = stalls.lastMs();
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
        // 20 sources with 30 books each. The callback counts hits before any merging, so books
        // that several sources share count once for each source.
        if (hits != 600)
            state.SkipWithError("missing hits");
    }
    state.counters["to_end_ms"] = totalMs / double(state.iterations());
    stalls.report(state);
}
BENCHMARK(BM_NovelSearchRound)->Arg(20)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The corpus folder is a string literal fixed at build time. A file that cannot be opened gives an
// empty string, which the callers turn into a skipped benchmark.
QString corpusToc()
{
    QFile f(QStringLiteral(NOVELS_BENCH_CORPUS "/toc.html"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The corpus chapters on 30 pages of 100.
QStringList thirtyPages()
{
    QStringList pages;
    for (int p = 0; p < 30; ++p) {
        QString html = QStringLiteral("<html><body><dl id=\"list\">");
        // Page p holds chapters p * 100 + 1 to (p + 1) * 100, so p = 2 gives 201 to 300 and the 30
        // pages give 3,000, the number the benchmark checks.
        for (int c = p * 100 + 1; c <= (p + 1) * 100; ++c)
            html += QStringLiteral("<dd><a href=\"/book/1/%1.html\">第%1章 测试</a></dd>").arg(c);
        // Page numbers in links start at 1, so p = 0 links to /toc/2.html. The last page links on
        // as well, which does no harm here: the benchmark goes through the list and follows no
        // links.
        html += QStringLiteral("</dl><a class=\"next\" href=\"/toc/%1.html\">下一页</a></body></html>").arg(p + 2);
        pages << html;
    }
    return pages;
}

// The first rule picks the links, and the name and address are then taken from each link found.
// thirtyPages uses the same list id, so one set of rules serves both kinds of input.
const BookTocRuleBean TocRules{QStringLiteral("@css:#list dd a"), QStringLiteral("text"), QStringLiteral("href"),
                               std::nullopt};

void BM_TocStoreReload(benchmark::State &state)
{
    const int pagesWanted = int(state.range(0));
    const QString toc = corpusToc();
    // The corpus is required for the 30-page run too, although its pages are generated.
    if (toc.isEmpty())
        return state.SkipWithError("no corpus");
    const QStringList pages = pagesWanted == 1 ? QStringList{toc} : thirtyPages();
    Folders folders;
    NovelDatabase &db = NovelDatabase::instance();
    BookInfoBean hit;
    hit.name = QStringLiteral("万古剑主");
    hit.author = QStringLiteral("墨青衫");
    hit.sourceId = 1;
    hit.bookUrl = QStringLiteral("http://site/book/1/");
    const qint64 book = db.upsertSearchedBook(hit);
    db.loadBookWithSource(book, -1);
    double storeMs = 0;
    double parseMs = 0;
    double resolveMs = 0;
    double insertMs = 0;
    for (auto _ : state) {
        QList<BookChapterBean> all;
        QElapsedTimer parse;
        parse.start();
        qint64 resolveNs = 0;
        // Parsing and resolving alternate page by page, so the outer timer covers both and the
        // inner one is subtracted afterwards: 40 ms in all with 5 ms of resolving is reported as
        // 35 ms of parsing. Joining the lists counts as parsing.
        for (const QString &page : pages) {
            QList<BookChapterBean> entries = parseTocEntries(page, TocRules);
            QElapsedTimer resolve;
            resolve.start();
            for (BookChapterBean &c : entries) {
                c.url = resolveAbsoluteUrl(QStringLiteral("http://site/toc/"), c.url);
                c.bookId = book;
                c.sourceId = 1;
            }
            resolveNs += resolve.nsecsElapsed();
            all.append(entries);
        }
        parseMs += (parse.nsecsElapsed() - resolveNs) / 1e6;
        resolveMs += resolveNs / 1e6;
        QElapsedTimer store;
        // One timer serves two counters. insert_ms is read after the insert and store_reload_ms
        // after the reload, so the second includes the first: 12 and 20 ms mean that the reload
        // took 8.
        store.start();
        db.insertChapters(all);
        insertMs += store.nsecsElapsed() / 1e6;
        const QList<BookChapterBean> stored = db.loadChapters(book);
        storeMs += store.nsecsElapsed() / 1e6;
        if (stored.size() != 3000)
            state.SkipWithError("wrong chapter count");
        // The rows are deleted off the clock, so that each iteration inserts into an empty chapter
        // table and the count stays at 3,000.
        state.PauseTiming();
        QSqlQuery(db.connection()).exec(QStringLiteral("DELETE FROM book_chapter"));
        state.ResumeTiming();
    }
    state.counters["parse_ms"] = parseMs / double(state.iterations());
    state.counters["resolve_ms"] = resolveMs / double(state.iterations());
    state.counters["insert_ms"] = insertMs / double(state.iterations());
    state.counters["store_reload_ms"] = storeMs / double(state.iterations());
}
BENCHMARK(BM_TocStoreReload)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GleanorTocFlow(benchmark::State &state)
{
    const QByteArray toc = corpusToc().toUtf8();
    if (toc.isEmpty())
        return state.SkipWithError("no corpus");
    // Copies the first string before FreeSlice releases the memory behind it. A null slice or a
    // null first entry gives an empty string.
    auto first = [](char **a) {
        std::string s = a && a[0] ? a[0] : "";
        FreeSlice(a);
        return s;
    };
    for (auto _ : state) {
        char *tid = StartTransaction(toc.constData());
        char *bid = ParseRuleRaw(tid, "@css:#list dd a");
        const int64_t n = QueryBatchResultSize(bid);
        std::vector<std::pair<std::string, std::string>> out(static_cast<size_t>(n));
        // The text and the link are asked for separately with the index of the match, so 3,000
        // chapters cost 6,000 calls into the library, and as many slices to free.
        for (int64_t i = 0; i < n; ++i)
            out[size_t(i)] = {first(ParseRuleStrForParent(bid, "text", i)), first(ParseRuleStrForParent(bid, "href", i))};
        // The batch is ended before the transaction it was made from, and the two id strings are
        // freed last because EndTransaction still reads them.
        EndTransaction(bid);
        EndTransaction(tid);
        FreeStr(bid);
        FreeStr(tid);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_GleanorTocFlow)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadBookshelf(benchmark::State &state)
{
    Folders folders;
    NovelDatabase &db = NovelDatabase::instance();
    // 150,000 chapters are stored before the loop and left unchanged, so the iterations time the
    // same query on the same data.
    yj::novels::bench::storeShelf(50, 3000, [](int b) { return QStringLiteral("第%1章").arg(1000 + b); });
    for (auto _ : state) {
        const QList<BookshelfEntry> shelf = db.loadBookshelf(1);
        if (shelf.size() != 50)
            state.SkipWithError("wrong shelf");
        benchmark::DoNotOptimize(shelf);
    }
}
BENCHMARK(BM_LoadBookshelf)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ShelfPageLoad(benchmark::State &state)
{
    Folders folders;
    yj::novels::bench::storeShelf(50, 3000, [](int b) { return QStringLiteral("第%1章").arg(1000 + b); });
    NovelDatabase::instance().loadDisplayConfig(); // the file is open, as on a page visit
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The optional lets the state be created inside the watched call and destroyed at a chosen
        // point, where a plain local would live to the end of the iteration.
        std::optional<BookshelfState> shelf;
        stalls.watch([&] {
            shelf.emplace();
            // The rows arrive through the event loop, so it has to be turned until all 50 are
            // there. The limit of 60 s ends the wait if they never come, and the check below then
            // reports the failure.
            while (shelf->entries().size() != 50 && clock.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        });
        // Read before the reset, as the entries are gone with the state.
        const bool whole = shelf->entries().size() == 50;
        shelf.reset();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9); // its end included
        if (!whole)
            state.SkipWithError("wrong shelf");
    }
    stalls.report(state);
}
BENCHMARK(BM_ShelfPageLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TocFetchFlow(benchmark::State &state)
{
    const QString toc = corpusToc();
    if (toc.isEmpty())
        return state.SkipWithError("no corpus");
    Folders folders;
    ServerThread servers;
    test::LoopbackFake *site = servers.addSite([page = toc.toUtf8()](test::LoopbackFake &fake) {
        // The path must be the same as in hit.bookUrl below. No delay is set, unlike on the search
        // pages, so the time is not padded by a fixed wait.
        fake.route(QStringLiteral("/book/1/"), test::FakeResponse::html(page));
    });
    NovelDatabase &db = NovelDatabase::instance();
    Json m = Json::object();
    m["bookSourceName"] = "目录源";
    m["bookSourceUrl"] = site->url(QStringLiteral("/")).toStdString();
    m["enabled"] = true;
    m["ruleToc"] = {{"chapterList", "@css:#list dd a"}, {"chapterName", "text"}, {"chapterUrl", "href"}};
    db.saveBookSources({BookSourceBean::fromMap(m)}, [](const QString &) {});
    // The sources are read back because the database holds the id that links the book to its
    // source. first() needs a non-empty list, so the save has to come before it.
    const QList<BookSourceBean> stored = db.loadSources();
    BookInfoBean hit;
    hit.name = QStringLiteral("万古剑主");
    hit.author = QStringLiteral("墨青衫");
    hit.sourceId = stored.first().id.value_or(1);
    hit.bookUrl = site->url(QStringLiteral("/book/1/"));
    const qint64 book = db.upsertSearchedBook(hit);
    db.loadBookWithSource(book, -1);
    yj::bench::StallRuns stalls;
    for (auto _ : state) {
        // watch passes on what the function returns, here the chapters of the finished fetch.
        const QList<BookChapterBean> chapters
            = stalls.watch([&] { return QCoro::waitFor(TocFetcher::instance().fetchTableOfContents(book, -1)); });
        state.SetIterationTime(stalls.lastMs() / 1e3);
        if (chapters.size() != 3000)
            state.SkipWithError("wrong chapter count");
        // With manual time the clock was already read above, so the delete needs no pause. It
        // empties the table for the next fetch, which then stores all chapters again.
        QSqlQuery(db.connection()).exec(QStringLiteral("DELETE FROM book_chapter"));
    }
    stalls.report(state);
}
BENCHMARK(BM_TocFetchFlow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
