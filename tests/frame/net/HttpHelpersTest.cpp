#include "NetTestFixture.h"
#include "fake/TestCertificate.h"
#include "frame/net/HttpClient.h"
#include "frame/net/HttpHelpers.h"

#include <QRegularExpression>

using namespace yj;
using namespace yj::test;

namespace {

struct FailureCase {
    const char *name;
    std::function<QString(LoopbackFake &site)> prepare; // gives the address to request
    QString expected;
};

class HelperFailures : public NetTest, public ::testing::WithParamInterface<FailureCase> {};

} // namespace

// Every kind of failure: null result, exactly one report with the right text
// and the requested address.
TEST_P(HelperFailures, GiveNullAndPostOneReport)
{
    const FailureCase &c = GetParam();
    const QString address = c.prepare(site);
    // Fakes in other modes live as long as the request.
    const auto result = await(httpGetText(address, 1));
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(reports.waitForRequests(1));
    const auto report = onlyReport();
    EXPECT_EQ(report.value("error", ""), c.expected.toStdString());
    EXPECT_EQ(report.value("url", ""), address.toStdString());
}

namespace {
// Keeps the special-mode fakes of the table alive for the whole run.
LoopbackFake &silentTls()
{
    static LoopbackFake *fake = new LoopbackFake(LoopbackFake::Mode::Silent);
    return *fake;
}
LoopbackFake &untrustedTls()
{
    static LoopbackFake *fake = [] {
        auto *f = new LoopbackFake(LoopbackFake::Mode::Tls);
        f->route("/", FakeResponse::text("secret"));
        return f;
    }();
    return *fake;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Kinds, HelperFailures,
    ::testing::Values(
        FailureCase{"NotFound",
                    [](LoopbackFake &s) { return s.url("/missing"); },
                    QStringLiteral("服务器返回错误（状态码：404）")},
        FailureCase{"ServerError",
                    [](LoopbackFake &s) {
                        s.route("/boom", FakeResponse::code(500, "boom"));
                        return s.url("/boom");
                    },
                    QStringLiteral("服务器返回错误（状态码：500）")},
        FailureCase{"AcceptsButNeverAnswers",
                    [](LoopbackFake &s) {
                        s.route("/hang", FakeResponse::hanging());
                        return s.url("/hang");
                    },
                    QStringLiteral("服务器响应超时")},
        FailureCase{"SilentAfterHeaders",
                    [](LoopbackFake &s) {
                        // Headers and half the body, then nothing more.
                        s.route("/stall", FakeResponse::text(QByteArray(100, 'x')).withDrip(50, 5000));
                        return s.url("/stall");
                    },
                    QStringLiteral("服务器响应超时")},
        FailureCase{"TlsHandshakeNeverCompletes",
                    [](LoopbackFake &) {
                        return QStringLiteral("https://127.0.0.1:%1/").arg(silentTls().port());
                    },
                    QStringLiteral("连接服务器超时")},
        FailureCase{"UntrustedCertificate",
                    [](LoopbackFake &) { return untrustedTls().url("/"); },
                    QStringLiteral("HTTPS证书校验失败")},
        FailureCase{"ConnectionRefused",
                    [](LoopbackFake &) {
                        return QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackFake::closedPort());
                    },
                    QStringLiteral("网络异常或未知错误")},
        FailureCase{"ClosedMidBody",
                    [](LoopbackFake &s) {
                        s.route("/cut", FakeResponse::text(QByteArray(1000, 'x')).closingAfter(10));
                        return s.url("/cut");
                    },
                    QStringLiteral("网络异常或未知错误")},
        FailureCase{"JsonDeclaredButBroken",
                    [](LoopbackFake &s) {
                        s.route("/broken.json", FakeResponse::json("{\"a\":"));
                        return s.url("/broken.json");
                    },
                    QStringLiteral("网络异常或未知错误")},
        FailureCase{"FileAddressRefused",
                    [](LoopbackFake &) { return QStringLiteral("file:///etc/hostname"); },
                    QStringLiteral("网络异常或未知错误")},
        FailureCase{"NotAnAddress",
                    [](LoopbackFake &) { return QStringLiteral("errorapi.php?id=novel"); },
                    QStringLiteral("网络异常或未知错误")},
        FailureCase{"RedirectToFileNotFollowed",
                    [](LoopbackFake &s) {
                        s.route("/jump", FakeResponse::redirect("file:///etc/hostname"));
                        return s.url("/jump");
                    },
                    QStringLiteral("服务器返回错误（状态码：302）")},
        FailureCase{"RedirectLoop",
                    [](LoopbackFake &s) {
                        s.route("/again", FakeResponse::redirect(s.url("/again")));
                        return s.url("/again");
                    },
                    QStringLiteral("服务器重定向次数过多（循环重定向）")},
        FailureCase{"DeclaredSizeOverCap",
                    [](LoopbackFake &s) {
                        s.route("/huge", FakeResponse::text(QByteArray(HttpClient::kTextReplyCap + 1, 'x')));
                        return s.url("/huge");
                    },
                    QStringLiteral("网络异常或未知错误")}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(NetTest, JsonDeclaredReplyIsDecodedOtherwiseText)
{
    site.route("/obj.json", FakeResponse::json(R"({"b":1,"a":2})"));
    site.route("/obj.html", FakeResponse::html(R"({"b":1,"a":2})"));
    site.route("/problem", FakeResponse::text(R"([1,2])", "application/problem+json"));
    site.route("/gbk", FakeResponse::text("中文", "text/plain; charset=gbk"));
    site.route("/empty.json", FakeResponse::json(""));

    const auto json = await(httpGetText(site.url("/obj.json"), 1));
    ASSERT_TRUE(json);
    EXPECT_TRUE(json->isJson);
    ASSERT_TRUE(json->json.is_object());
    EXPECT_EQ(json->json.dump(), R"({"b":1,"a":2})"); // key order kept

    const auto text = await(httpGetText(site.url("/obj.html"), 1));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->isJson);
    EXPECT_EQ(text->text, QStringLiteral(R"({"b":1,"a":2})"));

    const auto plusJson = await(httpGetText(site.url("/problem"), 1));
    ASSERT_TRUE(plusJson);
    EXPECT_TRUE(plusJson->isJson);
    EXPECT_EQ(plusJson->json, nlohmann::ordered_json::parse("[1,2]"));

    const auto utf8 = await(httpGetText(site.url("/gbk"), 1)); // decoded as UTF-8 whatever the charset
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->text, QStringLiteral("中文"));

    const auto empty = await(httpGetText(site.url("/empty.json"), 1));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isJson);
    EXPECT_TRUE(empty->json.is_null());

    EXPECT_TRUE(reportPosts().isEmpty());
}

TEST_F(NetTest, HeadersAsSeenByTheServer)
{
    site.route("/page", FakeResponse::text("ok"));
    site.route("POST", "/post", FakeResponse::text("ok"));

    ASSERT_TRUE(await(getWithHeaders(site.url("/page"), "TestAgent/1.0", 1)));
    ASSERT_TRUE(await(getWithHeaders(site.url("/page"), "TestAgent/2.0", 1, QStringLiteral("sid=42"))));
    nlohmann::ordered_json body = {{"z", 1}, {"a", "文"}};
    ASSERT_TRUE(await(postWithCookie(site.url("/post"), body, 1)));
    ASSERT_TRUE(await(httpGetText(site.url("/page"), 1)));
    ASSERT_TRUE(await(postWithCookie(site.url("/post"), body, 1, std::nullopt, "application/json; charset=utf-8")));

    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests[0].header("User-Agent"), "TestAgent/1.0");
    // An empty Cookie: Qt leaves an empty-valued header off the wire, which
    // servers read the same way.
    EXPECT_EQ(requests[0].header("Cookie"), "");
    EXPECT_EQ(requests[1].header("User-Agent"), "TestAgent/2.0");
    EXPECT_EQ(requests[1].header("Cookie"), "sid=42");
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[2].header("Cookie"), "");
    EXPECT_EQ(requests[2].body, QByteArray(R"({"z":1,"a":"文"})"));
    EXPECT_FALSE(requests[3].hasHeader("Cookie"));
    // a caller's own JSON content type, the rest as before
    EXPECT_EQ(requests[4].header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(requests[4].header("Cookie"), "");
    EXPECT_EQ(requests[4].body, requests[2].body);
}

TEST_F(NetTest, HeaderWithLineBreakIsRefusedBeforeSending)
{
    site.route("/page", FakeResponse::text("ok"));
    EXPECT_FALSE(await(getWithHeaders(site.url("/page"), "Agent\r\nX-Injected: 1", 1)));
    EXPECT_FALSE(await(getWithHeaders(site.url("/page"), "Agent", 1, QStringLiteral("a=1\nb=2"))));
    EXPECT_TRUE(site.requests().isEmpty());
    EXPECT_EQ(reportPosts().size(), 2);
}

TEST_F(NetTest, ReportHasMembersInOrderWithoutUserInfo)
{
    const QString address = QStringLiteral("http://user:secret@127.0.0.1:%1/missing?x=1").arg(site.port());
    EXPECT_FALSE(await(httpGetText(address, 1)));
    const auto report = onlyReport();
    ASSERT_TRUE(report.is_object());
    std::vector<std::string> keys;
    for (const auto &item : report.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"url", "error", "time"}));
    EXPECT_EQ(report["url"], QStringLiteral("http://127.0.0.1:%1/missing?x=1").arg(site.port()).toStdString());
    const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)"));
    EXPECT_TRUE(form.match(QString::fromStdString(report["time"].get<std::string>())).hasMatch());
    EXPECT_EQ(reportPosts().first().header("Content-Type"), "application/json");
}

TEST_F(NetTest, FailingReportEndpointIsNotReportedAgain)
{
    // The endpoint fails for its own address and for reports alike.
    reports.clearRoutes();
    reports.route("/error.php", FakeResponse::code(500));
    EXPECT_FALSE(await(httpGetText(reports.url("/error.php"), 1)));
    ASSERT_EQ(reports.requests().size(), 1);
    EXPECT_EQ(reports.requests().first().method, "GET");

    // A failing report is swallowed: the caller still just gets null.
    EXPECT_FALSE(await(httpGetText(site.url("/missing"), 1)));
    EXPECT_EQ(reports.requests().size(), 2);
}

TEST_F(NetTest, RedirectIsFollowed)
{
    site.route("/old", FakeResponse::redirect(site.url("/new"), 301));
    site.route("/new", FakeResponse::text("moved here"));
    const auto reply = await(httpGetText(site.url("/old"), 1));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text, "moved here");
    EXPECT_EQ(reply->finalUrl, QUrl(site.url("/new")));
}

// A redirect from https to http would send the rest of the exchange in the
// clear: it is refused, reported like any failure, and never followed.
TEST_F(NetTest, RedirectFromHttpsToHttpIsRefused)
{
    LoopbackFake secure(LoopbackFake::Mode::Tls);
    ScopedTestTrust trust;
    site.route("/plain", FakeResponse::text("in the clear"));
    secure.route("/jump", FakeResponse::redirect(site.url("/plain")));
    secure.route("/stay", FakeResponse::redirect(secure.url("/here")));
    secure.route("/here", FakeResponse::text("still secure"));

    EXPECT_FALSE(await(httpGetText(secure.url("/jump"), 2)));
    EXPECT_TRUE(site.requestsTo("/plain").isEmpty());
    EXPECT_EQ(onlyReport().value("error", ""), "服务器重定向到不安全的地址");

    const auto kept = await(httpGetText(secure.url("/stay"), 2)); // https to https is followed
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text, "still secure");
}

TEST_F(NetTest, TrustedTlsSucceeds)
{
    LoopbackFake secure(LoopbackFake::Mode::Tls);
    secure.route("/", FakeResponse::text("over tls"));
    ScopedTestTrust trust;
    const auto reply = await(httpGetText(secure.url("/"), 2));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text, "over tls");
    EXPECT_TRUE(secure.requests().first().tls);
}

TEST(DecodeResponseJson, Cases)
{
    QString error;
    EXPECT_FALSE(decodeResponseJson(std::nullopt, false));
    EXPECT_FALSE(decodeResponseJson(QString(), false, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(decodeResponseJson(QString(), true));

    const auto list = decodeResponseJson(QStringLiteral("[1, 2]"), false);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, nlohmann::ordered_json::array({1, 2}));
    const auto text = decodeResponseJson(QStringLiteral("[1, 2]"), true);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, nlohmann::ordered_json("[1, 2]"));

    const auto scalar = decodeResponseJson(QStringLiteral("\"中文\""), false);
    ASSERT_TRUE(scalar);
    EXPECT_EQ(*scalar, nlohmann::ordered_json("中文"));

    EXPECT_FALSE(decodeResponseJson(QStringLiteral("{broken"), false, &error));
    EXPECT_FALSE(error.isEmpty());
    const auto asText = decodeResponseJson(QStringLiteral("{broken"), true, &error);
    ASSERT_TRUE(asText);
    EXPECT_TRUE(error.isEmpty());

    // A number beyond the double range is refused like a syntax error (the
    // reader throws it as out_of_range, which once left the function).
    EXPECT_FALSE(decodeResponseJson(QStringLiteral("{\"danmuku\":[[1e400]]}"), false, &error));
    EXPECT_TRUE(error.contains("406")) << error.toStdString();
}

TEST_F(NetTest, ProbeConnectivity)
{
    auto &settings = FrameSettings::instance();
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackFake::closedPort());
    site.route("/ok", FakeResponse::html("<html></html>"));
    site.route("/down", FakeResponse::code(500));

    settings.setValue(settings_keys::ProbePortalFirst, site.url("/ok"));
    settings.setValue(settings_keys::ProbePortalSecond, site.url("/ok"));
    EXPECT_EQ(await(probeConnectivity()), 200);
    EXPECT_EQ(site.requests().size(), 1);
    EXPECT_TRUE(reportPosts().isEmpty());

    settings.setValue(settings_keys::ProbePortalFirst, site.url("/down"));
    EXPECT_EQ(await(probeConnectivity()), 200);
    EXPECT_EQ(reportPosts().size(), 1);

    settings.setValue(settings_keys::ProbePortalFirst, refused);
    settings.setValue(settings_keys::ProbePortalSecond, site.url("/down"));
    EXPECT_EQ(await(probeConnectivity()), 500);
    EXPECT_EQ(reportPosts().size(), 3);
}
