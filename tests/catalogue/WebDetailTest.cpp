// Web-source detail pages: blocks, line names and episodes by XPath rules.
#include "catalogue/web/WebDetailParser.h"

#include <gtest/gtest.h>

using namespace yj;

namespace {

// Has three line names but only two blocks. The first block holds two site-relative links and the
// second a single absolute one, so a test can tell which block an episode came from.
const QByteArray Page = R"(<html><body>
<div class="tabs"><a>线路一</a><a>线路二</a><a>线路三</a></div>
<ul class="play"><li><a href="/play/1-1.html">第1集</a></li><li><a href="/play/1-2.html">第2集</a></li></ul>
<ul class="play"><li><a href="https://cdn.example.com/2-1.m3u8">第1集</a></li></ul>
</body></html>)";

// The defaults fit Page, so a test passes only the rules it wants to change, from the left. The
// default list rule writes its double quotes as &&&, which makes every test using it depend on
// that decoding.
WebDetailRules rules(const char *list = "//ul[@class=&&&play&&&]", const char *xl = "//div[@class='tabs']/a/text()",
                     const char *js = "//li/a/text()", const char *jsurl = "//li/a/@href")
{
    return {"http://site.example.com", list, xl, js, jsurl};
}

} // namespace

TEST(WebDetail, BlocksNamesAndLinks)
{
    // The blocks set the number of lines and the names are paired with them by position, so 线路三
    // has no block and is left out.
    const auto lines = linesFromWebDetailPage(Page, rules());
    ASSERT_EQ(lines.size(), 2); // three names, two blocks
    EXPECT_EQ(lines[0].xlname, "线路一");
    EXPECT_EQ(lines[0].playurl,
              (QList<EpisodeLink>{{"第1集", "http://site.example.com/play/1-1.html"},
                                  {"第2集", "http://site.example.com/play/1-2.html"}}));
    // "//" inside a block stays inside it; absolute links stay unchanged.
    EXPECT_EQ(lines[1].playurl, (QList<EpisodeLink>{{"第1集", "https://cdn.example.com/2-1.m3u8"}}));
}

TEST(WebDetail, QuoteMarkersEqualDoubleQuotes)
{
    EXPECT_EQ(decodeRuleQuotes("//ul[@class=&&&play&&&]"), "//ul[@class=\"play\"]");
    // Both spellings must give the same lines, which shows that the parser decodes the markers
    // itself and callers can pass the rule undecoded.
    EXPECT_EQ(linesFromWebDetailPage(Page, rules("//ul[@class=\"play\"]")), linesFromWebDetailPage(Page, rules()));
}

TEST(WebDetail, CountRules)
{
    struct Case {
        const char *label;
        QByteArray page;
        WebDetailRules rules;
        int lines;     // -1: no line at all
        int episodes0; // episodes of the first line
    };
    // More blocks than names gives no line at all, whereas spare names, as in Page, are simply
    // ignored.
    const QByteArray threeBlocks = R"(<html><body><div class="tabs"><a>A</a><a>B</a></div>
        <ul class="play"><li><a href="/1">1</a></li></ul><ul class="play"></ul><ul class="play"></ul></body></html>)";
    // The fifth anchor has a text but no href, so the rules find five names and four links. An
    // episode without a link empties the whole result.
    const QByteArray fiveNamesFourLinks = R"(<html><body><div class="tabs"><a>A</a></div><ul class="play">
        <li><a href="/1">1</a></li><li><a href="/2">2</a></li><li><a href="/3">3</a></li><li><a href="/4">4</a></li>
        <li><a>5</a></li></ul></body></html>)";
    // The reverse case: the fifth anchor has an href but no text. Its spare link is dropped, which
    // leaves one line with four episodes.
    const QByteArray fourNamesFiveLinks = R"(<html><body><div class="tabs"><a>A</a></div><ul class="play">
        <li><a href="/1">1</a></li><li><a href="/2">2</a></li><li><a href="/3">3</a></li><li><a href="/4">4</a></li>
        <li><a href="/5"></a></li></ul></body></html>)";
    // No names and no links still match in number, so the line is kept with zero episodes. A
    // refused episode rule, by contrast, gives no line.
    const QByteArray emptyBlock = R"(<html><body><div class="tabs"><a>A</a></div><ul class="play"></ul></body></html>)";
    // The union case selects the first and third names, which is just enough for the two blocks. A
    // line-name rule that stops at the element instead of its text() yields no usable names, so no
    // line results.
    const Case cases[] = {
        {"three blocks, two names", threeBlocks, rules(), -1, 0},
        {"two blocks, three names", Page, rules(), 2, 2},
        {"five names, four links", fiveNamesFourLinks, rules(), -1, 0},
        {"four names, five links", fourNamesFiveLinks, rules("//ul", "//div/a/text()", "//li/a[@href]/text()", "//li/a/@href"), 1, 4},
        {"block without episode names", emptyBlock, rules(), 1, 0},
        {"line-name rule ends in an element step", Page, rules("//ul[@class=&&&play&&&]", "//div[@class='tabs']/a"), -1, 0},
        {"refused rule", Page, rules("//ul[@class=", "//div/a/text()"), -1, 0},
        {"refused episode rule", Page, rules("//ul[@class='play']", "//div/a/text()", "//li/a/text(", "//li/a/@href"), -1, 0},
        {"union of line names", Page, rules("//ul[@class='play']", "//div/a[1]/text() | //div/a[3]/text()"), 2, 2},
        {"not a page", QByteArray(), rules(), -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto lines = linesFromWebDetailPage(c.page, c.rules);
        // A negative count expects an empty list, so the case ends here before lines[0] is read.
        if (c.lines < 0) {
            EXPECT_TRUE(lines.isEmpty());
            continue;
        }
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines[0].playurl.size(), c.episodes0);
    }
}

TEST(WebDetail, LinkJoining)
{
    const QByteArray page = R"(<html><body><p>L</p><ul><li><a href="/v/1.html">1</a></li>
        <li><a href="go.php?u=http://x.example.com/a.m3u8">2</a></li><li><a href="ep3.html">3</a></li></ul></body></html>)";
    const WebDetailRules r{"http://site.example.com", "//ul", "//p/text()", "//a/text()", "//a/@href"};
    const auto lines = linesFromWebDetailPage(page, r);
    ASSERT_EQ(lines.size(), 1);
    // The site address ends without a slash and the link brings its own, so joining the two as
    // they stand gives a well-formed address.
    EXPECT_EQ(lines[0].playurl[0].url, "http://site.example.com/v/1.html");
    EXPECT_EQ(lines[0].playurl[1].url, "go.php?u=http://x.example.com/a.m3u8"); // "http" anywhere: unchanged
    EXPECT_EQ(lines[0].playurl[2].url, "http://site.example.comep3.html");      // plain concatenation
}
