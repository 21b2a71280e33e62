/*
 * Checks how four source records and the subscription document are read from JSON and written
 * back, without a database or network. Input goes through fromJson() or parse(), single fields are
 * inspected, and toJson() is then compared with the input or with literal text. The json alias is
 * ordered_json, which keeps keys in insertion order, so the comparisons of key lists and dumped
 * text check column order too.
 */
#include "sources/records/ApiSource.h"
#include "sources/records/ParseInterface.h"
#include "sources/records/Subscription.h"
#include "sources/records/SubscriptionDocument.h"
#include "sources/records/WebSource.h"

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;

namespace {

// Lists keys in iteration order, so a comparison with the result fails on a wrong order as well as
// on a missing or surplus key.
std::vector<std::string> keysOf(const json &o)
{
    std::vector<std::string> keys;
    for (auto it = o.begin(); it != o.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST(SourceRecords, ApiSourceKeepsKeyOrderPaixuAndOtherKeys)
{
    // Here extra1 comes first and detailua before name, so merely echoing the input order would
    // fail the key list below.
    const json element = json::parse(R"({"extra1":1,"detailua":"UA2","name":"源","paixu":3,
        "searchurl":"https://127.0.0.1/api.php/provide/vod/?ac=detail&wd=","searchua":"",
        "detailurl":null,"extra2":{"k":[1]}})");
    const auto s = yj::ApiSource::fromJson(element);
    EXPECT_EQ(s.name, "源");
    EXPECT_EQ(s.paixu, 3);
    // isEmpty() is true for a null QString as well, so only isNull() tells JSON null from empty
    // text; searchua therefore needs both checks.
    EXPECT_TRUE(s.detailurl.isNull());
    EXPECT_FALSE(s.searchua.isNull()) << "empty text stays distinct from null";
    EXPECT_TRUE(s.searchua.isEmpty());

    const json out = s.toJson();
    // Columns come first, then paixu, then the unknown keys in their input order.
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"name", "searchurl", "searchua", "detailurl", "detailua",
                                                      "paixu", "extra1", "extra2"}));
    EXPECT_EQ(out["searchua"], "");
    EXPECT_TRUE(out["detailurl"].is_null());
    EXPECT_EQ(out["extra2"], element["extra2"]);
    // A row drops paixu and the unknown keys, because inserting a key that is not a table column
    // fails.
    EXPECT_EQ(keysOf(s.toRow()), (std::vector<std::string>{"name", "searchurl", "searchua", "detailurl", "detailua"}));
    EXPECT_EQ(yj::ApiSource::fromJson(out), s);
}

TEST(SourceRecords, PaixuThatIsNotAnIntegerMeansAppendedAndTravelsAlong)
{
    // A string, a fraction, an absent key and a null all leave paixu without a value; "2" is not
    // converted to 2.
    for (const char *text : {R"({"name":"a","paixu":"2"})", R"({"name":"a","paixu":2.5})", R"({"name":"a"})",
                             R"({"name":"a","paixu":null})"}) {
        SCOPED_TRACE(text);
        const json element = json::parse(text);
        const auto api = yj::ApiSource::fromJson(element);
        const auto web = yj::WebSource::fromJson(element);
        EXPECT_EQ(api.paixu, std::nullopt);
        EXPECT_EQ(web.paixu, std::nullopt);
        // The unusable value is still written back as it came, so 2.5 stays 2.5. The absent case
        // is skipped because operator[] on a const json requires the key to exist.
        if (element.contains("paixu")) {
            EXPECT_EQ(api.toJson()["paixu"], element["paixu"]);
            EXPECT_EQ(web.toJson()["paixu"], element["paixu"]);
        }
    }
}

TEST(SourceRecords, WebSourceColumnsAndRuleQuotes)
{
    json element = json::object();
    // Values derive from their own key, such as v_searchUA, so a field tied to the wrong column
    // breaks the comparison of whole objects.
    for (const char *key : yj::WebSource::Columns)
        element[key] = std::string("v_") + key;
    // Assigning to an existing key keeps its position, so the column order stays intact.
    element["searchname"] = "//a[@class=&&&title&&&]/text()";
    const auto w = yj::WebSource::fromJson(element);
    EXPECT_EQ(w.searchUA, "v_searchUA");
    EXPECT_EQ(w.detailjsurl, "v_detailjsurl");
    EXPECT_EQ(w.toJson(), element);
    // The record and its JSON keep the &&& marks; expandRule() turns each mark into one double
    // quote, so &&&title&&& becomes "title".
    EXPECT_EQ(yj::WebSource::expandRule(w.searchname), "//a[@class=\"title\"]/text()");
}

TEST(SourceRecords, SmallRecordsRoundTripInColumnOrder)
{
    const yj::Subscription sub{"公共订阅", "https://127.0.0.1/sub.json", "a@b.c"};
    EXPECT_EQ(sub.toJson().dump(), R"({"dyname":"公共订阅","dyurl":"https://127.0.0.1/sub.json","dyzz":"a@b.c"})");
    EXPECT_EQ(yj::Subscription::fromJson(sub.toJson()), sub);

    // The {} leaves beiurl a null QString, which is written as JSON null and not as "".
    const yj::ParseInterface pi{"qq", "https://127.0.0.1/p?url=", {}};
    EXPECT_EQ(pi.toJson().dump(), R"({"bianma":"qq","zhuurl":"https://127.0.0.1/p?url=","beiurl":null})");
    EXPECT_EQ(yj::ParseInterface::fromJson(pi.toJson()), pi);
    EXPECT_TRUE(yj::ParseInterface::isWebSniffer("https://127.0.0.1/?web=1&url="));
    EXPECT_FALSE(yj::ParseInterface::isWebSniffer(pi.zhuurl));
}

// Every record written back from what it read gives the same text, byte for
// byte: key order, nulls, empty texts, and scalars kept as their JSON text.
TEST(SourceRecords, ReadThenWrittenBackGivesTheSameText)
{
    // The lambdas below convert to this plain function pointer only because they capture nothing.
    struct Case {
        const char *text;
        std::string (*roundTrip)(const json &);
    };
    const auto api = [](const json &j) { return yj::ApiSource::fromJson(j).toJson().dump(); };
    const auto web = [](const json &j) { return yj::WebSource::fromJson(j).toJson().dump(); };
    const auto sub = [](const json &j) { return yj::Subscription::fromJson(j).toJson().dump(); };
    const auto parse = [](const json &j) { return yj::ParseInterface::fromJson(j).toJson().dump(); };
    const Case cases[] = {
        {R"({"name":"源","searchurl":"http://127.0.0.1/s?wd=","searchua":"","detailurl":null,"detailua":"UA"})", api},
        {R"({"name":"n","searchurl":"s","searchua":"a","detailurl":"d","detailua":"u","paixu":-1,"z":[1],"a":{}})", api},
        {R"({"name":"n","searchurl":"1","searchua":"2","detailurl":"3","detailua":"4","paixu":"x"})", api},
        {R"({"name":"站","searchUrl":"http://127.0.0.1/","searchUA":null,"playUA":"","websearchurl":"w",)"
         R"("searchname":"//a[@class=&&&t&&&]","searchid":"i","searchpic":"p","searchstarr":"s",)"
         R"("detaillist":"l","detailxl":"x","detailjs":"j","detailjsurl":"u","paixu":2,"other":true})", web},
        {R"({"dyname":"公共订阅","dyurl":"http://127.0.0.1/a.json","dyzz":null})", sub},
        {R"({"bianma":"qq","zhuurl":"http://127.0.0.1/p?url=","beiurl":""})", parse},
    };
    // The expected text is the parsed input dumped again, so spacing in a case is irrelevant but
    // key order is not: list columns first, then paixu, then other keys.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.roundTrip(json::parse(c.text)), json::parse(c.text).dump());
    }
    // Keys out of column order come back in column order; numbers as their text.
    EXPECT_EQ(sub(json::parse(R"({"dyzz":"z","dyname":5,"dyurl":"u"})")), R"({"dyname":"5","dyurl":"u","dyzz":"z"})");
    // Columns missing from the input are written as null, so one key in gives three keys out.
    EXPECT_EQ(parse(json::parse(R"({"beiurl":"b"})")), R"({"bianma":null,"zhuurl":null,"beiurl":"b"})");
}

TEST(SourceRecords, SubscriptionDocumentParsing)
{
    const auto doc = yj::SubscriptionDocument::parse(QString::fromUtf8(
        R"({"dyname":"订阅","dyzuozhe":"x@y.z","apiyuan":[{"name":"a"},"junk",{"name":"b","paixu":0}],"other":1})"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->dyname, "订阅");
    ASSERT_TRUE(doc->apiyuan);
    ASSERT_EQ(doc->apiyuan->size(), 2) << "elements that are not objects are left out";
    // Index 1 is the third array element, since "junk" was dropped. Its paixu of 0 is a real
    // value, distinct from having none.
    EXPECT_EQ(doc->apiyuan->at(1).paixu, 0);
    EXPECT_FALSE(doc->zhanyuan) << "absent list";

    yj::SubscriptionDocument published{"名", "me@x.y", QList<yj::ApiSource>{}, QList<yj::WebSource>{}};
    EXPECT_EQ(published.toJson().dump(), R"({"dyname":"名","dyzuozhe":"me@x.y","apiyuan":[],"zhanyuan":[]})");

    // Broken JSON gives no document, and neither does valid JSON whose top level is not an object,
    // such as [1,2].
    for (const char *bad : {"", "[1,2]", "\"text\"", "{broken", "null"})
        EXPECT_FALSE(yj::SubscriptionDocument::parse(bad)) << bad;
    // A list of the wrong type counts as absent and does not spoil the rest: the document is still
    // returned.
    const auto wrongList = yj::SubscriptionDocument::parse(R"({"dyname":"a","apiyuan":"x","zhanyuan":null})");
    ASSERT_TRUE(wrongList);
    EXPECT_FALSE(wrongList->apiyuan);
    EXPECT_FALSE(wrongList->zhanyuan);
}

} // namespace
