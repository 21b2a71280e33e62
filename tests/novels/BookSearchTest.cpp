// Book search: the gate, one source against the fake book site (UTF-8, GBK,
// the POST behind a 302, the 8 s bound, validation mode), the rounds over
// many sources, and the merge of hits into the result list.

#include "NovelTestKit.h"
#include "ScopedClockScale.h"
#include "demo/DemoBookSite.h"
#include "fake/LoopbackFake.h"
#include "fake/TestCertificate.h"
#include "novels/database/NovelDatabase.h"
#include "novels/search/BookSearcher.h"
#include "novels/search/SearchResultList.h"
#include "novels/requests/UrlTemplate.h"
#include <QCoroTimer>
#include <QTest>
#include "platform/time/Clock.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace yj::novels;
using yj::test::FakeResponse;
using yj::test::NovelLogCapture;
using yj::test::LoopbackFake;

namespace {

// Stores a source of the fake site and returns it as read back.
BookSourceBean saveSource(const QString &name, const QString &base, const QString &searchUrl, bool enabled = true)
{
    // The rules come from the demo site, so tests vary only the name, the addresses and the
    // enabled flag. Each rule text is parsed first and goes into the map as JSON, not as a string.
    Json m = Json::object();
    m["bookSourceName"] = name.toStdString();
    m["bookSourceUrl"] = base.toStdString();
    m["enabled"] = enabled;
    m["searchUrl"] = searchUrl.toStdString();
    m["ruleSearch"] = Json::parse(yj::demo::bookSiteRuleSearch().toStdString());
    m["ruleBookInfo"] = Json::parse(yj::demo::bookSiteRuleBookInfo().toStdString());
    m["ruleToc"] = Json::parse(yj::demo::bookSiteRuleToc().toStdString());
    m["ruleContent"] = Json::parse(yj::demo::bookSiteRuleContent().toStdString());
    BookSourceBean fresh = BookSourceBean::fromMap(m);
    NovelDatabase::instance().saveBookSources({fresh}, [](const QString &) {});
    // The map carries no id, while callers need one (they read *source.id), so the stored row is
    // looked up by its address. loadSources also returns disabled sources, so this works with
    // enabled false.
    for (const BookSourceBean &s : NovelDatabase::instance().loadSources())
        if (s.bookSourceUrl == base)
            return s;
    ADD_FAILURE() << "source not stored";
    return fresh;
}

// Gives the first column of the first row, or -1 when there is no row, so a failed statement
// cannot pass for a count of zero.
int count(const QString &sql)
{
    QSqlQuery query(NovelDatabase::instance().connection());
    EXPECT_TRUE(query.exec(sql));
    return query.next() ? query.value(0).toInt() : -1;
}

// One source's search; onDone runs only after an answer with status 200 was
// parsed (expectDone), never after an error status or a failure.
QList<BookInfoBean> searchOne(const BookSourceBean &source, const QString &key, bool exact = false,
                              std::optional<BookSourceBean> validated = std::nullopt, bool expectDone = true)
{
    std::optional<BookSearchUrlBean> request = buildSourceRequest(source);
    EXPECT_TRUE(request);
    // Address and body are filled from the same two variables, with the page fixed at 1:
    // "/s.php?k={{key}}&p={{page}}" with the key 我的 reaches the site as
    // "k=%E6%88%91%E7%9A%84&p=1".
    UrlTemplateFiller filler;
    filler.variables.insert(QStringLiteral("page"), qint64(1));
    filler.variables.insert(QStringLiteral("key"), searchKeyValue(key));
    request->url = fillUrlTemplate(filler, request->url);
    if (request->body)
        request->body = fillUrlTemplate(filler, request->body);
    // The name and author to match are set on every call but decide only when exact is true;
    // otherwise hits by other authors come through as well.
    request->exactMatch = exact;
    request->matchName = key;
    request->matchAuthor = QStringLiteral("唐家三少");
    QList<BookInfoBean> hits;
    bool done = false;
    // Passing a bean as validated turns on validation mode, in which hits are reported but not
    // stored. Both callbacks write to locals of this function, so the task has to be over before
    // it returns.
    yj::test::await(searchBooksWithSource(BookSearcher::instance(), *request,
                                          [&](const BookInfoBean &b) { hits << b; }, [&] { done = true; }, validated));
    // An empty hit list alone does not say whether the page held no books or the search failed;
    // done tells the two apart.
    EXPECT_EQ(done, expectDone) << request->url.toStdString();
    return hits;
}

// The members are built in the order declared, so fixture is ready before site and outlives it.
// The constructor body then puts the standard book pages on site, and single tests add or replace
// routes on the same server.
class BookSearchTest : public ::testing::Test {
protected:
    BookSearchTest() { yj::demo::installBookSite(site, QString()); }
    yj::test::NovelFixture fixture;
    LoopbackFake site;
};

} // namespace

// acquire counts a caller at once, even one that must wait, and returns the count. release lowers
// it and wakes the waiters together once it is back at the limit; a woken waiter is not counted a
// second time.
TEST(ConcurrencyGateTest, WaitersCountAndWakeTogether)
{
    ConcurrencyGate gate(2);
    EXPECT_EQ(yj::test::await(gate.acquire()), 1);
    EXPECT_EQ(yj::test::await(gate.acquire()), 2);
    bool third = false, idle = false;
    // The captures belong to the lambda object, not to the coroutine frame, so the lambda must
    // stay alive until its coroutine has finished.
    auto waiting = [&]() -> QCoro::Task<void> {
        co_await gate.acquire();
        third = true;
    };
    auto idling = [&]() -> QCoro::Task<void> {
        co_await gate.whenIdle();
        idle = true;
    };
    // A QCoro task runs at the call up to its first suspension, so the waiter is already counted
    // when running() is read: 2 + 1 = 3. Waiting for idle adds nothing to the count.
    waiting();
    idling();
    EXPECT_EQ(gate.running(), 3);
    // A waiter woken too early gets its chance to run here; without it the next check could pass
    // only because the event loop had not turned.
    QCoreApplication::processEvents();
    EXPECT_FALSE(third);
    // Three acquires need three releases: the count goes to 2, which lets the waiter go on, then
    // to 1, which is not idle yet, then to 0, which ends whenIdle.
    gate.release();
    EXPECT_TRUE(yj::test::spinUntil([&] { return third; }));
    gate.release();
    QCoreApplication::processEvents();
    EXPECT_FALSE(idle);
    gate.release();
    EXPECT_TRUE(yj::test::spinUntil([&] { return idle; }));
    EXPECT_EQ(gate.running(), 0);

    // Eight running and one waiter from each of two users: the first release
    // wakes nobody, the second wakes both.
    ConcurrencyGate eight(8);
    for (int i = 0; i < 8; ++i)
        yj::test::await(eight.acquire());
    int woken = 0;
    auto wait = [&]() -> QCoro::Task<void> {
        co_await eight.acquire();
        ++woken;
    };
    wait();
    wait();
    EXPECT_EQ(eight.running(), 10);
    // The count falls from 10 to 9, still above the limit of 8; only the next release reaches 8.
    eight.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(woken, 0);
    EXPECT_TRUE(eight.hasWaiters());
    eight.release();
    EXPECT_TRUE(yj::test::spinUntil([&] { return woken == 2; }));
    // The two woken waiters hold slots of their own, so 8 are still counted here and 8 releases
    // bring the gate to 0.
    for (int i = 0; i < 8; ++i)
        eight.release();

    // A gate nobody holds is idle from the start, so whenIdle must not suspend: at_once is checked
    // right after the call, with no turn of the event loop between.
    ConcurrencyGate unused(3);
    bool at_once = false;
    auto check = [&]() -> QCoro::Task<void> {
        co_await unused.whenIdle();
        at_once = true;
    };
    check();
    EXPECT_TRUE(at_once);
}

TEST(AsyncFifoLockTest, GrantsInTheOrderAsked)
{
    AsyncFifoLock lock;
    QStringList order;
    // The name is taken by value so that it lives in the coroutine frame; a reference to the
    // caller's temporary would dangle after the first suspension.
    auto worker = [&](QString name) -> QCoro::Task<void> {
        co_await lock.lock();
        order << name + QStringLiteral("+");
        // Sleeping while the lock is held gives the other workers time to break in. If they could,
        // "b+" would turn up before "a-".
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        order << name + QStringLiteral("-");
        lock.unlock();
    };
    worker(QStringLiteral("a"));
    worker(QStringLiteral("b"));
    worker(QStringLiteral("c"));
    EXPECT_TRUE(yj::test::spinUntil([&] { return order.size() == 6; }));
    EXPECT_EQ(order, (QStringList{"a+", "a-", "b+", "b-", "c+", "c-"}));
    EXPECT_FALSE(lock.isLocked());
}

TEST_F(BookSearchTest, Utf8SourceStoresCleanedHitsWithAbsoluteAddresses)
{
    // Read before anything is stored or searched and compared after the first search, which
    // therefore has to bring these counters back to where they started.
    const yj::test::GleanorCounters before = yj::test::GleanorCounters::now();
    const BookSourceBean source = saveSource(q("站"), site.url(QString()), q("/s.php?k={{key}}&p={{page}}"));
    const QList<BookInfoBean> hits = searchOne(source, QString());
    ASSERT_EQ(hits.size(), 3) << "the book without author is skipped";
    EXPECT_EQ(hits[0].name, q("斗罗大陆"));
    EXPECT_EQ(hits[0].bookUrl, site.url(QStringLiteral("/b/1.html")));
    EXPECT_EQ(hits[0].coverUrl, site.url(QStringLiteral("/cover/1.html")));
    EXPECT_EQ(hits[0].kind, q("玄幻|连载"));
    EXPECT_EQ(hits[1].author, q("唐 三"));
    EXPECT_EQ(hits[1].sourceId, *source.id);
    EXPECT_GT(hits[1].id, 0);
    // Each hit gives a book row and a row that links it to the source. The links have used = 0:
    // being found by a search does not make a source the book's current one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM book")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM book_comb_source WHERE used = 0")), 3);
    EXPECT_EQ(yj::test::GleanorCounters::now(), before);

    // The keyword reaches the UTF-8 site as UTF-8.
    searchOne(source, q("我的"));
    EXPECT_TRUE(site.requests().last().target.contains("k=%E6%88%91%E7%9A%84&p=1"));
    // "#", "&" and "+" reach the site as typed.
    searchOne(source, q("C++ A&B#"));
    // Left unescaped, "&" would end the parameter, "#" would begin a fragment and "+" could be
    // read as a blank, so the value is compared as the site decodes it.
    EXPECT_EQ(site.requests().last().query(QStringLiteral("k")), q("C++ A&B#"));
}

TEST_F(BookSearchTest, GbkSitesGetGbkBytesAndAnswerInGbk)
{
    for (const char *path : {"/gbk/s.php", "/gbkcaps/s.php", "/gbkplain/s.php"}) {
        // The option object after the comma sets the charset for the key. 我的 becomes CE D2 B5 C4,
        // two bytes a character, where UTF-8 would need three.
        const BookSourceBean source = saveSource(q(path), site.url(q(path)),
                                                 site.url(q(path)) + q("?k={{key}}&p={{page}},{\"charset\":\"gbk\"}"));
        EXPECT_TRUE(searchOne(source, q("我的")).isEmpty());
        EXPECT_TRUE(site.requests().last().target.endsWith("?k=%CE%D2%B5%C4&p=1")) << site.requests().last().target.data();
        // The first key found nothing and only served to check the bytes sent. This one has hits,
        // whose names are compared as text and so prove that the answer was decoded as GBK too.
        const QList<BookInfoBean> hits = searchOne(source, q("斗罗"));
        ASSERT_EQ(hits.size(), 2) << path;
        EXPECT_EQ(hits[0].name, q("斗罗大陆")) << path;
        EXPECT_EQ(hits[0].author, q("唐家三少")) << path;
    }
}

TEST_F(BookSearchTest, PostBehindA302IsRetriedAsGet)
{
    NovelLogCapture log;
    const BookSourceBean source
        = saveSource(q("旧"), site.url(QStringLiteral("/s")), site.url(QStringLiteral("/s/search.php,{\"method\":\"POST\",\"body\":\"k={{key}}\"}")));
    const QList<BookInfoBean> hits = searchOne(source, q("斗罗"));
    EXPECT_EQ(hits.size(), 3);
    // This refers to the site's own record of requests. The size check has to stop the test when
    // it fails, because the next line indexes the last but one.
    const QList<yj::test::RecordedRequest> &r = site.requests();
    ASSERT_GE(r.size(), 2);
    EXPECT_EQ(r[r.size() - 2].method, "POST");
    EXPECT_EQ(r.last().method, "GET");
    EXPECT_EQ(r.last().target, "/s/r.php?id=1");
    // The repeated request carries everything in its address; the body of the POST must not travel
    // along.
    EXPECT_TRUE(r.last().body.isEmpty());
    EXPECT_TRUE(log.contains(q("302 error 重构请求->") + site.url(QStringLiteral("/s/r.php?id=1"))));

    // An absolute location is used as it is.
    site.route("POST", QStringLiteral("/abs/search.php"), FakeResponse::redirect(site.url(QStringLiteral("/s/r.php?id=2"))));
    const BookSourceBean absolute = saveSource(q("绝对"), site.url(QStringLiteral("/abs")),
                                               site.url(QStringLiteral("/abs/search.php,{\"method\":\"POST\",\"body\":\"k\"}")));
    EXPECT_EQ(searchOne(absolute, q("斗罗")).size(), 3);
    // The id tells the redirects apart: 2 can only come from the location registered above, while
    // the standard route leads to id=1.
    EXPECT_EQ(site.requests().last().target, "/s/r.php?id=2");
}

// A search address that redirects to itself is logged as a redirect loop,
// not as a status the site never sent.
TEST_F(BookSearchTest, ARedirectLoopIsNamedInTheSearchLog)
{
    NovelLogCapture log;
    // Every request is sent back to its own target, query included, so following the redirects
    // would never end by itself.
    site.route(QStringLiteral("/loop/s.php"), [this](const yj::test::RecordedRequest &r) {
        return FakeResponse::redirect(site.url(QString::fromLatin1(r.target)));
    });
    const BookSourceBean source = saveSource(q("回环"), site.url(QStringLiteral("/loop")),
                                             site.url(QStringLiteral("/loop/s.php?k={{key}}&p=1")));
    EXPECT_TRUE(searchOne(source, q("斗罗"), false, std::nullopt, false).isEmpty());
    EXPECT_EQ(log.count(q("服务器重定向次数过多（循环重定向）")), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(log.count(q("搜索错误[")), 1);
    EXPECT_EQ(log.count(q("状态码")), 0);
    // The loop has to be noticed by the second request at the latest, not after a long run of
    // redirects.
    EXPECT_LE(site.requestsTo(QStringLiteral("/loop/s.php")).size(), 2);
}

TEST_F(BookSearchTest, PostBehindA302OverHttps)
{
    // Declared ahead of the server and the search, so that the trust is in place for the first TLS
    // request and lasts until the test ends.
    yj::test::ScopedTestTrust trust;
    LoopbackFake tls(LoopbackFake::Mode::Tls);
    yj::demo::installBookSite(tls, QString());
    const BookSourceBean source
        = saveSource(q("加密"), tls.url(QStringLiteral("/s")), tls.url(QStringLiteral("/s/search.php,{\"method\":\"POST\",\"body\":\"k\"}")));
    EXPECT_EQ(searchOne(source, q("斗罗")).size(), 3);
    EXPECT_EQ(tls.requests().last().target, "/s/r.php?id=1");
    // The last request is the GET that follows the 302, so this shows that the redirect stayed on
    // HTTPS as well.
    EXPECT_TRUE(tls.requests().last().tls);
}

TEST_F(BookSearchTest, AnAnswerAfterTheBoundChangesNothing)
{
    // All waits shrink to a hundredth: the bound of 8000 ms becomes 80 ms and the answer due after
    // 9000 ms comes after 90 ms, so their order is kept.
    yj::test::ScopedClockScale fast(0.01);
    NovelLogCapture log;
    site.route(QStringLiteral("/slow"), [](const yj::test::RecordedRequest &) {
        return FakeResponse::html(R"(<div class="book"><h3 class="name"><a href="/b/1.html">迟到</a></h3><span class="author">某</span></div>)")
            .withDelay(yj::Clock::scaled(9000));
    });
    const BookSourceBean source = saveSource(q("慢"), site.url(QStringLiteral("/slow")), site.url(QStringLiteral("/slow?k={{key}}")));
    EXPECT_TRUE(searchOne(source, q("x"), false, std::nullopt, false).isEmpty());
    // The clock records the times asked for before scaling, so the real bound can be checked
    // although the test waits only 80 ms.
    EXPECT_TRUE(yj::Clock::requested().contains(8000));
    EXPECT_TRUE(log.contains(q("搜索错误[") + site.url(QStringLiteral("/slow?k=x")) + q("]:")));
    // The search gave up at about 80 ms; another 30 ms leads to 110 ms, past the answer due at 90
    // ms. Counting the books earlier would prove nothing about a late store.
    QTest::qWait(yj::Clock::scaled(3000)); // well past the late answer
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM book")), 0);
}

TEST_F(BookSearchTest, ValidationModeStoresNothingAndIgnoresExactMatch)
{
    Json m = Json::parse(yj::demo::bookSiteSourcesJson(site.url(QString())).toStdString())[0];
    BookSourceBean fresh = BookSourceBean::fromMap(m);
    // This bean never goes through the database, unlike those of saveSource, so its rules are
    // encoded by hand before the search.
    fresh.encodeRulesForSearch();
    // The key 斗罗 is not the full title of 斗罗大陆, the book at /b/1.html, so exact matching would
    // have dropped it. That it is still found shows the flag has no effect here.
    const QList<BookInfoBean> hits = searchOne(fresh, q("斗罗"), true, fresh);
    ASSERT_EQ(hits.size(), 2);
    // An id of 0 and a source id of -1 mark a hit that has no row in the database.
    EXPECT_EQ(hits[0].id, 0);
    EXPECT_EQ(hits[0].sourceId, -1);
    EXPECT_EQ(hits[0].bookUrl, site.url(QStringLiteral("/b/1.html")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM book")), 0);

    // A normal search with exactMatch keeps only the book and author asked for.
    const BookSourceBean source = saveSource(q("站"), site.url(QString()), q("/s.php?k={{key}}&p={{page}}"));
    // Now the key is the full title, and searchOne asks for the author 唐家三少; both must fit for a
    // hit to be kept.
    const QList<BookInfoBean> exact = searchOne(source, q("斗罗大陆"), true);
    ASSERT_EQ(exact.size(), 1);
    EXPECT_EQ(exact[0].author, q("唐家三少"));
}

TEST_F(BookSearchTest, BrokenAnswersEndOnlyTheirSource)
{
    NovelLogCapture log;
    site.route(QStringLiteral("/e500"), FakeResponse::code(500, "oops"));
    site.route(QStringLiteral("/e201"), FakeResponse::code(201, "made"));
    site.route(QStringLiteral("/junk"), FakeResponse::html("<html><p>no books"));
    // A POST answered by a 302 whose GET fails.
    site.route("POST", QStringLiteral("/moved/search.php"), FakeResponse::redirect(site.url(QStringLiteral("/e500"))));
    struct Case {
        const char *path;
        const char *searchUrl;
        bool done;
    };
    // For /moved the failing GET decides, not the 302 before it. /junk is a proper answer with
    // status 200 that holds no books, so it alone counts as done.
    const Case cases[] = {{"/e500", "/e500?k={{key}}", false},
                          {"/e201", "/e201?k={{key}}", false},
                          {"/moved", "/moved/search.php,{\"method\":\"POST\",\"body\":\"k={{key}}\"}", false},
                          {"/junk", "/junk?k={{key}}", true}};
    for (const Case &c : cases) {
        const BookSourceBean s = saveSource(q(c.path), site.url(q(c.path)), site.url(q(c.searchUrl)));
        EXPECT_TRUE(searchOne(s, q("x"), false, std::nullopt, c.done).isEmpty()) << c.path;
    }
    // All four cases give the same empty list, so the log has to show how each one ended.
    EXPECT_TRUE(log.contains(q("搜索错误[") + site.url(QStringLiteral("/e500?k=x"))));
    EXPECT_TRUE(log.contains(q("搜索错误:书源错误201")));
    EXPECT_TRUE(log.contains(q("搜索请求成功[") + site.url(QStringLiteral("/junk?k=x"))));
}

TEST_F(BookSearchTest, RoundsStartTheNinthAfterARelease)
{
    NovelLogCapture log;
    // The delay of 50 ms keeps the first eight sources busy while the rounds go on, so the ninth
    // really has to wait for a slot.
    for (int i = 0; i < 20; ++i) {
        site.route(QStringLiteral("/r%1").arg(i), [](const yj::test::RecordedRequest &) {
            return FakeResponse::html("<p>none</p>").withDelay(50);
        });
        saveSource(QStringLiteral("源%1").arg(i), site.url(QStringLiteral("/r%1").arg(i)),
                   site.url(QStringLiteral("/r%1?k={{key}}").arg(i)));
    }
    // Neither of these two may take part: one has no search address, the other is disabled. So 22
    // sources are stored, but the rounds count 20.
    saveSource(q("无模板"), site.url(QStringLiteral("/none")), QString());
    saveSource(q("停用"), site.url(QStringLiteral("/off")), site.url(QStringLiteral("/r0")), false);
    int done = 0;
    SearchRoundOptions options;
    options.onDone = [&] { ++done; };
    BookSearcher &searcher = BookSearcher::instance();
    // The result 0 means that the rounds ran to their end; a search refused because of its token
    // gives -1.
    EXPECT_EQ(yj::test::await(runBookSearchRounds(searcher, q("x"), QStringLiteral("test"), {}, options)), 0);
    EXPECT_EQ(done, 20);
    EXPECT_EQ(searcher.gate.running(), 0);
    // The token "test" is given back at the end. "none" stays in the list for good, so a search
    // that calls itself "none" is refused as well.
    EXPECT_EQ(searcher.tokens, QStringList{QStringLiteral("none")});

    const QStringList lines = log.lines();
    QList<int> left;
    int firstAnswer = -1, ninth = -1, started = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // Each round logs how many sources are left after the arrow and starts one of them, so 20
        // sources give the numbers 20 down to 1.
        if (lines[i].startsWith(q("开启一轮搜索:本次剩余书源->")))
            left << lines[i].section(QStringLiteral("->"), 1).toInt();
        // The counter goes up only on lines that report a start, because the right side of && is
        // not evaluated for others; ninth is thus the log index of the ninth start.
        if (lines[i].startsWith(q("搜索书籍:")) && ++started == 9)
            ninth = i;
        if (firstAnswer < 0 && lines[i].startsWith(q("搜索请求成功[")))
            firstAnswer = i;
    }
    QList<int> expected;
    for (int n = 20; n >= 1; --n)
        expected << n;
    EXPECT_EQ(left, expected);
    EXPECT_GT(ninth, firstAnswer) << "the ninth source starts only after one of the first eight ended";
    EXPECT_TRUE(log.contains(q("---***搜索结束***---")));
}

TEST_F(BookSearchTest, ASourceWhoseTemplateOverflowsIsSkipped)
{
    NovelLogCapture log;
    // The bracket is the smallest 64-bit integer, -9223372036854775808. Divided by -1 it would be
    // 9223372036854775808, one more than the largest, so filling the template fails.
    saveSource(q("溢出"), site.url(QStringLiteral("/over")), q("/s.php?k={{key}}&p={{(-9223372036854775807-1) ~/ -1}}"));
    saveSource(q("站"), site.url(QString()), q("/s.php?k={{key}}&p={{page}}"));
    QList<BookInfoBean> hits;
    EXPECT_EQ(yj::test::await(runBookSearchRounds(BookSearcher::instance(), q("斗罗"), QStringLiteral("test"),
                                                  [&](const BookInfoBean &b) { hits << b; })),
              0);
    // The failing template costs only its own source: the other one still brings its two hits and
    // the rounds return 0.
    EXPECT_EQ(hits.size(), 2);
    EXPECT_TRUE(log.contains(q("搜索模板错误[溢出]:")));
    for (const yj::test::RecordedRequest &r : site.requests())
        EXPECT_FALSE(r.target.contains("p=9223372036854775808")) << r.target.data();
}

TEST_F(BookSearchTest, ATokenInUseEndsTheSecondSearch)
{
    NovelLogCapture log;
    // Nine sources: the rounds still wait for a gate slot (and hold the token)
    // while the second search starts.
    for (int i = 0; i < 9; ++i)
        saveSource(QStringLiteral("站%1").arg(i), site.url(QStringLiteral("/site%1").arg(i)), site.url(QStringLiteral("/s.php?k={{key}}")));
    BookSearcher &searcher = BookSearcher::instance();
    QList<BookInfoBean> hits;
    // Started but not awaited: it runs on its own until the ninth source has to wait, and already
    // holds the token by then. It writes to hits, which must therefore outlive it.
    auto first = runBookSearchRounds(searcher, q("斗罗"), QStringLiteral("test"), [&](const BookInfoBean &b) { hits << b; });
    EXPECT_EQ(yj::test::await(runBookSearchRounds(searcher, q("斗罗"), QStringLiteral("test"), {})), -1);
    EXPECT_EQ(yj::test::await(runBookSearchRounds(searcher, q("斗罗"), QStringLiteral("none"), {})), -1);
    EXPECT_TRUE(log.contains(q("---***搜索结束[token重复]***---")));
    EXPECT_EQ(yj::test::await(std::move(first)), 0);
    // Nine sources with two hits each for this key; the two refused searches added nothing.
    EXPECT_EQ(hits.size(), 18);
    // Stopped while its ninth source waits for a slot: that one still starts
    // when a slot frees, the tenth never does, and the token is free again.
    saveSource(QStringLiteral("站9"), site.url(QStringLiteral("/site9")), site.url(QStringLiteral("/s.php?k={{key}}")));
    // The sources differ in their own address but share this search path, so its request count,
    // taken as a difference, is the number of searches sent.
    const auto searches = [&] { return site.requestsTo(QStringLiteral("/s.php")).size(); };
    const auto before = searches();
    log.clear();
    auto stopped = runBookSearchRounds(searcher, q("斗罗"), QStringLiteral("test"), {});
    stopBookSearch(searcher, QStringLiteral("test"));
    EXPECT_TRUE(log.contains(q("搜索企图终止->test")));
    EXPECT_EQ(yj::test::await(std::move(stopped)), 0);
    EXPECT_EQ(log.count(q("搜索书籍:")), 9);
    EXPECT_EQ(searches() - before, 9);
    EXPECT_EQ(yj::test::await(runBookSearchRounds(searcher, q("斗罗"), QStringLiteral("test"), {})), 0);
    // The stopped run sent 9 searches and this one reaches all ten sources, 9 + 10 = 19, which it
    // could not do if the stop still held.
    EXPECT_EQ(searches() - before, 19);
}

TEST(SearchResultListTest, MergePlacesByTitleAndCountsSources)
{
    SearchResultList list;
    // The intro stays unset unless one is given, so the list can be seen to fill it in from a
    // later hit.
    auto hit = [](const char *name, const char *author, const char *intro = nullptr) {
        BookInfoBean b;
        b.name = QString::fromUtf8(name);
        b.author = QString::fromUtf8(author);
        if (intro)
            b.intro = QString::fromUtf8(intro);
        return b;
    };
    const QString key = q("斗罗");
    list.mergeSearchHit(hit("甲书", "a"), key);
    list.mergeSearchHit(hit("乙书", "b"), key);
    list.mergeSearchHit(hit("甲书", "a"), key);
    list.mergeSearchHit(hit("甲书", " 作者：a", "有简介"), key);
    // A new entry starts at 0 and each repeat adds 1, so three hits give 2. The author " 作者：a"
    // counts as "a", since the label and the blank are left out of the comparison.
    EXPECT_EQ(list.results()[0].sourceCount, 2);
    EXPECT_EQ(list.results()[0].intro, q("有简介"));
    EXPECT_FALSE(list.positioned());
    list.mergeSearchHit(hit("斗罗", "c"), key);
    EXPECT_TRUE(list.positioned());
    list.mergeSearchHit(hit("新斗罗", "d"), key);
    list.mergeSearchHit(hit("别的书", "e"), key);
    list.mergeSearchHit(hit("很长很长的书名斗罗", "f"), key); // past the end: appended
    QStringList names;
    for (const auto &b : list.results())
        names << *b.name;
    // The title equal to the key moved to the front, and 新斗罗, which contains it, went in at index
    // 2, ahead of 乙书. 别的书 lacks the key and simply joined the end.
    EXPECT_EQ(names, (QStringList{q("斗罗"), q("甲书"), q("新斗罗"), q("乙书"), q("别的书"), q("很长很长的书名斗罗")}));

    SearchResultList full;
    // None of these titles contains the key "k", so they keep the order of arrival and 书7 stands
    // at index 7.
    for (int i = 0; i < SearchResultList::MaxBooks; ++i)
        full.mergeSearchHit(hit(QStringLiteral("书%1").arg(i).toUtf8().constData(), "x"), q("k"));
    full.mergeSearchHit(hit("新书", "x"), q("k"));
    // A full list drops new books but still counts repeats: 书7 goes from 0 to 1 and the size stays
    // the same.
    full.mergeSearchHit(hit("书7", "x"), q("k"));
    EXPECT_EQ(full.results().size(), SearchResultList::MaxBooks);
    EXPECT_EQ(full.results()[7].sourceCount, 1);
}

TEST(SearchResultListTest, RebuildsAtMostEvery500msWithATrailingRun)
{
    yj::test::ScopedClockScale fast(0.01);
    SearchResultList list;
    ResultRebuildScheduler scheduler(&list);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    BookInfoBean b;
    b.author = QStringLiteral("a");
    b.name = QStringLiteral("一");
    // Merging changes only the collected results; the rows of the model follow at the next
    // rebuild, which is why rowCount() is still 0 below.
    list.mergeSearchHit(b, QStringLiteral("k"));
    scheduler.scheduleResultRebuild();
    b.name = QStringLiteral("二");
    list.mergeSearchHit(b, QStringLiteral("k"));
    scheduler.scheduleResultRebuild();
    scheduler.scheduleResultRebuild();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(yj::Clock::requested().contains(500));
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    // Waits for the trailing run too, not just for the two rows; otherwise the signals could be
    // counted before the second rebuild.
    EXPECT_TRUE(yj::test::spinUntil([&] { return list.rowCount() == 2 && !scheduler.isPending(); }));
    EXPECT_EQ(list.data(list.index(1), SearchResultList::NameRole).toString(), QStringLiteral("二"));
    // Both hits arrived in one rebuild; the calls made while it was pending
    // gave one trailing rebuild, not one each.
    EXPECT_EQ(inserted.size(), 1);
    // The trailing rebuild finds the same two rows, so it inserts nothing and reports one change
    // of data.
    EXPECT_EQ(changed.size(), 1);
}
