// Table of contents, chapter text and the chapter cache against the fake
// book site, on real Gleanor.

#include "NovelTestKit.h"
#include "ScopedClockScale.h"
#include "demo/DemoBookSite.h"
#include "fake/LoopbackFake.h"
#include "novels/cache/ChapterCacheQueue.h"
#include "novels/content/ChapterText.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/BookSourceImporter.h"
#include "novels/search/BookSearcher.h"
#include "novels/toc/TocFetcher.h"
#include "platform/overlays/ToastService.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace yj::novels;
using yj::test::FakeResponse;
using yj::test::GleanorCounters;
using yj::test::NovelLogCapture;
using yj::test::LoopbackFake;

namespace {

// Members are built in the order they are declared: the fixture comes before the database
// reference and the fake site, and is destroyed last. The constructor body then finds all of them
// ready.
class ChapterFetchTest : public ::testing::Test {
protected:
    ChapterFetchTest()
    {
        yj::demo::installBookSite(site, QString());
        // The sources are written for this site's own address, so their rules lead back to the
        // fake.
        Json list = Json::parse(yj::demo::bookSiteSourcesJson(site.url(QString())).toStdString());
        // A second source of the same site whose book pages hold no list
        // address: its books' addresses are their list pages.
        Json plain = list[0];
        plain["bookSourceName"] = "直接目录";
        // Its own address keeps this source apart from the first one, though both are served by
        // the same site.
        plain["bookSourceUrl"] = site.url(QStringLiteral("/plain")).toStdString();
        plain["ruleBookInfo"] = Json::object();
        BookSourceImporter::instance().saveBookSources({BookSourceBean::fromMap(list[0]), BookSourceBean::fromMap(plain)});
        // The database holds the two sources saved above, so the first and the last are the normal
        // one and the plain one.
        sourceId = *db.loadSources().first().id;
        plainSourceId = *db.loadSources().last().id;
    }

    // Stores book n of the site with its link to the UTF-8 source (current).
    qint64 addBook(int n, const QString &bookPath = {}, bool plain = false)
    {
        BookInfoBean hit;
        // The number is part of the name, so different numbers make different books. Two calls
        // with the same number name the same book.
        hit.name = QStringLiteral("书%1").arg(n);
        hit.author = QStringLiteral("人");
        hit.sourceId = plain ? plainSourceId : sourceId;
        // Without a path the address is the book's page: addBook(1) gives /b/1.html. With the
        // plain source, the path given is fetched as the chapter list itself.
        hit.bookUrl = site.url(bookPath.isEmpty() ? QStringLiteral("/b/%1.html").arg(n) : bookPath);
        const qint64 id = db.upsertSearchedBook(hit);
        db.loadBookWithSource(id, -1);
        return id;
    }

    // For fetches that should succeed. Tests that expect an exception hand the fetcher's task to
    // failureOf instead.
    QList<BookChapterBean> fetch(qint64 book, TocFetchOptions options = {})
    {
        return yj::test::valueOf(TocFetcher::instance().fetchTableOfContents(book, -1, std::move(options)));
    }

    // Returns -1 when there is no row to read, so a failed query cannot pass for a count of zero.
    int rows(const QString &sql)
    {
        QSqlQuery query(db.connection());
        EXPECT_TRUE(query.exec(sql));
        return query.next() ? query.value(0).toInt() : -1;
    }

    yj::test::NovelFixture fixture;
    NovelDatabase &db = NovelDatabase::instance();
    LoopbackFake site;
    qint64 sourceId = 0;
    qint64 plainSourceId = 0;
};

} // namespace

TEST_F(ChapterFetchTest, ChainedListPagesAreFetchedOnceAndStored)
{
    // Compared with the counters at the end of the test: whatever the fetches add must be given
    // back by then.
    const GleanorCounters before = GleanorCounters::now();
    // Must exist before the fetch in order to catch its log lines.
    NovelLogCapture log;
    const qint64 book = addBook(1);
    const QList<BookChapterBean> stored = fetch(book);
    QStringList names;
    for (const auto &c : stored)
        names << *c.name;
    EXPECT_EQ(names, (QStringList{q("第1章 1-1"), q("第2章 1-2"), q("第3章 1-3"), q("第4章 1-4"), q("第5章 1-5")}))
        << "newest block cut, heading and \"null\" entry dropped";
    EXPECT_GT(stored[0].id, 0);
    // The stored address is the full one with the site's host, ready to be requested without the
    // list page.
    EXPECT_EQ(stored[2].url, site.url(QStringLiteral("/c/1/3.html")));
    // The real list address through tocUrl; every list page once, the empty
    // fourth page ends the fetch.
    EXPECT_EQ(site.requestsTo(QStringLiteral("/b/1.html")).size(), 1);
    for (const char *p : {"/toc/1.html", "/toc/1_p2.html", "/toc/1_p3.html", "/toc/1_p4.html"})
        EXPECT_EQ(site.requestsTo(q(p)).size(), 1) << p;
    // The fetch also writes the newest chapter's name to the book, not just the chapter rows.
    EXPECT_EQ(db.loadBook(book).lastChapter, q("第5章 1-5"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM book_chapter WHERE url = ''")), 0);
    // The number logged is the five chapters kept, after the dropped entries are gone.
    EXPECT_TRUE(log.contains(q("目录解析完成,目录数量:5")));
    // Every request of the fetch carried the book page's host.
    EXPECT_EQ(site.requests().last().header("host"), ruleHostOf(site.url()).toUtf8());

    // A refresh keeps the stored ids and texts.
    db.storeChapterText(stored[0].id, q("已缓存"));
    const QList<BookChapterBean> again = fetch(book);
    // The second fetch finds the stored rows again and updates them in place. New rows would have
    // new ids and lose the cached text.
    EXPECT_EQ(again[0].id, stored[0].id);
    EXPECT_EQ(db.loadStoredChapterText(stored[0].id), q("已缓存"));
    EXPECT_EQ(GleanorCounters::now(), before);
}

TEST_F(ChapterFetchTest, DontSaveLatestOnlyAndTheBookPageFallback)
{
    const qint64 book = addBook(1);
    TocFetchOptions latest;
    // The two options are independent: dontSave keeps the result out of the database, and
    // latestOnly shortens the list.
    latest.dontSave = true;
    latest.latestOnly = true;
    const QList<BookChapterBean> last = fetch(book, latest);
    // Three of the book's five chapters come back, from chapter 2 to chapter 5, so the last entry
    // is still the newest.
    ASSERT_EQ(last.size(), 3);
    EXPECT_EQ(last[0].name, q("第2章 1-2"));
    EXPECT_EQ(last[2].name, q("第5章 1-5"));
    // An id of 0 marks a chapter that has no row. The book, the source and the full address are
    // filled in all the same.
    EXPECT_EQ(last[0].id, 0);
    EXPECT_EQ(last[0].bookId, book);
    EXPECT_EQ(last[0].sourceId, sourceId);
    EXPECT_EQ(last[0].url, site.url(QStringLiteral("/c/1/2.html")));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM book_chapter")), 0);

    // A book page that does not answer 200 leaves the book's address as the
    // list address.
    NovelLogCapture log;
    site.route(QStringLiteral("/gone/1.html"), FakeResponse::code(404));
    const qint64 gone = addBook(4, QStringLiteral("/gone/1.html"));
    // The 404 on the book page is no failure by itself: the fetch goes on with that address as the
    // list, which gives no chapters.
    EXPECT_TRUE(fetch(gone).isEmpty());
    EXPECT_TRUE(log.contains(q("解析真正的目录请求失败 ") + site.url(QStringLiteral("/gone/1.html"))));
    // Two requests for one address: first as the book page, to look for the list address, then as
    // the list page.
    EXPECT_EQ(site.requestsTo(QStringLiteral("/gone/1.html")).size(), 2);
}

TEST_F(ChapterFetchTest, StatusesCancelAndEmptyLists)
{
    NovelLogCapture log;
    site.route(QStringLiteral("/e500.html"), FakeResponse::code(500));
    site.route(QStringLiteral("/e404.html"), FakeResponse::code(404));
    site.route(QStringLiteral("/empty.html"), FakeResponse::html("<html><dl id=\"list\"></dl></html>"));
    // The plain source takes the book's address as its list page, so the status below is met by
    // the list request and not by a book page.
    const qint64 failing = addBook(6, QStringLiteral("/e500.html"), true);
    // A 500 fails the fetch with an exception, while the 404 and the empty list below end in an
    // empty result.
    EXPECT_EQ(yj::test::failureOf(TocFetcher::instance().fetchTableOfContents(failing, -1)), q("网络错误500"));
    EXPECT_TRUE(log.contains(q(" 目录解析错误[使用规则BookTocRuleBean{")));
    EXPECT_TRUE(log.contains(q("目录解析错误:") + site.url(QStringLiteral("/e500.html")) + q(",网络错误500")));

    for (const char *path : {"/e404.html", "/empty.html"}) {
        // The path's length gives each case its own book number: "/e404.html" has 10 characters
        // and makes book 20, "/empty.html" has 11 and makes book 21.
        const qint64 book = addBook(QString::fromLatin1(path).size() + 10, q(path), true);
        EXPECT_TRUE(fetch(book).isEmpty()) << path;
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM book_chapter")), 0);

    // A cancel before the first request: "用户取消", no request, the id gone.
    const qint64 book = addBook(1);
    const int before = int(site.requests().size());
    TocFetchOptions options;
    QString id;
    // The callback runs before the first request, so cancelling inside it tests the earliest point
    // at which a fetch can be stopped.
    options.onTaskId = [&](const QString &taskId) {
        id = taskId;
        TocFetcher::instance().cancel(taskId);
        // An empty id must leave nothing behind; the set of cancelled ids is checked below and has
        // to be empty.
        TocFetcher::instance().cancel(QString());
    };
    EXPECT_EQ(yj::test::failureOf(TocFetcher::instance().fetchTableOfContents(book, -1, options)), q("用户取消"));
    EXPECT_EQ(site.requests().size(), before);
    // The id is taken out again when the fetch ends, so the set does not grow with each cancelled
    // fetch.
    EXPECT_TRUE(TocFetcher::instance().cancelledTaskIds().isEmpty());
    // Proves that the callback ran; without it the id would still be empty.
    EXPECT_FALSE(id.isEmpty());

    // `queue` holds the pages still to fetch and `queued` the addresses already taken, starting
    // with the current page.
    QStringList queue, queued{QStringLiteral("http://h/toc/1.html")};
    // The relative link resolves to the page it stands on, which is already taken, so it is not
    // added. This is what keeps a page that links to itself from being fetched again.
    TocFetcher::enqueueNextTocLink(QStringLiteral("http://h/toc/1.html"), QStringLiteral("/toc/1.html"), queue, queued);
    TocFetcher::enqueueNextTocLink(QStringLiteral("http://h/toc/1.html"), QStringLiteral("null"), queue, queued);
    TocFetcher::enqueueNextTocLink(QStringLiteral("http://h/toc/1.html"), QStringLiteral(" /toc/2.html "), queue, queued);
    EXPECT_EQ(queue, QStringList{QStringLiteral("http://h/toc/2.html")});
}

// The same number of chapters by two ways: one long page, and a chain of thirty pages that must be
// followed to its end.
TEST_F(ChapterFetchTest, ThreeThousandChaptersOnOnePageAndOnThirty)
{
    const qint64 one = addBook(5);
    EXPECT_EQ(fetch(one).size(), 3000);
    const qint64 thirty = addBook(7, QStringLiteral("/toc/5_30.html"), true);
    // Same addresses as the first book: the unique index keeps them there.
    TocFetchOptions keep;
    keep.dontSave = true;
    EXPECT_EQ(fetch(thirty, keep).size(), 3000);
    // The thirtieth page was reached, and fetched once.
    EXPECT_EQ(site.requestsTo(QStringLiteral("/toc/5_30_p30.html")).size(), 1);
}

// Every page links to the next number, so the chain has no end and only the page limit can stop
// the fetch.
TEST_F(ChapterFetchTest, ListPagesStopAfterFiveHundred)
{
    NovelLogCapture log;
    site.route(QStringLiteral("/loop/*"), [](const yj::test::RecordedRequest &r) {
        // For /loop/7.html the part after the second slash is "7.html"; without its last five
        // characters it is 7. The page then lists chapter 7 and links to /loop/8.html.
        const int n = QString::fromUtf8(r.path()).section(QLatin1Char('/'), 2).chopped(5).toInt();
        return FakeResponse::html(QStringLiteral("<dl id=\"list\"><dd><a href=\"/c/x/%1.html\">第%1章</a></dd></dl>"
                                                 "<span class=\"next\">/loop/%2.html</span>")
                                      .arg(n)
                                      .arg(n + 1)
                                      .toUtf8());
    });
    const qint64 book = addBook(8, QStringLiteral("/loop/1.html"), true);
    // Reaching the limit is not a failure: the chapters from the 500 pages read, one on each, are
    // still returned, and the log says why the list ends.
    EXPECT_EQ(fetch(book).size(), 500);
    EXPECT_TRUE(log.contains(q("目录分页超过500页")));
}

TEST_F(ChapterFetchTest, ChapterTextOverPagesAndItsLimits)
{
    const GleanorCounters before = GleanorCounters::now();
    NovelLogCapture log;
    const qint64 book = addBook(1);
    const QList<BookChapterBean> ch = fetch(book);
    ASSERT_EQ(ch.size(), 5);

    // Two pages, joined and stored.
    EXPECT_EQ(yj::test::valueOf(getChapterContent(ch[1].id, ch[2].id, false)),
              yj::demo::bookSiteChapterText(1, 2, 1) + yj::demo::bookSiteChapterText(1, 2, 2));
    EXPECT_EQ(db.loadStoredChapterText(ch[1].id).size(), (yj::demo::bookSiteChapterText(1, 2, 1) + yj::demo::bookSiteChapterText(1, 2, 2)).size());
    // Its next link is chapter 2's address: the chapter ends there.
    EXPECT_EQ(yj::test::valueOf(getChapterContent(ch[0].id, ch[1].id, false)), yj::demo::bookSiteChapterText(1, 1, 1));
    // Still the one request made for chapter 2 itself: reading chapter 1 recognised the address of
    // the following chapter and did not fetch it.
    EXPECT_EQ(site.requestsTo(QStringLiteral("/c/1/2.html")).size(), 1);
    // "null" and a missing link end the chapter.
    EXPECT_EQ(yj::test::valueOf(getChapterContent(ch[3].id, std::nullopt, false)), yj::demo::bookSiteChapterText(1, 4, 1));
    EXPECT_EQ(yj::test::valueOf(getChapterContent(ch[4].id, std::nullopt, false)), yj::demo::bookSiteChapterText(1, 5, 1));
    // Eleven pages: fails after the tenth request, nothing stored.
    EXPECT_EQ(yj::test::failureOf(getChapterContent(ch[2].id, std::nullopt, false)), q("正文分页超过十页"));
    // The limit is checked before the next request goes out, so page 10 is fetched and page 11 is
    // not.
    EXPECT_EQ(site.requestsTo(QStringLiteral("/c/1/3_10.html")).size(), 1);
    EXPECT_EQ(site.requestsTo(QStringLiteral("/c/1/3_11.html")).size(), 0);
    // The ten pages already read are thrown away, so a cut chapter cannot later be taken for a
    // complete one.
    EXPECT_EQ(db.loadStoredChapterText(ch[2].id), QString());
    EXPECT_EQ(log.count(q("正文获取异常 Exception: 正文分页超过十页")), 1);
    // Later pages reuse the first page's headers.
    EXPECT_EQ(site.requestsTo(QStringLiteral("/c/1/2_2.html")).first().header("host"), ruleHostOf(site.url()).toUtf8());

    // Cached: no request; forced: fetched and replaced.
    db.storeChapterText(ch[4].id, q("旧"));
    const int requests = int(site.requests().size());
    // One character is enough for the reader to use the stored text. The cache run is stricter and
    // fetches such a chapter again.
    EXPECT_EQ(yj::test::valueOf(getChapterContent(ch[4].id, std::nullopt, false)), q("旧"));
    EXPECT_EQ(site.requests().size(), requests);
    EXPECT_EQ(yj::test::valueOf(getChapterContent(ch[4].id, std::nullopt, true)), yj::demo::bookSiteChapterText(1, 5, 1));
    EXPECT_EQ(db.loadStoredChapterText(ch[4].id), yj::demo::bookSiteChapterText(1, 5, 1));

    // Id 0 is fetched but not stored; a failing page keeps the cached text.
    ChapterTextOptions unsaved;
    // With id 0 there is no row to look things up from, so the source and the address are passed
    // in.
    unsaved.source = db.loadChapterSource(ch[4].id);
    unsaved.url = site.url(QStringLiteral("/c/1/5.html"));
    EXPECT_EQ(yj::test::valueOf(fetchChapterText(0, unsaved)), yj::demo::bookSiteChapterText(1, 5, 1));
    unsaved.url = site.url(QStringLiteral("/c/1/99.html"));
    EXPECT_EQ(yj::test::failureOf(fetchChapterText(0, unsaved)), q("正文请求失败[404] ") + site.url(QStringLiteral("/c/1/99.html")));
    EXPECT_EQ(GleanorCounters::now(), before);
}

// A chapter page that never answers, or that redirects to itself, fails the
// chapter in the request's own words (what the reader's failure page shows),
// never with a status the site did not send; nothing is stored.
TEST_F(ChapterFetchTest, AChapterRequestThatTimesOutOrLoopsSaysSo)
{
    // ruleTimeouts() gives access to shared settings. The copy is put back by the guard below,
    // also when an ASSERT leaves the test early, so later tests keep the usual limits.
    const RuleTimeouts saved = ruleTimeouts();
    // Short enough for the page that hangs to fail quickly.
    ruleTimeouts().pageReceiveMs = 300;
    const auto restore = qScopeGuard([saved] { ruleTimeouts() = saved; });
    const qint64 book = addBook(1);
    const QList<BookChapterBean> ch = fetch(book);
    ASSERT_EQ(ch.size(), 5);
    // The routes are replaced after the list is fetched, so the chapters have their stored
    // addresses and only the text requests meet the trouble.
    site.route(QUrl(*ch[3].url).path(), FakeResponse::hanging());
    // The target is the address itself, so following the redirect cannot end except at the
    // client's limit.
    site.route(QUrl(*ch[4].url).path(), FakeResponse::redirect(*ch[4].url));
    const struct {
        qsizetype index;
        const char *words;
    } cases[] = {{3, "服务器响应超时"}, {4, "服务器重定向次数过多（循环重定向）"}};
    for (const auto &c : cases) {
        const std::optional<QString> failure = yj::test::failureOf(getChapterContent(ch[c.index].id, std::nullopt, false));
        ASSERT_TRUE(failure) << c.words;
        // Compares the beginning, which holds the chapter's address and the reason, and leaves
        // open what follows.
        EXPECT_TRUE(failure->startsWith(q("正文请求错误[") + *ch[c.index].url + q("]:") + q(c.words))) << failure->toStdString();
        EXPECT_FALSE(failure->contains(q("状态码"))) << failure->toStdString();
        EXPECT_EQ(db.loadStoredChapterText(ch[c.index].id), QString());
    }
}

TEST_F(ChapterFetchTest, AFailingReplaceRuleFailsTheChapterAndKeepsTheCache)
{
    const qint64 book = addBook(4);
    const QList<BookChapterBean> ch = fetch(book);
    ASSERT_EQ(ch.size(), 2);
    // A line long enough for a nested repeat to run into the engine's match
    // limit (a count of steps, not a time).
    site.route(QUrl(*ch[0].url).path(),
               FakeResponse::html(q("<html><body><div id=\"content\">%1</div></body></html>")
                                      .arg(QString(60, QChar(0x5b57)))
                                      .toUtf8()));
    // replaceRegex is written into the source's rule; failure is the beginning of the message it
    // must lead to.
    struct Case {
        const char *name;
        const char *replaceRegex;
        const char *failure;
    };
    const Case cases[] = {
        {"a pattern that does not compile", R"(##(a##$)", "替换规则错误:"},
        {"a pattern past the match limit", R"(##(.+)+\d##x)", "替换规则错误:匹配超出引擎限制->"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stored again for each case, so the check at the end does not depend on the case before.
        db.storeChapterText(ch[0].id, q("旧文"));
        QSqlQuery update(db.connection());
        // Has no WHERE and so changes both sources, whichever one the book uses.
        update.prepare(QStringLiteral("UPDATE book_sources SET ruleContent = ?"));
        update.addBindValue(QString::fromStdString(
            Json{{"content", "@css:#content@text"}, {"replaceRegex", c.replaceRegex}}.dump()));
        ASSERT_TRUE(update.exec());
        // The fetch is forced, because the stored text would otherwise be returned without the
        // rule being run.
        const std::optional<QString> failure = yj::test::failureOf(getChapterContent(ch[0].id, std::nullopt, true));
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->startsWith(q(c.failure))) << failure->toStdString();
        EXPECT_EQ(db.loadStoredChapterText(ch[0].id), q("旧文"));
    }
}

// A source that strips its own address from its pages: the sentence around
// the address stays in the stored chapter.
TEST_F(ChapterFetchTest, AReplaceRuleCutsOnlyTheSiteAddressFromTheStoredChapter)
{
    const qint64 book = addBook(4);
    const QList<BookChapterBean> ch = fetch(book);
    ASSERT_EQ(ch.size(), 2);
    site.route(QUrl(*ch[0].url).path(),
               FakeResponse::html(q("<html><body><div id=\"content\">第一章　风起。请记住本站域名biquge.com，"
                                    "第１２３回。</div></body></html>")
                                      .toUtf8()));
    QSqlQuery update(db.connection());
    // The pattern has two alternatives, the address and white space, and no replacement, so
    // whatever matches is cut.
    update.prepare(QStringLiteral("UPDATE book_sources SET ruleContent = ?"));
    update.addBindValue(QString::fromStdString(
        Json{{"content", "@css:#content@text"}, {"replaceRegex", R"(##\w+\.com|\s)"}}.dump()));
    ASSERT_TRUE(update.exec());
    // \w has to match ASCII letters only: if Chinese characters counted, the whole run "请记住本站域名"
    // before the address would be cut with it. \s does take the wide space after "第一章", and the
    // full-width digits stay as they are.
    EXPECT_EQ(yj::test::valueOf(getChapterContent(ch[0].id, std::nullopt, true)),
              q("第一章风起。请记住本站域名，第１２３回。"));
    EXPECT_EQ(db.loadStoredChapterText(ch[0].id), q("第一章风起。请记住本站域名，第１２３回。"));
}

TEST_F(ChapterFetchTest, CacheRunsSkipCachedChaptersAndRefuseASecondRun)
{
    yj::ToastService::instance().clearHistory();
    const qint64 book = addBook(4);
    const QList<BookChapterBean> ch = fetch(book);
    ChapterCacheQueue &queue = ChapterCacheQueue::instance();
    // Three characters count as cached and one does not, so the run must skip the first chapter
    // and fetch the second.
    db.storeChapterText(ch[0].id, q("长文本"));
    db.storeChapterText(ch[1].id, q("一"));
    int changes = 0;
    queue.setOnChange([&] { ++changes; });
    yj::test::await(queue.runChapterCache(book));
    // The end of the run and the release of the last slot are separate events, so the test waits
    // for the gate as well.
    EXPECT_TRUE(yj::test::spinUntil([&] { return queue.gate().running() == 0; }));
    EXPECT_EQ(db.loadStoredChapterText(ch[1].id), yj::demo::bookSiteChapterText(4, 2, 1)) << "one character is not cached";
    // Skipped means not requested at all, not fetched and then discarded.
    EXPECT_EQ(site.requestsTo(QStringLiteral("/c/4/1.html")).size(), 0);
    EXPECT_GE(changes, 2);
    EXPECT_TRUE(yj::ToastService::instance().history().contains(q("缓存任务结束")));
    EXPECT_FALSE(queue.currentBook().has_value());

    const int requests = int(site.requests().size());
    yj::test::await(queue.runChapterCache(book));
    EXPECT_TRUE(yj::ToastService::instance().history().contains(q("全部已缓存")));
    // With both chapters stored by the first run, the second has nothing to fetch and just shows
    // its toast.
    EXPECT_EQ(site.requests().size(), requests);

    // A 3,000-chapter book: a second run while chapters wait is refused;
    // cancelling empties the queue, started chapters still store their text.
    const qint64 big = addBook(5);
    fetch(big);
    // Kept in a variable and not awaited, so the run is still going during the checks. The 20
    // limits how many chapters it takes: 5 started and 15 waiting, out of 3,000.
    auto run = queue.runChapterCache(big, -1, 20);
    EXPECT_EQ(queue.pending().size(), 15) << "five started at once";
    // The refused call returns by itself and leaves the first run as it was.
    yj::test::await(queue.runChapterCache(book));
    EXPECT_TRUE(yj::ToastService::instance().history().contains(q("已经有缓存任务...")));
    queue.cancelChapterCache();
    // Cancelling also lets the first run finish; without that, this wait would last until all 20
    // chapters were done.
    yj::test::await(std::move(run));
    EXPECT_TRUE(yj::test::spinUntil([&] { return queue.gate().running() == 0; }));
    QSqlQuery cached(db.connection());
    // Uses the same measure as the cache run, where two characters or more count as cached.
    ASSERT_TRUE(cached.exec(QStringLiteral("SELECT COUNT(*) FROM book_chapter WHERE LENGTH(content) >= 2 AND bookId = %1").arg(big)));
    ASSERT_TRUE(cached.next());
    // The five chapters already started must store their text. The upper bound leaves room for one
    // more and is far below the 20 asked for, so the waiting ones were dropped.
    EXPECT_GE(cached.value(0).toInt(), 5);
    EXPECT_LE(cached.value(0).toInt(), 6);
}
