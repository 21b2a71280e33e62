// Pure rules of the search: API kinds and their replies, row merging,
// placement of hits, keyword encoding, history and grouping.

#include "catalogue/search/ApiSearchKind.h"
#include "catalogue/search/SearchGrouping.h"
#include "catalogue/search/SearchSourceRows.h"

#include <gtest/gtest.h>

using namespace yj;
using Json = nlohmann::ordered_json;

namespace {

Json apiRow(const char *name, const char *searchurl, const Json &paixu = nullptr)
{
    Json row = {{"name", name}, {"searchurl", searchurl}, {"searchua", "ua"}, {"detailurl", "http://d/?ids="},
                {"detailua", "dua"}};
    if (!paixu.is_null())
        row["paixu"] = paixu;
    return row;
}

// Placement depends on the source row's `paixu`, so a hit needs little more than a name to be told
// apart by.
Json hit(const char *name, const char *source = "s")
{
    return {{"name", name}, {"xianlu", source}};
}

// A hit without a name becomes "?", so it shows up in the compared list instead of throwing.
QStringList names(const std::vector<Json> &hits)
{
    QStringList out;
    for (const Json &h : hits)
        out << QString::fromStdString(h.value("name", std::string("?")));
    return out;
}

} // namespace

TEST(SearchRules, ClassifiesApiKindsByAddress)
{
    // "api.php/app" counts as an app address although other api.php addresses do not. The empty
    // address passes none of the tests and falls through to ProvideVod.
    const struct {
        const char *url;
        ApiSearchKind kind;
    } cases[] = {
        {"http://a/xgapp.php/v1/search?text=", ApiSearchKind::AppApi},
        {"http://a/api.php/app/search?text=", ApiSearchKind::AppApi},
        {"http://a/mogai.php/v2/search?wd=", ApiSearchKind::AppApi},  // "php/v" outside api.php
        {"http://a/api.php/v1.vod?wd=", ApiSearchKind::V1Vod},         // api.php: not app
        {"http://a/v1.vod/search?wd=", ApiSearchKind::V1Vod},
        {"http://a/api.php/provide/searchVideo?searchName=", ApiSearchKind::SearchVideo},
        {"http://a/api.php/provide/vod/?ac=detail&wd=", ApiSearchKind::ProvideVod},
        {"http://a/api.php/provide/vod/at/xml/?wd=", ApiSearchKind::ProvideVod},
        {"", ApiSearchKind::ProvideVod},
        // the first test that holds wins
        {"http://a/xgapp.php/api.php/provide/searchVideo?x=", ApiSearchKind::AppApi},
        {"http://a/v1.vod/api.php/provide/searchVideo?x=", ApiSearchKind::V1Vod},
    };
    for (const auto &c : cases)
        EXPECT_EQ(classifyApiSearchUrl(QString::fromUtf8(c.url)), c.kind) << c.url;
}

TEST(SearchRules, ReadsEachKindsReplyForm)
{
    const Json row = apiRow("源A", "http://a/?wd=");
    // One answer serves two kinds: it holds both vod_blurb and vod_remarks, so `wanjie` tells
    // which field was read, "简介" for ProvideVod and "更新" for AppApi.
    const QString provide = R"({"list":[{"vod_id":7,"vod_name":"三体","vod_pic":"http://p/1.jpg","vod_blurb":"简介","vod_remarks":"更新"}]})";

    auto hits = parseApiSearchReply(ApiSearchKind::ProvideVod, SearchReply::fromText(provide), row);
    // ASSERT and not EXPECT, as indexing an empty vector on the next line would be undefined
    // behaviour.
    ASSERT_EQ(hits.size(), 1u);
    // ordered_json keeps insertion order, so comparing the dump pins the order of the keys as well
    // as their values.
    EXPECT_EQ(hits[0].dump(),
              R"({"name":"三体","imgurl":"http://p/1.jpg","xianlu":"源A","wanjie":"简介","detailurl":"http://d/?ids=7","detailua":"dua"})");

    // app API: `data`, else `list`; the remark is vod_remarks
    auto app = parseApiSearchReply(ApiSearchKind::AppApi, SearchReply::fromText(provide), row);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0]["wanjie"], "更新");
    // `list` holds two elements here and `data` one, so a size of 1 shows that `data` was taken
    // alone and the two were not joined.
    app = parseApiSearchReply(ApiSearchKind::AppApi,
                              SearchReply::fromText(R"({"data":[{"vod_id":"x1","vod_name":"A"}],"list":[{}, {}]})"), row);
    ASSERT_EQ(app.size(), 1u);
    // A text id is appended without its JSON quotes.
    EXPECT_EQ(app[0]["detailurl"], "http://d/?ids=x1");
    // The non-const operator[] adds a null for an absent key, so this holds both for a missing
    // `imgurl` and for one set to null.
    EXPECT_TRUE(app[0]["imgurl"].is_null()); // what the answer lacks is none

    // This kind keeps its list one level deeper, at `data.list`, and takes `wanjie` from
    // vod_blurb.
    auto v1 = parseApiSearchReply(ApiSearchKind::V1Vod,
                                  SearchReply::fromText(R"({"data":{"list":[{"vod_id":1,"vod_name":"V","vod_blurb":"b"}]}})"), row);
    ASSERT_EQ(v1.size(), 1u);
    EXPECT_EQ(v1[0]["wanjie"], "b");

    // searchVideo has field names of its own, yet its hits come out under the same keys as the
    // other kinds' hits.
    const Json sv = Json::parse(R"({"data":[{"id":3,"videoName":"S","videoCover":"c","briefContext":"r"}]})");
    auto searchVideo = parseApiSearchReply(ApiSearchKind::SearchVideo, SearchReply::fromJson(sv), row);
    ASSERT_EQ(searchVideo.size(), 1u);
    EXPECT_EQ(searchVideo[0]["detailurl"], "http://d/?ids=3");
    EXPECT_EQ(searchVideo[0]["imgurl"], "c");

    // the other form gives nothing: declared JSON for the text kinds, text for searchVideo
    EXPECT_TRUE(parseApiSearchReply(ApiSearchKind::ProvideVod, SearchReply::fromJson(Json::parse(provide.toStdString())), row).empty());
    EXPECT_TRUE(parseApiSearchReply(ApiSearchKind::AppApi, SearchReply::fromJson(Json::parse(provide.toStdString())), row).empty());
    // The same content as the call that gave a hit above, dumped to text: only the form of the
    // reply differs.
    EXPECT_TRUE(parseApiSearchReply(ApiSearchKind::SearchVideo, SearchReply::fromText(QString::fromStdString(sv.dump())), row).empty());
}

TEST(SearchRules, AnyFaultInAReplyGivesNoHitsAtAll)
{
    const Json row = apiRow("A", "http://a/?wd=");
    // The last two put a good element before a bad one. The hit already read must be given up too,
    // so that a caller does not take part of a list for the whole.
    for (const char *bad : {"", "not json", "[]", "{\"list\":{}}", "{\"list\":null}", "{\"x\":1}",
                            "{\"list\":[{\"vod_name\":\"ok\"}, 5]}", "{\"list\":[{\"vod_name\":\"ok\"}, null]}"}) {
        EXPECT_TRUE(parseApiSearchReply(ApiSearchKind::ProvideVod, SearchReply::fromText(QString::fromUtf8(bad)), row).empty())
            << bad;
    }
    // `data` has to be an object with a `list` inside; an array there ends like any other fault.
    EXPECT_TRUE(parseApiSearchReply(ApiSearchKind::V1Vod, SearchReply::fromText(R"({"data":[]})"), row).empty());
    EXPECT_TRUE(parseApiSearchReply(ApiSearchKind::SearchVideo, SearchReply::fromJson(Json::array()), row).empty());
}

// Its detail is read as JSON only: an XML hit could never be opened.
TEST(SearchRules, ProvideApiGivesNoHitsForTheCmsXmlAnswer)
{
    // Well formed and with two named videos, so the empty result is due to the format and not to
    // damaged input.
    const QString xml = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="5.1"><list page="1" pagecount="1" pagesize="20" recordcount="2">
<video><last>2024</last><id>41</id><tid>2</tid><name><![CDATA[长安十二时辰]]></name><type>剧集</type><pic>http://p/41.jpg</pic><note><![CDATA[全48集]]></note></video>
<video><id>42</id><name><![CDATA[长安三万里]]></name><pic></pic><note><![CDATA[HD]]></note></video>
</list></rss>)";
    EXPECT_TRUE(parseApiSearchReply(ApiSearchKind::ProvideVod, SearchReply::fromText(xml), apiRow("X", "http://a/?wd=")).empty());
    EXPECT_TRUE(parseApiSearchReply(ApiSearchKind::ProvideVod, SearchReply::fromText("<rss><list>"), apiRow("X", "u")).empty());
}

TEST(SearchRules, PlacesHitsByPaixuAtCompletionTime)
{
    std::vector<Json> results;
    // Without `paixu` the hits go to the end.
    placeSourceHits(results, apiRow("a", "u"), {hit("a1"), hit("a2")});
    // The block goes in whole at index 0 and keeps its own order: b1, b2, not b2, b1.
    placeSourceHits(results, apiRow("b", "u", 0), {hit("b1"), hit("b2")});
    EXPECT_EQ(names(results), QStringList({"b1", "b2", "a1", "a2"}));
    // The index counts in the joined list as it stands at this moment, so c1 lands between b1 and
    // b2 and splits the hits of one source.
    placeSourceHits(results, apiRow("c", "u", 1), {hit("c1")});
    EXPECT_EQ(names(results), QStringList({"b1", "c1", "b2", "a1", "a2"}));
    placeSourceHits(results, apiRow("d", "u", 5), {hit("d1")}); // == length: the end
    placeSourceHits(results, apiRow("e", "u", 9999), {hit("e1")});
    // A negative number does not count from the back. Like the text "0" and the fraction 1.5
    // below, it is treated as no position, and the hit goes to the end.
    placeSourceHits(results, apiRow("f", "u", -1), {hit("f1")});
    placeSourceHits(results, apiRow("g", "u", "0"), {hit("g1")});
    placeSourceHits(results, apiRow("h", "u", 1.5), {hit("h1")});
    EXPECT_EQ(names(results), QStringList({"b1", "c1", "b2", "a1", "a2", "d1", "e1", "f1", "g1", "h1"}));
}

TEST(SearchRules, MergesDocumentsAndDropsDuplicateAddresses)
{
    SearchSourceRows rows;
    rows.api = {apiRow("local1", "http://same/?wd="), apiRow("local2", "http://same/?wd=")};
    // without documents nothing is de-duplicated by the caller; with one, the later row goes
    rows.appendDocument(Json::parse(R"({"dyname":"d","apiyuan":[{"name":"doc","searchurl":"http://same/?wd="},{"name":"doc2","searchurl":"http://other/?wd="},{"name":"nourl"},{"name":"nourl2"}],
                                         "zhanyuan":[{"name":"w1","searchUrl":"http://w"},{"name":"w2","searchUrl":"http://w"}]})"));
    // Two local rows and four from the document: appending keeps duplicates, which go only with
    // removeDuplicates().
    EXPECT_EQ(rows.api.size(), 6u);
    rows.removeDuplicates();
    QStringList apiNames, webNames;
    for (const Json &r : rows.api)
        apiNames << QString::fromStdString(r["name"].get<std::string>());
    for (const Json &r : rows.web)
        webNames << QString::fromStdString(r["name"].get<std::string>());
    // The first row of each address stays, so local1 outlasts local2 and doc. Rows without an
    // address count as equal to one another: nourl stays and nourl2 goes. The key compared is
    // `searchurl` here and `searchUrl` for the web rows.
    EXPECT_EQ(apiNames, QStringList({"local1", "doc2", "nourl"}));
    EXPECT_EQ(webNames, QStringList({"w1"}));

    // `zhanyuan` not a list: nothing from that document, not even its `apiyuan`
    SearchSourceRows bad;
    bad.appendDocument(Json::parse(R"({"zhanyuan":5,"apiyuan":[{"name":"x"}]})"));
    EXPECT_TRUE(bad.empty());
    // `apiyuan` broken after `zhanyuan`: the web rows appended before stay
    bad.appendDocument(Json::parse(R"({"zhanyuan":[{"name":"w"}],"apiyuan":{"name":"x"}})"));
    // `bad` is used a second time; the first document left it empty, so this one row comes from
    // the second.
    EXPECT_EQ(bad.web.size(), 1u);
    EXPECT_TRUE(bad.api.empty());
    // an empty text form, null, an empty list and a non-object add nothing
    SearchSourceRows none;
    // Each of these parses as JSON, so it is appendDocument() that has to cope with the wrong
    // shape.
    for (const char *doc : {R"({"zhanyuan":"","apiyuan":[]})", R"({"zhanyuan":null})", R"("text")", "[1,2]"})
        none.appendDocument(Json::parse(doc));
    EXPECT_TRUE(none.empty());
}

TEST(SearchRules, StoredSourceListsRoundTripAndFailSoftly)
{
    SearchSourceRows rows;
    rows.api = {apiRow("a", "http://a/?wd=", 3)};
    rows.web = {Json{{"name", "w"}, {"websearchurl", "http://w/s?wd="}}};
    // Starts false, so the true expected below must have been written by the call.
    bool ok = false;
    auto back = SearchSourceRows::fromStoredText(QString::fromStdString(rows.toStoredText()), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.api, rows.api);
    EXPECT_EQ(back.web, rows.web);

    // The stored form is an array of two lists, api rows first, then web rows. `ok` judges the
    // whole while rows read before a fault are kept: "[[{}],5]" gives one api row and false. "[]"
    // is a proper empty form, "{}" is not.
    const struct {
        std::optional<QString> text;
        bool ok;
        size_t api;
    } cases[] = {
        {std::nullopt, false, 0}, {QString("nope"), false, 0},  {QString("{}"), false, 0},
        {QString("[]"), true, 0}, {QString("[[{}],5]"), false, 1}, {QString("[[{}]]"), false, 1},
        {QString("[5,[]]"), false, 0},
    };
    for (const auto &c : cases) {
        // `ok` is still true from the round trip when the loop starts, so the first case passes
        // only if a failure writes false instead of leaving the flag alone.
        auto r = SearchSourceRows::fromStoredText(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text.value_or("(none)").toStdString();
        EXPECT_EQ(r.api.size(), c.api) << c.text.value_or("(none)").toStdString();
    }
}

TEST(SearchRules, KeywordIsEncodedAsOneQueryValue)
{
    // Encoded byte by byte from UTF-8, three bytes to each of these characters: 流 is %E6%B5%81.
    EXPECT_EQ(encodeSearchKeyword("流浪地球"), "%E6%B5%81%E6%B5%AA%E5%9C%B0%E7%90%83");
    // Left as they are, "#" would end the query and "&" would start another parameter. A space
    // becomes %20, not "+".
    EXPECT_EQ(encodeSearchKeyword("a#b&c=d e/f?"), "a%23b%26c%3Dd%20e%2Ff%3F");
    EXPECT_EQ(encodeSearchKeyword(" x "), "%20x%20"); // not trimmed
    EXPECT_EQ(encodeSearchKeyword(""), "");
}

TEST(SearchRules, HistoryMovesTheKeywordToTheFront)
{
    std::optional<Json> read;
    // The third argument is the list last read, used only when the stored text can't be read.
    // `read` receives the stored list as it was before the push, hence its size of 3 below.
    EXPECT_EQ(pushSearchKeyword("b", QString(R"(["a","b","c"])"), {}, &read), QStringList({"b", "a", "c"}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 3u);
    EXPECT_EQ(pushSearchKeyword("n", QString("[]"), {}, &read), QStringList({"n"}));
    // stored duplicates collapse too
    EXPECT_EQ(pushSearchKeyword("a", QString(R"(["b","b","a"])"), {}, nullptr), QStringList({"a", "b"}));
    // unreadable: in front of what was last read, duplicates kept
    EXPECT_EQ(pushSearchKeyword("a", std::nullopt, {"a", "z"}, &read), QStringList({"a", "a", "z"}));
    // The failed read also resets `read`, which still held a list from an earlier call.
    EXPECT_FALSE(read);
    // With nothing read before either, the history starts again from the keyword alone; a null
    // out-pointer is accepted.
    EXPECT_EQ(pushSearchKeyword("a", QString("{broken"), {}, nullptr), QStringList({"a"}));
}

TEST(SearchRules, GroupsHitsByExactTitle)
{
    // The two equal titles are not neighbours, so joining them takes more than comparing each hit
    // with the one before. The trailing space, the missing name and the numeric name each make a
    // group of their own.
    std::vector<Json> hits = {
        Json{{"name", "三体"}, {"imgurl", "c1"}, {"xianlu", "A"}, {"detailurl", "u1"}},
        Json{{"name", "三体 "}, {"xianlu", "B"}},
        Json{{"imgurl", "x"}, {"wanjie", "w"}, {"xianlu", "C"}},
        Json{{"name", "三体"}, {"imgurl", "c2"}, {"wanjie", "later"}, {"xianlu", "D"}, {"searchUrl", "http://w"}},
        Json{{"name", 12}, {"xianlu", "E"}},
    };
    auto groups = groupSearchHits(hits);
    // Five hits give four groups, in the order in which their titles first appear.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].name, "三体");
    EXPECT_EQ(groups[0].imgurl, "c1");
    EXPECT_TRUE(groups[0].wanjie.is_null()); // from the first hit only
    ASSERT_EQ(groups[0].lines.size(), 2u);
    // A line has a fixed set of keys in a fixed order, with null for what the hit lacks. Title,
    // cover and `wanjie` belong to the group and are left out, so D's "c2" and "later" are
    // dropped.
    EXPECT_EQ(groups[0].lines[1].dump(),
              R"({"xianlu":"D","detailurl":null,"detailua":null,"searchUrl":"http://w","detaillist":null,"detailxl":null,"detailjs":null,"detailjsurl":null})");
    EXPECT_EQ(groups[1].name, "三体 ");
    EXPECT_EQ(groups[2].name, "未知");
    EXPECT_EQ(groups[3].name, "12");
    EXPECT_EQ(searchLinesFor(hits, "三体").size(), 2u);

    // the result list's summary: the same groups, lines counted
    const auto summary = summariseSearchHits(hits);
    // Sizes must match before the loop indexes both lists with the same `i`.
    ASSERT_EQ(summary.size(), groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(summary[i].name, groups[i].name);
        EXPECT_EQ(summary[i].imgurl, groups[i].imgurl);
        EXPECT_EQ(summary[i].wanjie, groups[i].wanjie);
        EXPECT_EQ(summary[i].lineCount, int(groups[i].lines.size()));
    }
}
