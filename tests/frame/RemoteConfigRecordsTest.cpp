/*
 * Feeds literal JSON and address texts to the functions that turn remote configuration into
 * records, and checks what they return. Bad input shows up differently by function: an empty
 * optional for versions, the stage reached for the main configuration, a failed result for lists.
 * Some tests damage one configuration step by step, so their later checks depend on the earlier
 * edits.
 */
#include "frame/config/RemoteConfigRecords.h"

#include <gtest/gtest.h>

using namespace yj;
using nlohmann::ordered_json;

namespace {

TEST(RemoteConfigRecords, VersionsCompareComponentByComponent)
{
    struct Case {
        const char *remote;
        // Empty means the remote text is not a version at all; false means it is valid but not
        // newer.
        std::optional<bool> newer;
    };
    const Case cases[] = {
        {"3.1.1", true},  {"3.0.9", false}, {"3.1", false},   {"3.1.0", false}, {"3.10.0", true},
        {"4.0", true},    {"3.0.10", false}, {"4", true},     {"03.01.01", true}, {"3.1.0.0", false},
        {"3.1.0.1", true}, {"99999999999999999999.0", true},
        {"3.a", std::nullopt}, {"", std::nullopt}, {"3..1", std::nullopt}, {".3", std::nullopt},
        {"3.1.", std::nullopt}, {"v3.2", std::nullopt}, {"3.2 ", std::nullopt}, {"-3", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isNewerVersion(c.remote, "3.1.0"), c.newer) << c.remote;
}

TEST(RemoteConfigRecords, ConfigurationIsCheckedInOrder)
{
    ordered_json c = {{"sharetxt", {{"playshare", "a"}, {"myshare", "b"}}},
                      {"gonggao", {{"text", "t"}}},
                      {"dingding", {{"dyurl", "http://d/"}, {"rsaurl", "http://a|http://b"}}}};
    auto r = checkRemoteConfig(c);
    EXPECT_EQ(r.stage, RemoteConfigCheck::Complete);
    EXPECT_EQ(r.publicSubscriptionUrl, "http://d/");
    EXPECT_EQ(r.linePair, "http://a|http://b");
    EXPECT_EQ(r.announcement, c["gonggao"]);

    // A text `dyurl` counts although `rsaurl` is missing.
    c["dingding"].erase("rsaurl");
    r = checkRemoteConfig(c);
    EXPECT_EQ(r.stage, RemoteConfigCheck::BadLinePair);
    EXPECT_EQ(r.publicSubscriptionUrl, "http://d/");

    // rsaurl is still missing from the step above, but the null dyurl is checked first and decides
    // the stage.
    c["dingding"]["dyurl"] = nullptr;
    r = checkRemoteConfig(c);
    EXPECT_EQ(r.stage, RemoteConfigCheck::BadSubscription);
    EXPECT_EQ(r.announcement, c["gonggao"]); // kept: it came before the bad member

    // The faults in dingding remain; sharetxt is checked before them, so the stage moves forward
    // again.
    c["sharetxt"].erase("playshare");
    EXPECT_EQ(checkRemoteConfig(c).stage, RemoteConfigCheck::BadShareText);
    EXPECT_EQ(checkRemoteConfig(ordered_json::array()).stage, RemoteConfigCheck::NotObject);
}

TEST(RemoteConfigRecords, UpdateInfo)
{
    // open is the text "true", not a boolean, and comes back as forced.
    ordered_json c = {{"update", {{"open", "true"}, {"banbenhao", "3.2"}, {"text", "x"}, {"url", "https://u/"}, {"url1", "u1"}}}};
    auto u = readUpdateInfo(c);
    ASSERT_TRUE(u.ok);
    EXPECT_TRUE(u.offered);
    EXPECT_TRUE(u.info.forced);
    EXPECT_EQ(u.info.version, "3.2");

    c["update"].erase("url1"); // absent: nothing offered, no failure
    u = readUpdateInfo(c);
    EXPECT_TRUE(u.ok);
    EXPECT_FALSE(u.offered);

    // url1 is still absent, which alone would only mean no offer; the number in text turns the
    // result into a failure.
    c["update"]["text"] = 5; // wrong type: failure
    EXPECT_FALSE(readUpdateInfo(c).ok);
    EXPECT_FALSE(readUpdateInfo(ordered_json::object()).ok);
}

TEST(RemoteConfigRecords, ParseListIsValidatedWhole)
{
    auto ok = readParseConfigList(ordered_json::parse(R"([{"name":"a","parse":"p","parse2":"q"},{"name":"b","parse":"r"}])"));
    ASSERT_TRUE(ok.ok());
    ASSERT_EQ(ok.value->size(), 2u);
    EXPECT_EQ(ok.value->at(1).parse2, "");

    // One bad entry rejects the whole list, even after a good one, as in the second case.
    for (const char *bad : {R"({"name":"a"})", R"([{"name":"a","parse":"p"},1])", R"([{"name":1,"parse":"p"}])",
                            R"([{"name":"a","parse":"p","parse2":3}])", R"("text")"})
        EXPECT_FALSE(readParseConfigList(ordered_json::parse(bad)).ok()) << bad;
    EXPECT_TRUE(readParseConfigList(ordered_json::array()).ok());
}

TEST(RemoteConfigRecords, UserAgentRulesDropHeaderInjection)
{
    // Here bad entries are dropped one by one: two of seven survive. The escapes sit in raw
    // strings, so they become real control characters only when the JSON is parsed. A line break
    // in a user agent could otherwise start a second header line.
    const auto rules = readUserAgentRules(ordered_json::parse(
        R"([{"name":"a.com","ua":"UA/1"},{"name":"b.com","ua":"UA\r\nX-Evil: 1"},{"name":"c\n","ua":"x"},)"
        R"({"name":"d.com","ua":"nul\u0000"},7,{"name":"e.com"},{"name":"f.com","ua":"UA/2"}])"));
    ASSERT_TRUE(rules.ok());
    ASSERT_EQ(rules.value->size(), 2u);
    EXPECT_EQ(rules.value->at(0).name, "a.com");
    EXPECT_EQ(rules.value->at(1).ua, "UA/2");
    EXPECT_FALSE(readUserAgentRules(ordered_json::object()).ok());
}

TEST(RemoteConfigRecords, AddressChecks)
{
    for (const char *good : {"http://127.0.0.1:8080/", "https://svc.example.com/app/"})
        EXPECT_TRUE(isUsableServiceBase(good)) << good;
    // A scheme without a host, a space in the host and a trailing line break are all refused, not
    // only foreign schemes.
    for (const char *bad : {"", "ftp://x/", "file:///etc/", "/relative/", "http://", "https://a b/", "http://x/\n"})
        EXPECT_FALSE(isUsableServiceBase(bad)) << bad;
    EXPECT_TRUE(isOpenableExternalUrl("https://example.com/app"));
    EXPECT_FALSE(isOpenableExternalUrl("itms-services://?action=download"));
    EXPECT_FALSE(isOpenableExternalUrl("javascript:alert(1)"));
}

TEST(RemoteConfigRecords, PublicSubscriptionAddressFromItsScrambledForm)
{
    EXPECT_EQ(buildConfigUrl("h*t#t~p^s!:`/|/$s*u#b.example.com"), "https://sub.example.com/dynew.json");
}

} // namespace
