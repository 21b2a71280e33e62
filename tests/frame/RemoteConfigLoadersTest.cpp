/*
 * Runs the remote configuration loaders against a loopback HTTP fake and checks what they leave
 * behind in the ConfigGlobals singleton. A test stores a body under an id with serve(), awaits a
 * loader and reads the rules or links back from the globals. State is carried on purpose from one
 * step of a test to the next: that is how a rejected answer is shown to leave the earlier values
 * in place.
 */
#include "StartupTestSupport.h"

#include "frame/config/RemoteConfigLoaders.h"

using namespace yj;
using namespace yj::test;
using nlohmann::ordered_json;

namespace {

class RemoteConfigLoadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &s = FrameSettings::instance();
        s.setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
        fake.route("POST", "/error.php", FakeResponse::text("ok"));
        // The handler looks in answers at request time, so a test can change an answer between two
        // loads without routing again. An id with no entry gets a 404.
        fake.route("/api.php", [this](const RecordedRequest &r) {
            return answers.contains(r.query("id")) ? answers.value(r.query("id")) : FakeResponse::status(404);
        });
        ConfigGlobals::instance().reset();
        // Has to follow reset(), which puts the base address back to the text "error".
        ConfigGlobals::instance().setServiceBaseUrl(fake.url("/"));
    }
    void TearDown() override
    {
        ConfigGlobals::instance().reset();
        // The settings are process-wide too, and must not keep the address of a fake that ends
        // with this test.
        FrameSettings::instance().resetToDefaults();
    }
    void serve(const char *id, const QByteArray &body) { answers.insert(id, FakeResponse::text(body)); }
    static QStringList ruleNames()
    {
        QStringList l;
        for (const auto &r : ConfigGlobals::instance().userAgentRules())
            l << r.name;
        return l;
    }

    LoopbackFake fake;
    QHash<QString, FakeResponse> answers;
};

TEST_F(RemoteConfigLoadersTest, UserAgentRules)
{
    serve("useranget", R"([{"name":"vod.a","ua":"UA-A"},{"name":"b","ua":"UA-B"}])");
    EXPECT_TRUE(await(loadUserAgentRules()));
    EXPECT_EQ(ruleNames(), (QStringList{"vod.a", "b"}));
    EXPECT_EQ(ConfigGlobals::instance().userAgentFor("https://vod.a/x.m3u8")->ua, "UA-A");
    EXPECT_FALSE(ConfigGlobals::instance().userAgentFor("https://c/x.m3u8"));

    // Not a list, or JSON-typed: the loader fails and keeps the list.
    serve("useranget", R"({"name":"x"})");
    EXPECT_FALSE(await(loadUserAgentRules()));
    // The same "[]" sent as text is accepted further down, so here it is the response type alone
    // that makes the loader fail.
    answers.insert("useranget", FakeResponse::json("[]"));
    EXPECT_FALSE(await(loadUserAgentRules()));
    EXPECT_EQ(ruleNames().size(), 2);

    // A failed request changes nothing.
    answers.remove("useranget");
    // With the entry gone the request gets a 404, yet the loader still returns true: true does not
    // mean that the list was refreshed.
    EXPECT_TRUE(await(loadUserAgentRules()));
    EXPECT_EQ(ruleNames().size(), 2);

    // A rule with an empty name matches every address; the first match wins.
    serve("useranget", R"([{"name":"vod.a","ua":"UA-A"},{"name":"","ua":"UA-ALL"},{"name":"b","ua":"UA-B"}])");
    EXPECT_TRUE(await(loadUserAgentRules()));
    const auto uaFor = [](const QString &address) {
        const auto rule = ConfigGlobals::instance().userAgentFor(address);
        return rule ? rule->ua : QStringLiteral("(none)");
    };
    EXPECT_EQ(uaFor("https://vod.a/x.m3u8"), "UA-A");
    EXPECT_EQ(uaFor("https://c/x.m3u8"), "UA-ALL");
    // The later rule "b" would match this address too, but the empty name stands before it in the
    // list.
    EXPECT_EQ(uaFor("https://b/x.m3u8"), "UA-ALL");

    // An empty list empties it.
    serve("useranget", "[]");
    EXPECT_TRUE(await(loadUserAgentRules()));
    EXPECT_TRUE(ruleNames().isEmpty());
}

TEST_F(RemoteConfigLoadersTest, NovelLinksMemberByMember)
{
    // Held by reference, so the checks after each load see the current links.
    const auto &links = ConfigGlobals::instance().novelLinks();
    serve("novel", R"({"telegramurl":"https://t/g","appstore":true,"shequurl":"https://s/","ysappurl":"x","tuijianyuanurl":"https://r/l.json"})");
    await(loadNovelLinks());
    EXPECT_EQ(links.fanGroupUrl, "https://t/g");
    EXPECT_EQ(links.communityUrl, "https://s/");
    EXPECT_EQ(links.recommendedSourcesUrl, "https://r/l.json");

    // Empty texts change nothing; a wrong type stops after what came before.
    serve("novel", R"({"telegramurl":"","appstore":"yes","shequurl":"https://new/","tuijianyuanurl":"https://new/"})");
    await(loadNovelLinks());
    EXPECT_EQ(links.fanGroupUrl, "https://t/g");
    EXPECT_EQ(links.communityUrl, "https://s/");
    EXPECT_EQ(links.recommendedSourcesUrl, "https://r/l.json") << "members after the wrong type are not read";
    // A wrong type just before it: what came before is taken, it is not.
    serve("novel", R"({"shequurl":"https://s2/","ysappurl":5,"tuijianyuanurl":"https://new/"})");
    await(loadNovelLinks());
    EXPECT_EQ(links.communityUrl, "https://s2/");
    EXPECT_EQ(links.recommendedSourcesUrl, "https://r/l.json");

    // The x delimiter is needed because the body itself contains a parenthesis followed by a
    // quote, which would end a plain raw string.
    serve("novel", R"x({"telegramurl":"https://t2/","shequurl":"javascript:alert(1)"})x");
    await(loadNovelLinks());
    EXPECT_EQ(links.fanGroupUrl, "https://t2/");
    EXPECT_EQ(links.communityUrl, "https://s2/"); // not http(s): ignored

    for (const QByteArray body : {QByteArray(""), QByteArray("garbage"), QByteArray("[]")}) {
        serve("novel", body);
        await(loadNovelLinks()); // never fails
    }
    EXPECT_EQ(links.fanGroupUrl, "https://t2/");
}

TEST_F(RemoteConfigLoadersTest, BeforeTheLineCheckRequestsFailAndAreReported)
{
    // Undoes the base address from SetUp but not the report address, which lives in FrameSettings,
    // so the report still reaches the fake.
    ConfigGlobals::instance().reset();
    EXPECT_EQ(serviceBaseUrl(), "error");
    await(loadNovelLinks());
    const auto reports = fake.requestsTo("/error.php");
    ASSERT_EQ(reports.size(), 1);
    // The base "error" and "api.php?id=novel" are joined with nothing between them, which gives
    // this odd address.
    EXPECT_TRUE(reports[0].body.contains("errorapi.php?id=novel"));
}

} // namespace
