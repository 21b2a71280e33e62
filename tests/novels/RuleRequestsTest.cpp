// Book source requests: templates into requests, headers, GBK encoding,
// answer decoding and the rule HTTP client on loopback.

#include "AsyncTest.h"
#include "NovelTestKit.h"
#include "fake/LoopbackFake.h"
#include "frame/net/HttpClient.h"
#include "novels/core/NovelError.h"
#include "novels/requests/GbkText.h"
#include "novels/requests/RuleRequests.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace yj::novels;
using yj::test::FakeResponse;
using yj::test::NovelLogCapture;
using yj::test::LoopbackFake;

namespace {

// Builds a stored source with the id 7, which the requests are later expected to carry.
BookSourceBean source(const QString &searchUrl, const QString &base = QStringLiteral("http://site"))
{
    return yj::test::storedSource(7, QStringLiteral("s"), base, searchUrl);
}

QByteArray compress(const QByteArray &data, int windowBits)
{
    // The window bits choose the wrapper around the data: 16 + MAX_WBITS writes gzip, MAX_WBITS
    // writes zlib, and a negative value writes raw deflate without a header.
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // The buffer has room for the worst case, so one call with Z_FINISH completes the stream and
    // no loop is needed.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // Cuts the buffer to the bytes really written. The count is read before deflateEnd releases
    // the stream's state.
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

} // namespace

TEST(BookSourceRequest, TemplatesBecomeRequests)
{
    // A template is an address, optionally followed by a comma and a JSON object of options. The
    // {{key}} marks stay in place here, since the request is built before a search word is known.
    auto req = buildSourceRequest(source(QStringLiteral("/s.php?k={{key}},{\"method\":\"POST\",\"body\":\"k={{key}}&t=1\"}")));
    ASSERT_TRUE(req);
    EXPECT_EQ(req->url, QStringLiteral("http://site/s.php?k={{key}}"));
    EXPECT_EQ(req->method, QStringLiteral("POST"));
    // A POST without headers of its own is given the form content type.
    EXPECT_EQ(req->headers.entries(), (QList<QPair<QString, QString>>{{"content-type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(req->body, QStringLiteral("k={{key}}&t=1"));
    EXPECT_EQ(req->charset, QStringLiteral("utf8"));
    EXPECT_EQ(req->sourceId, 7);

    // Joined as they stand; a leading comma is part of the address.
    EXPECT_EQ(buildSourceRequest(source(QStringLiteral("s.php"), QStringLiteral("http://site")))->url,
              QStringLiteral("http://sites.php"));
    EXPECT_EQ(buildSourceRequest(source(QStringLiteral(",x")))->url, QStringLiteral("http://site,x"));
    // Without a template there is no request at all, as opposed to one with an empty address.
    EXPECT_FALSE(buildSourceRequest(source(QString())));

    struct Case {
        const char *options;
        const char *charset;
        int headerCount;
        const char *method;
    };
    // The method keeps its spelling, and only "POST" in capitals brings the form content type;
    // "post" gets no header. A source that sends its own headers has just those, which is why the
    // count stays at 1. Options written with single quotes are accepted too.
    const Case cases[] = {
        {R"({"charset":"gb2312"})", "gbk", 0, "GET"},
        {R"({"charset":"GBK"})", "utf8", 0, "GET"},
        {R"({"charset":"utf-8"})", "utf8", 0, "GET"},
        {R"({"method":"post"})", "utf8", 0, "post"},
        {R"({"method":"POST","headers":"{\"User-Agent\":\"u\"}"})", "utf8", 1, "POST"},
        {R"({'method':'POST','body':'a="b"','headers':'{"Referer":"r"}'})", "utf8", 1, "POST"},
    };
    for (const Case &c : cases) {
        auto r = buildSourceRequest(source(QStringLiteral("http://x/s,") + QString::fromUtf8(c.options)));
        ASSERT_TRUE(r) << c.options;
        EXPECT_EQ(r->charset, QString::fromUtf8(c.charset)) << c.options;
        EXPECT_EQ(r->headers.entries().size(), c.headerCount) << c.options;
        EXPECT_EQ(r->method, QString::fromUtf8(c.method)) << c.options;
    }
    // Turning the outer single quotes into double ones must not damage double quotes inside a
    // value.
    auto quoted = buildSourceRequest(source(QStringLiteral(R"(http://x/s,{'method':'POST','body':'a="b"'})")));
    EXPECT_EQ(quoted->body, QStringLiteral(R"(a="b")"));

    NovelLogCapture log;
    // Keys without quotes are not repaired, so the options fail to parse, the reason is logged and
    // no request results.
    EXPECT_FALSE(buildSourceRequest(source(QStringLiteral("http://x/s,{method: POST}"))));
    EXPECT_TRUE(log.contains(QStringLiteral("book source map search error->")));
    EXPECT_FALSE(buildSourceRequest(source(QStringLiteral("http://x/s,[1]"))));
    // Options that parse can still be refused, here because the method is not a text.
    EXPECT_FALSE(buildSourceRequest(source(QStringLiteral("http://x/s,{\"method\":1}"))));
    // Headers are expected as JSON text inside the options. An object in their place costs the
    // request its headers but does not stop it.
    auto badHeaders = buildSourceRequest(source(QStringLiteral(R"(http://x/s,{"method":"POST","headers":{"a":"b"}})")));
    ASSERT_TRUE(badHeaders);
    EXPECT_TRUE(badHeaders->headers.isEmpty()) << "no form content type after a headers failure";
    EXPECT_TRUE(log.contains(QStringLiteral("book source map headers error->")));
}

TEST(BookSourceRequest, RuleHeaders)
{
    const HeaderMap h = buildRuleHeaders(QStringLiteral("https://h.com:8443/p?q"), QStringLiteral("text/html"), nullptr);
    // Names are collected as a list, so the check covers their order and spelling as well as their
    // presence.
    QStringList names;
    for (const auto &e : h.entries())
        names << e.first;
    EXPECT_EQ(names, (QStringList{"user-agent", "host", "accept", "Accept-Encoding", "Connection", "content-type"}));
    // The port is kept in the host header.
    EXPECT_EQ(h.value(QStringLiteral("host")), QStringLiteral("h.com:8443"));
    // A relative address has no host to name, so the value is empty.
    EXPECT_EQ(buildRuleHeaders(QStringLiteral("/rel"), QString(), nullptr).value(QStringLiteral("host")), QString());

    HeaderMap extra;
    extra.put(QStringLiteral("Referer"), QStringLiteral("r"));
    extra.put(QStringLiteral("Content-Type"), QStringLiteral("c"));
    extra.put(QStringLiteral("user-agent"), QStringLiteral("mine"));
    // Names match regardless of case. The source's user-agent replaces the default in its old
    // place, while its Content-Type takes over from the default content-type and stands at the end
    // under its own spelling.
    const HeaderMap merged = buildRuleHeaders(QStringLiteral("http://h"), QStringLiteral("text/html"), &extra);
    names.clear();
    for (const auto &e : merged.entries())
        names << e.first;
    EXPECT_EQ(names, (QStringList{"user-agent", "host", "accept", "Accept-Encoding", "Connection", "Referer", "Content-Type"}));
    EXPECT_EQ(merged.value(QStringLiteral("user-agent")), QStringLiteral("mine"));
    // Escapes only the characters that would change the meaning of the query. The percent sign and
    // the space stay as they are, so a word already encoded as %B0%A1 is not encoded a second
    // time.
    EXPECT_EQ(searchKeyValue(QStringLiteral("C++ A&B #1 %B0%A1")), QStringLiteral("C%2B%2B A%26B %231 %B0%A1"));
}

TEST(GbkEncoding, LevelOneTableAndEncoding)
{
    const QString &table = gb2312LevelOneTable();
    // Level one fills 39 rows of 94 characters and 89 places of a fortieth: 3666 + 89 = 3755.
    ASSERT_EQ(table.size(), 3755);
    // Every entry encodes (iconv) to the two bytes of its place.
    for (int i = 0; i < table.size(); ++i) {
        const QByteArray bytes = encodeGbk(table.mid(i, 1));
        ASSERT_EQ(bytes.size(), 2) << i;
        // The first byte is the row and the second the place within it. The last entry, 3754, is
        // row 39 and place 88, so 0xD7 and 0xF9, the code that 座 has in the table below.
        EXPECT_EQ(quint8(bytes[0]), 0xB0 + i / 94) << i;
        EXPECT_EQ(quint8(bytes[1]), 0xA1 + i % 94) << i;
    }
    struct Case {
        const char *in;
        const char *out;
    };
    // ASCII passes through unescaped, spaces included, and so does the full-width comma.
    // Characters from the table become two escaped bytes each.
    const Case cases[] = {
        {"啊", "%B0%A1"}, {"阿", "%B0%A2"}, {"座", "%D7%F9"}, {"abc 啊", "abc %B0%A1"},
        {"我的", "%CE%D2%B5%C4"}, {"亍x", "x"} /* level 2 (U+4E8D) dropped */, {"，", "，"}, {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gbkUrlEncode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // No text gives no result, whereas an empty text gives an empty one.
    EXPECT_FALSE(gbkUrlEncode(std::nullopt));
}

TEST(GbkEncoding, AnswerDecoding)
{
    const QByteArray gbk = encodeGbk(QStringLiteral("斗罗大陆"));
    const QByteArray utf8 = QStringLiteral("斗罗大陆").toUtf8();
    using H = QList<QPair<QByteArray, QByteArray>>;
    EXPECT_EQ(decodeRuleResponse(gbk, H{{"Content-Type", "text/html; charset=gbk"}}), QStringLiteral("斗罗大陆"));
    EXPECT_EQ(decodeRuleResponse(gbk, H{{"Content-Type", "text/html; charset=GBK"}}), QStringLiteral("斗罗大陆"));
    // The label says GBK but the bytes are UTF-8, and the text still comes out right, so the
    // charset in the header does not have the last word.
    EXPECT_EQ(decodeRuleResponse(utf8, H{{"Content-Type", "text/html; charset=GBK"}}), QStringLiteral("斗罗大陆"));
    // With no header at all, GBK bytes are still recognised.
    EXPECT_EQ(decodeRuleResponse(gbk, H{}), QStringLiteral("斗罗大陆"));
    // These bytes are valid in neither encoding: 0x81 cannot start a UTF-8 character, and 0x20
    // cannot follow it in GBK. The result is an error and not a text with replacement characters.
    EXPECT_THROW(decodeRuleResponse(QByteArray("\x81\x20\xff"), H{}), NovelError);
}

TEST(RuleHttpClient, InflatesAndRefusesUnsafeRequests)
{
    LoopbackFake fake;
    const QByteArray page = QStringLiteral("<p>正文</p>").toUtf8();
    fake.route(QStringLiteral("/gzip"), FakeResponse::html(compress(page, 16 + MAX_WBITS)).withHeader("Content-Encoding", "gzip"));
    fake.route(QStringLiteral("/deflate"), FakeResponse::html(compress(page, MAX_WBITS)).withHeader("Content-Encoding", "deflate"));
    // Servers send either zlib or raw data under the name "deflate", so the client has to cope
    // with both.
    fake.route(QStringLiteral("/raw"), FakeResponse::html(compress(page, -MAX_WBITS)).withHeader("Content-Encoding", "deflate"));
    fake.route(QStringLiteral("/broken"), FakeResponse::html("not gzip").withHeader("Content-Encoding", "gzip"));
    fake.route(QStringLiteral("/missing"), FakeResponse::code(404, "gone"));
    for (const char *path : {"/gzip", "/deflate", "/raw"}) {
        RuleRequest r;
        r.url = fake.url(QString::fromLatin1(path));
        r.headers = buildRuleHeaders(r.url, QLatin1String(HtmlContentType), nullptr);
        const RuleResponse answer = yj::test::valueOf(sendRuleRequest(r));
        EXPECT_EQ(answer.text, QString::fromUtf8(page)) << path;
    }
    EXPECT_EQ(fake.requests().last().header("Accept-Encoding"), "gzip, deflate");
    // The fake listens on a port of its own, and the header has to name it along with the host.
    EXPECT_EQ(fake.requests().last().header("host"), ruleHostOf(fake.url()).toUtf8());

    RuleRequest broken;
    broken.url = fake.url(QStringLiteral("/broken"));
    broken.headers = buildRuleHeaders(broken.url, QLatin1String(HtmlContentType), nullptr);
    // Damaged data fails the request with this message; the raw bytes are not handed on as text.
    EXPECT_EQ(yj::test::failureOf(sendRuleRequest(broken)), QStringLiteral("内容解压失败"));
    RuleRequest missing;
    missing.url = fake.url(QStringLiteral("/missing"));
    const RuleResponse notFound = yj::test::valueOf(sendRuleRequest(missing));
    // A 404 is still an answer: it arrives with its status and text and not as a failure.
    EXPECT_EQ(notFound.status, 404);
    EXPECT_EQ(notFound.text, QStringLiteral("gone"));

    // Counted here so that the last check can show that neither refused request reached the
    // server.
    const int before = int(fake.requests().size());
    RuleRequest file;
    // Only web addresses are fetched, so a file address fails before anything is read.
    file.url = QStringLiteral("file:///etc/passwd");
    EXPECT_TRUE(yj::test::failureOf(sendRuleRequest(file)));
    RuleRequest crlf;
    crlf.url = fake.url(QStringLiteral("/gzip"));
    // A line break in a header value would end the line and start another header, so the request
    // is refused before it is sent.
    crlf.headers.put(QStringLiteral("X-Evil"), QStringLiteral("a\r\nHost: other"));
    EXPECT_TRUE(yj::test::failureOf(sendRuleRequest(crlf)));
    EXPECT_EQ(fake.requests().size(), before);
}

// A rule request's body that the site stops reading ends in a send time-out
// ("请求发送超时"), not in a connect or receive time-out.
TEST(RuleHttpClient, ABodyTheSiteStopsReadingIsASendTimeOut)
{
    LoopbackFake silent(LoopbackFake::Mode::Silent);
    RuleRequest r;
    r.url = silent.url(QStringLiteral("/s.php"));
    r.method = QStringLiteral("POST");
    r.body = QByteArray(16 * 1024 * 1024, 'k'); // more than the connection's buffers hold
    // The connect and receive limits are a minute long, so the 300 ms for sending is the only one
    // that can run out during the test.
    r.connectTimeoutMs = 60000;
    r.sendTimeoutMs = 300;
    r.receiveTimeoutMs = 60000;
    const std::optional<QString> failure = yj::test::failureOf(sendRuleRequest(r));
    // Stops the test when there is no failure, because the next line reads the message.
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("请求发送超时"))) << failure->toStdString();
}

TEST(RuleHttpClient, InflatedBodiesAreCapped)
{
    // One repeated letter shrinks to about a kilobyte, a small body that grows a thousandfold when
    // inflated.
    const QByteArray big(1024 * 1024, 'a');
    // The limit applies to the inflated size. Past 1000 bytes there is no result at all, not a
    // shortened one.
    EXPECT_FALSE(inflateBody(compress(big, 16 + MAX_WBITS), true, 1000));
    // The limit is inclusive: a body of exactly that size still passes.
    EXPECT_EQ(inflateBody(compress(big, 16 + MAX_WBITS), true, big.size())->size(), big.size());
    // The limit is generous here, so only the missing end of the stream can be the reason for the
    // failure.
    EXPECT_FALSE(inflateBody(compress(big, MAX_WBITS).left(100), false, big.size())) << "a truncated stream fails";
}
