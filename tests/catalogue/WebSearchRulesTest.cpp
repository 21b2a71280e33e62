// Web sources: the request form, and the HTML, XML and suggestion rules.

#include "catalogue/web/WebSearchRules.h"

#include <gtest/gtest.h>

using namespace yj;
using Json = nlohmann::ordered_json;

namespace {

// Builds a complete source in which just the search address varies, so a test overwrites the one
// rule it is about. In the list rules &&& has to be read as a quotation mark:
// //li[@class=&&&item&&&] must select the class="item" entries of kPage. The detail rules use
// plain quotes and are expected back in the hits unchanged. The JSON type keeps insertion order,
// which the comparisons of dumped text depend on.
Json webSource(const char *websearchurl)
{
    return Json{{"name", "站源"},
                {"searchUrl", "http://site.test"},
                {"searchUA", "sua"},
                {"playUA", "pua"},
                {"websearchurl", websearchurl},
                {"searchname", "//li[@class=&&&item&&&]/a/@title"},
                {"searchid", "//li[@class=&&&item&&&]/a/@href"},
                {"searchpic", "//li[@class=&&&item&&&]/img/@data-src"},
                {"searchstarr", "//li[@class=&&&item&&&]/span/text()"},
                {"detaillist", "//ul[@class='play']"},
                {"detailxl", "//h3/text()"},
                {"detailjs", "//a/text()"},
                {"detailjsurl", "//a/@href"}};
}

// The two entries differ on purpose: the first has a link and a cover relative to the site, the
// second an absolute link and a cover that starts with "//". Both have all four values, so the
// lists the rules select are equally long and pair up by position.
const QString kPage = R"(<html><body><ul>
<li class="item"><a href="/v/1.html" title="流浪地球"></a><img data-src="/p/1.jpg"><span>HD</span></li>
<li class="item"><a href="http://cdn.test/v/2.html" title="三体"></a><img data-src="//img.test/2.jpg"><span>更新至10集</span></li>
</ul></body></html>)";

} // namespace

TEST(WebSearchRules, ChoosesTheRequestByTheSearchAddress)
{
    // A ".xml" in the address selects Xml, an empty address Suggest, and the others Html. A
    // trailing "=" gets the keyword appended, even when {wd} is also there, which then stays as it
    // is (fifth row). Without a trailing "=", {wd} is replaced in place, and an Html address with
    // neither becomes a POST.
    const struct {
        const char *address;
        WebSearchWay way;
        bool post;
        // The keyword "三 #" is encoded as UTF-8 bytes: %E4%B8%89, then %20 for the space and %23
        // for the "#", which would otherwise start a fragment and cut the keyword short.
        const char *url;
    } cases[] = {
        {"http://s.test/search/{wd}/page/1.html", WebSearchWay::Html, false, "http://s.test/search/%E4%B8%89%20%23/page/1.html"},
        {"http://s.test/s?wd=", WebSearchWay::Html, false, "http://s.test/s?wd=%E4%B8%89%20%23"},
        {"http://s.test/search", WebSearchWay::Html, true, "http://s.test/search"},
        {"http://s.test/api.xml?wd=", WebSearchWay::Xml, false, "http://s.test/api.xml?wd=%E4%B8%89%20%23"},
        {"http://s.test/s?f=.xml&wd={wd}&k=", WebSearchWay::Xml, false, "http://s.test/s?f=.xml&wd={wd}&k=%E4%B8%89%20%23"},
        {"", WebSearchWay::Suggest, false, "http://site.test/index.php/ajax/suggest?limit=50&mid=1&wd=%E4%B8%89%20%23"},
    };
    for (const auto &c : cases) {
        const Json source = webSource(c.address);
        EXPECT_EQ(webSearchWay(source), c.way) << c.address;
        // The request is built from the table's way, not from the one just computed, so a wrong
        // choice and a wrongly built request show up as separate failures.
        const auto request = webSearchRequest(c.way, "三 #", source);
        EXPECT_EQ(request.post, c.post) << c.address;
        EXPECT_EQ(request.url, QString::fromUtf8(c.url)) << c.address;
        if (c.post) {
            EXPECT_EQ(request.body.dump(), R"({"wd":"三 #"})"); // the body carries the keyword as it is
        } else {
            // The search agent is expected here, not the play agent "pua", which goes into the
            // hits as detailua.
            EXPECT_EQ(request.userAgent, "sua");
        }
    }
    // A source without the key has to behave like one whose address is empty.
    Json noAddress = webSource("");
    noAddress.erase("websearchurl");
    EXPECT_EQ(webSearchWay(noAddress), WebSearchWay::Suggest);
}

TEST(WebSearchRules, HtmlRulesBuildHitsWithTheSourcesDetailRules)
{
    auto hits = parseWebHtmlHits(SearchReply::fromText(kPage), webSource("http://s.test/s?wd="));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].dump(),
              R"J({"name":"流浪地球","imgurl":"http://site.test/p/1.jpg","xianlu":"站源","wanjie":"HD","detailurl":"http://site.test/v/1.html","detailua":"pua","searchUrl":"http://site.test","detaillist":"//ul[@class='play']","detailxl":"//h3/text()","detailjs":"//a/text()","detailjsurl":"//a/@href"})J");
    EXPECT_EQ(hits[1]["detailurl"], "http://cdn.test/v/2.html");
    EXPECT_EQ(hits[1]["imgurl"], "http://site.test//img.test/2.jpg"); // no "http": prefixed as it is
}

TEST(WebSearchRules, HtmlRuleFaultsGiveNoHitsAtAll)
{
    Json source = webSource("http://s.test/s?wd=");
    // no cover and no remark selected: empty cover, "获取中"
    source["searchpic"] = "//nothing/@src";
    // An empty rule has to end in the same default as a rule that selects nothing; neither costs
    // the hits themselves.
    source["searchstarr"] = "";
    auto hits = parseWebHtmlHits(SearchReply::fromText(kPage), source);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]["imgurl"], "");
    EXPECT_EQ(hits[0]["wanjie"], "获取中");

    const struct {
        const char *key;
        const char *rule;
    } faults[] = {
        {"searchid", "(//li[@class=&&&item&&&]/a/@href)[1]"},       // fewer links than names
        {"searchpic", "(//li/img/@data-src)[2]"},                    // a shorter non-empty cover list
        {"searchstarr", "(//li/span/text())[1]"},                    // a shorter non-empty remark list
        {"searchpic", "//li[@"},                                     // a refused rule
        {"searchid", ""},                                            // no links at all
    };
    // Each row spoils one rule of an otherwise working source. One link for two names cannot be
    // paired with certainty, so the expected result is an empty list and not a single hit.
    for (const auto &f : faults) {
        Json broken = webSource("http://s.test/s?wd=");
        broken[f.key] = f.rule;
        EXPECT_TRUE(parseWebHtmlHits(SearchReply::fromText(kPage), broken).empty()) << f.key << " " << f.rule;
    }
    // The HTML parser needs a text reply: a JSON one gives no hits, just as an empty page does.
    EXPECT_TRUE(parseWebHtmlHits(SearchReply::fromJson(Json::object()), webSource("x=")).empty());
    EXPECT_TRUE(parseWebHtmlHits(SearchReply::fromText(""), webSource("x=")).empty());
}

TEST(WebSearchRules, XmlRulesMoveLinksToTheSourcesHost)
{
    Json source = webSource("http://s.test/feed.xml?wd=");
    source["searchname"] = "//item/title";
    source["searchid"] = "//item/link";
    source["searchstarr"] = "//item/note";
    // For XML sources this field is expected to be copied into the hits, not evaluated as a path.
    source["searchpic"] = "http://site.test/static/cover.png";
    const QString feed = R"(<?xml version="1.0"?><rss><channel>
<item><title>片一</title><link>http://mirror.test:8080/v/1.html?mirror.test=1</link><note>HD</note></item>
<item><title>片二</title><link>/v/2.html</link><note>TC</note></item>
</channel></rss>)";
    auto hits = parseWebXmlHits(SearchReply::fromText(feed), source);
    ASSERT_EQ(hits.size(), 2u);
    // The mirror's host is replaced wherever it occurs in the link, in the query too, while the
    // port stays: mirror.test:8080 becomes site.test:8080 and ?mirror.test=1 becomes ?site.test=1.
    EXPECT_EQ(hits[0]["detailurl"], "http://site.test:8080/v/1.html?site.test=1");
    // A link without a host gets the source's address put in front.
    EXPECT_EQ(hits[1]["detailurl"], "http://site.test/v/2.html");
    EXPECT_EQ(hits[0]["imgurl"], "http://site.test/static/cover.png"); // the rule's own text
    EXPECT_EQ(hits[1]["wanjie"], "TC");

    source["searchstarr"] = "//item/none";
    EXPECT_EQ(parseWebXmlHits(SearchReply::fromText(feed), source)[0]["wanjie"], "获取中");
    EXPECT_TRUE(parseWebXmlHits(SearchReply::fromText("<rss><item>"), source).empty());
    EXPECT_TRUE(parseWebXmlHits(SearchReply::fromJson(Json::object()), source).empty());
    // The remark rule still selects nothing at this point, which was accepted above, so the empty
    // result comes from one link standing against two titles.
    source["searchid"] = "(//item/link)[1]";
    EXPECT_TRUE(parseWebXmlHits(SearchReply::fromText(feed), source).empty());
}

TEST(WebSearchRules, SuggestionTemplatesTakeEnOrId)
{
    // One id is a number and the other a string, and both must work in a link. One cover is
    // relative and the other absolute.
    const Json reply = Json::parse(
        R"({"code":1,"list":[{"id":101,"name":"狂飙","en":"kuangbiao","pic":"/upload/1.jpg"},{"id":"7","name":"繁花","en":"fanhua","pic":"https://i.test/2.jpg"}]})");
    Json source = webSource("");
    // "##" takes the item's en value, so the first link becomes /voddetail/kuangbiao.html. Unlike
    // the cover, the link is not completed with the site's address.
    source["searchid"] = "/voddetail/##.html";
    auto hits = parseSuggestHits(SearchReply::fromJson(reply), source);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].dump(),
              R"J({"name":"狂飙","imgurl":"http://site.test/upload/1.jpg","xianlu":"站源","wanjie":"kuangbiao","detailurl":"/voddetail/kuangbiao.html","detailua":"pua","searchUrl":"http://site.test","detaillist":"//ul[@class='play']","detailxl":"//h3/text()","detailjs":"//a/text()","detailjsurl":"//a/@href"})J");
    EXPECT_EQ(hits[1]["imgurl"], "https://i.test/2.jpg");

    // A single "#" takes the id, at each place it occurs: 101 gives /detail/101/101.html.
    source["searchid"] = "http://site.test/detail/#/#.html";
    hits = parseSuggestHits(SearchReply::fromJson(reply), source);
    EXPECT_EQ(hits[0]["detailurl"], "http://site.test/detail/101/101.html");
    EXPECT_EQ(hits[1]["detailurl"], "http://site.test/detail/7/7.html");

    // JSON sent as plain text, a non-list, a non-object item: nothing
    EXPECT_TRUE(parseSuggestHits(SearchReply::fromText(QString::fromStdString(reply.dump())), source).empty());
    EXPECT_TRUE(parseSuggestHits(SearchReply::fromJson(Json::parse(R"({"list":{}})")), source).empty());
    // One item that is not an object discards the whole list, including the object before it.
    EXPECT_TRUE(parseSuggestHits(SearchReply::fromJson(Json::parse(R"({"list":[{"id":1},2]})")), source).empty());
}
