#include "AsyncTest.h"
#include "fake/LoopbackFake.h"
#include "frame/net/ErrorReport.h"
#include "frame/net/HttpClient.h"
#include "frame/net/HttpClientPool.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

HttpResult run(HttpRequest request) { return await(HttpClient::send(std::move(request))); }

FailureKind kindOf(const HttpResult &r) { return r.failure ? r.failure->kind : FailureKind::Other; }

// Starts `count` requests at once and waits for all of them.
QList<HttpResult> runParallel(const QList<HttpRequest> &requests)
{
    QList<HttpResult> results(requests.size());
    int done = 0;
    QObject context;
    for (int i = 0; i < requests.size(); ++i) {
        QCoro::connect(HttpClient::send(requests[i]), &context, [&results, &done, i](const HttpResult &r) {
            results[i] = r;
            ++done;
        });
    }
    EXPECT_TRUE(spinUntil([&] { return done == requests.size(); }));
    return results;
}

} // namespace

TEST(HttpClient, ReceiveTimeoutIsInactivityNotTotalTime)
{
    LoopbackFake site;
    // 6 chunks, 300 ms apart: 1.5 s in all, never 1 s of silence.
    site.route("/drip", FakeResponse::text(QByteArray(60, 'd')).withDrip(10, 300));
    site.route("/late", FakeResponse::text("late").withDelay(400));
    const auto dripped = run(HttpRequest::get(site.url("/drip"), 1));
    ASSERT_TRUE(dripped.ok());
    EXPECT_EQ(dripped.reply->text, QString(60, 'd'));
    EXPECT_TRUE(run(HttpRequest::get(site.url("/late"), 1)).ok());
}

TEST(HttpClient, ParallelRequestsToOneHostEachGetTheirOwnTime)
{
    // Eight hanging requests to one host: every one is sent and times out in
    // its receive phase. With a fresh client per request nothing queues; with
    // a shared client (six connections per host) the queued ones start their
    // clock only when they are actually sent.
    LoopbackFake site;
    site.route("/hang", FakeResponse::hanging());
    QNetworkAccessManager shared;
    for (QNetworkAccessManager *manager : {static_cast<QNetworkAccessManager *>(nullptr), &shared}) {
        site.clearRequests();
        QList<HttpRequest> requests;
        for (int i = 0; i < 8; ++i) {
            HttpRequest r = HttpRequest::get(site.url("/hang?n=%1").arg(i), 1);
            r.manager = manager;
            requests.append(r);
        }
        const auto results = runParallel(requests);
        for (const auto &r : results)
            EXPECT_EQ(kindOf(r), FailureKind::ReceiveTimeout) << (manager ? "shared" : "fresh");
        EXPECT_EQ(site.requests().size(), 8) << (manager ? "shared" : "fresh");
    }
}

TEST(HttpClient, QueuedRequestStartsItsTimeOutWhenSent)
{
    // Eight requests to one host, each answered after 600 ms, time-out 1 s.
    // On a shared manager two of them wait for a free connection until about
    // 600 ms and are answered at about 1.2 s: within their own second, which
    // starts when they are sent. Pooled clients do not queue them at all.
    LoopbackFake site;
    site.route("/slow", FakeResponse::text("slow").withDelay(600));
    QNetworkAccessManager shared;
    for (QNetworkAccessManager *manager : {static_cast<QNetworkAccessManager *>(nullptr), &shared}) {
        QList<HttpRequest> requests;
        for (int i = 0; i < 8; ++i) {
            HttpRequest r = HttpRequest::get(site.url("/slow?n=%1").arg(i), 1);
            r.manager = manager;
            requests.append(r);
        }
        for (const auto &r : runParallel(requests)) {
            EXPECT_TRUE(r.ok()) << (manager ? "shared" : "pooled") << " "
                                << (r.failure ? int(r.failure->kind) : -1);
        }
    }
}

// The phases of a request with a body: a body the server stops reading
// (more than the connection's buffers hold) is a send time-out, not a connect
// or receive time-out; a body taken at once leaves the receive time-out; and
// without a send time-out the receive time-out still ends a stalled send.
TEST(HttpClient, ABodyTheServerStopsReadingIsASendTimeOut)
{
    LoopbackFake silent(LoopbackFake::Mode::Silent);
    const QByteArray large(16 * 1024 * 1024, 'b');
    const struct {
        const char *name;
        QByteArray body;
        int sendMs;
        int receiveMs;
        FailureKind kind;
    } cases[] = {
        {"stalled body", large, 300, 60000, FailureKind::SendTimeout},
        {"small body, no answer", QByteArray(100, 's'), 60000, 300, FailureKind::ReceiveTimeout},
        {"stalled body, no send time-out", large, 0, 300, FailureKind::ReceiveTimeout},
    };
    for (const auto &c : cases) {
        HttpRequest r;
        r.url = silent.url("/upload");
        r.method = "POST";
        r.body = c.body;
        r.connectTimeoutMs = 60000; // never reached: the connection is made at once
        r.sendTimeoutMs = c.sendMs;
        r.receiveTimeoutMs = c.receiveMs;
        const HttpResult result = run(r);
        ASSERT_TRUE(result.failure) << c.name;
        EXPECT_EQ(result.failure->kind, c.kind) << c.name << ": " << result.failure->detail.toStdString();
    }
    EXPECT_EQ(describeNetworkError(HttpFailure{FailureKind::SendTimeout, {}, {}}), QStringLiteral("请求发送超时"));
}

// A redirect back to an address already asked is a loop: it is named, not
// taken for the reply's status, and not followed again. An endless chain of
// new addresses ends as a loop too.
TEST(HttpClient, ARedirectLoopIsNamedAndNotFollowedAgain)
{
    LoopbackFake site;
    site.route("/loop", FakeResponse::redirect(site.url("/loop")));
    site.route("/ping", FakeResponse::redirect(site.url("/pong")));
    site.route("/pong", FakeResponse::redirect(site.url("/ping")));
    site.route("/chain/*", [&site](const RecordedRequest &r) {
        const int n = r.path().mid(7).toInt();
        const int last = r.query("last").toInt();
        return n >= last ? FakeResponse::text("end")
                         : FakeResponse::redirect(site.url("/chain/%1?last=%2").arg(n + 1).arg(last));
    });
    for (const bool everyStatus : {false, true}) {
        for (const char *path : {"/loop", "/ping", "/chain/0?last=100"}) {
            site.clearRequests();
            HttpRequest r = HttpRequest::get(site.url(QString::fromLatin1(path)), 5);
            r.replyForEveryStatus = everyStatus;
            const HttpResult result = run(r);
            ASSERT_TRUE(result.failure) << path << " " << everyStatus;
            EXPECT_EQ(result.failure->kind, FailureKind::RedirectLoop) << path << " " << everyStatus;
            EXPECT_EQ(describeNetworkError(*result.failure), QStringLiteral("服务器重定向次数过多（循环重定向）"));
            EXPECT_LE(site.requests().size(), HttpClient::kMaxRedirects + 1) << path;
        }
        site.clearRequests();
        EXPECT_EQ(run(HttpRequest::get(site.url("/loop"), 5)).failure->kind, FailureKind::RedirectLoop);
        EXPECT_EQ(site.requestsTo("/loop").size(), 1) << "a redirect to itself is not asked again";
    }
}

TEST(HttpClientPool, LendsManagersThatNeverQueueAndKeepNoCookies)
{
    auto &pool = HttpClientPool::instance();
    const QUrl a("http://127.0.0.1:1/x"), b("http://127.0.0.2:1/x");
    {
        std::vector<HttpClientLease> leases;
        for (int i = 0; i < HttpClientPool::kPerOrigin + 1; ++i)
            leases.push_back(pool.acquire(a));
        // the seventh request to one origin goes to another manager
        EXPECT_NE(leases.front().manager(), leases.back().manager());
        for (int i = 1; i < HttpClientPool::kPerOrigin; ++i)
            EXPECT_EQ(leases[size_t(i)].manager(), leases.front().manager());
        // another origin still fits on the first one
        const HttpClientLease other = pool.acquire(b);
        EXPECT_EQ(other.manager(), leases.front().manager());
        // an address with user info gets a manager of its own
        const HttpClientLease own = pool.acquire(QUrl("http://u:p@127.0.0.1:1/x"));
        EXPECT_NE(own.manager(), leases.front().manager());
        EXPECT_NE(own.manager(), leases.back().manager());
        EXPECT_EQ(pool.inFlight(), HttpClientPool::kPerOrigin + 2);
    }
    EXPECT_EQ(pool.inFlight(), 0);

    // A cookie one reply sets is not sent with the next request.
    LoopbackFake site;
    site.route("/login", FakeResponse::text("ok").withHeader("Set-Cookie", "sid=1; Path=/"));
    site.route("/next", FakeResponse::text("ok"));
    ASSERT_TRUE(run(HttpRequest::get(site.url("/login"), 2)).ok());
    ASSERT_TRUE(run(HttpRequest::get(site.url("/next"), 2)).ok());
    ASSERT_EQ(site.requestsTo("/next").size(), 1);
    EXPECT_FALSE(site.requestsTo("/next").first().hasHeader("Cookie"));
}

TEST(HttpClient, SizeCapAppliesWithAndWithoutContentLength)
{
    LoopbackFake site;
    FakeResponse big = FakeResponse::text(QByteArray(5000, 'x'));
    site.route("/declared", big);
    big.omitContentLength = true;
    site.route("/streamed", big);

    for (const char *path : {"/declared", "/streamed"}) {
        HttpRequest r = HttpRequest::get(site.url(path), 1);
        r.maxBodyBytes = 4096;
        EXPECT_EQ(kindOf(run(r)), FailureKind::Other) << path;
        r.maxBodyBytes = 5000;
        EXPECT_TRUE(run(r).ok()) << path;
    }
}

TEST(HttpClient, SinkProgressAndCustomMethod)
{
    LoopbackFake site;
    site.route("/file.bin", FakeResponse::bytes(QByteArray(3000, 'b'), "application/octet-stream"));
    site.route("PUT", "/put", [](const RecordedRequest &r) { return FakeResponse::text("got " + r.body); });

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    qint64 lastProgress = 0;
    HttpRequest download = HttpRequest::get(site.url("/file.bin"), 1);
    download.sink = &sink;
    download.responseType = HttpRequest::ResponseType::Bytes;
    download.onProgress = [&](qint64 received, qint64) { lastProgress = received; };
    const auto downloaded = run(download);
    ASSERT_TRUE(downloaded.ok());
    EXPECT_EQ(sink.data(), QByteArray(3000, 'b'));
    EXPECT_TRUE(downloaded.reply->raw.isEmpty());
    EXPECT_EQ(lastProgress, 3000);

    HttpRequest put = HttpRequest::get(site.url("/put"), 1);
    put.method = "PUT";
    put.body = "abc";
    put.withHeader("Content-Type", "text/plain");
    const auto answered = run(put);
    ASSERT_TRUE(answered.ok());
    EXPECT_EQ(answered.reply->text, "got abc");
}

TEST(HttpClient, CancelTokenAbortsWithCancelled)
{
    LoopbackFake site;
    site.route("/hang", FakeResponse::hanging());
    HttpCancelToken token;
    HttpRequest r = HttpRequest::get(site.url("/hang"), 5);
    r.cancel = &token;
    QTimer::singleShot(100, &token, &HttpCancelToken::cancel);
    const auto result = run(r);
    EXPECT_EQ(kindOf(result), FailureKind::Cancelled);
    EXPECT_EQ(describeNetworkError(*result.failure), QStringLiteral("请求被取消"));
}

TEST(HttpClient, DescribeNetworkErrorTable)
{
    const struct {
        HttpFailure failure;
        const char *text;
    } cases[] = {
        {{FailureKind::ConnectTimeout, {}, {}}, "连接服务器超时"},
        {{FailureKind::SendTimeout, {}, {}}, "请求发送超时"},
        {{FailureKind::ReceiveTimeout, {}, {}}, "服务器响应超时"},
        {{FailureKind::BadCertificate, {}, {}}, "HTTPS证书校验失败"},
        {{FailureKind::BadResponse, 404, {}}, "服务器返回错误（状态码：404）"},
        {{FailureKind::BadResponse, std::nullopt, {}}, "服务器返回错误（状态码：null）"},
        {{FailureKind::Cancelled, {}, {}}, "请求被取消"},
        {{FailureKind::ConnectionError, {}, {}}, "网络异常或未知错误"},
        {{FailureKind::RedirectLoop, {}, {}}, "服务器重定向次数过多（循环重定向）"},
        {{FailureKind::RedirectRefused, {}, {}}, "服务器重定向到不安全的地址"},
        {{FailureKind::Other, {}, {}}, "网络异常或未知错误"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describeNetworkError(c.failure), QString::fromUtf8(c.text));
}

TEST(HttpClient, DeclaresJson)
{
    EXPECT_TRUE(HttpClient::declaresJson("application/json"));
    EXPECT_TRUE(HttpClient::declaresJson("Application/JSON; charset=utf-8"));
    EXPECT_TRUE(HttpClient::declaresJson("text/json"));
    EXPECT_TRUE(HttpClient::declaresJson("application/vnd.api+json"));
    EXPECT_FALSE(HttpClient::declaresJson("text/html"));
    EXPECT_FALSE(HttpClient::declaresJson("application/jsonp"));
    EXPECT_FALSE(HttpClient::declaresJson(""));
}

TEST(ErrorReport, TimeFormAndUserInfo)
{
    using namespace std::chrono;
    // A fixed local moment; the zone of the machine does not matter for the form.
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 8;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    const auto base = system_clock::from_time_t(std::mktime(&local));
    EXPECT_EQ(formatReportTime(base), "2024-03-05T07:08:09.000");
    EXPECT_EQ(formatReportTime(base + microseconds(42000)), "2024-03-05T07:08:09.042");
    EXPECT_EQ(formatReportTime(base + microseconds(42005)), "2024-03-05T07:08:09.042005");

    const auto report = buildErrorReport("x", "https://u:p@host.example/a?b=1", base);
    EXPECT_EQ(report.dump(), R"({"url":"https://host.example/a?b=1","error":"x","time":"2024-03-05T07:08:09.000"})");
    EXPECT_EQ(addressWithoutUserInfo("not an address"), "not an address");
}
