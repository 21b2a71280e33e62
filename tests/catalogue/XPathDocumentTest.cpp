/*
 * Checks that XPath rules run over HTML and XML pages give plain lists of strings, and that bad
 * rules or input give empty results instead of errors. A page is parsed into a document, which is
 * queried for texts or cut into blocks that take queries of their own. Two behaviours differ from
 * standard XPath: a top-level union keeps the order of its branches, and a leading "//" inside a
 * block stays within that block. Parsing can yield no document, so the tests check the pointer
 * before using it.
 */
#include "catalogue/web/XPathDocument.h"

#include <gtest/gtest.h>

using yj::XPathDocument;

namespace {

// The page declares gbk although its bytes are UTF-8, so the Chinese texts expected below also
// show that the declaration is ignored. The second entry has no span, which the block test relies
// on.
const QByteArray kXPathPage = R"(<!doctype html>
<html><head><meta charset="gbk"><title>搜索</title></head>
<body>
<ul class="list">
  <li class="item"><a href="/v/1.html" title="流浪地球">流浪地球</a><img data-src="/p/1.jpg"><span>HD</span></li>
  <li class="item"><a href="/v/2.html" title="三体">三体</a><img data-src="/p/2.jpg"></li>
</ul>
<div id="side"><a href="/other.html">其他</a></div>
</body></html>)";

} // namespace

TEST(XPathDocument, SelectsAttributesTextsAndScalarsFromHtml)
{
    auto doc = XPathDocument::parseHtml(kXPathPage);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->rootName(), "html");
    EXPECT_EQ(doc->texts("//li/a/@title"), QStringList({"流浪地球", "三体"}));
    EXPECT_EQ(doc->texts("//li/a/text()"), QStringList({"流浪地球", "三体"}));
    // An element gives all the text inside it joined together: the link's 流浪地球 and the span's HD.
    EXPECT_EQ(doc->texts("//li[1]"), QStringList({"流浪地球HD"}));
    // A number or string result comes back as a list of one text.
    EXPECT_EQ(doc->texts("count(//li)"), QStringList({"2"}));
    EXPECT_EQ(doc->texts("string(//title)"), QStringList({"搜索"}));
    EXPECT_EQ(doc->firstText("//img/@data-src"), "/p/1.jpg");
    EXPECT_EQ(doc->firstText("//nothing"), "");
    // relative to the root element
    EXPECT_EQ(doc->texts("body/div/a/@href"), QStringList({"/other.html"}));
}

TEST(XPathDocument, TopLevelUnionGivesEachBranchInTurn)
{
    auto doc = XPathDocument::parseHtml(kXPathPage);
    ASSERT_TRUE(doc);
    // Standard XPath would return this union in document order, with the list entries first. Here
    // the side link comes first because its branch is written first.
    EXPECT_EQ(doc->texts("//div[@id='side']/a/text() | //li/a/@title"),
              QStringList({"其他", "流浪地球", "三体"}));
    // a "|" inside a predicate or a string is not a branch
    EXPECT_EQ(doc->texts("//a[@title='a|b' or @title='三体']/@href"), QStringList({"/v/2.html"}));
    // A union inside parentheses is left whole, so document order applies and [1] picks the first
    // list entry, not the side link.
    EXPECT_EQ(doc->texts("(//div/a | //li/a)[1]/@href"), QStringList({"/v/1.html"}));
}

TEST(XPathDocument, BadExpressionsGiveNothing)
{
    auto doc = XPathDocument::parseHtml(kXPathPage);
    ASSERT_TRUE(doc);
    // The last expression has a valid first branch, yet one bad branch must empty the whole
    // result.
    for (const char *bad : {"//li[", "//@@x", "", "   ", "//a |", "foo(", "//a/@href | ]["}) {
        EXPECT_TRUE(doc->texts(QString::fromUtf8(bad)).isEmpty()) << bad;
        EXPECT_TRUE(doc->blocks(QString::fromUtf8(bad)).empty()) << bad;
        EXPECT_FALSE(doc->isValid(QString::fromUtf8(bad))) << bad;
    }
}

TEST(XPathDocument, BlockScopesDoubleSlashToItself)
{
    auto doc = XPathDocument::parseHtml(kXPathPage);
    ASSERT_TRUE(doc);
    auto blocks = doc->blocks("//li[@class='item']");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->texts("//a/@href"), QStringList({"/v/1.html"}));
    EXPECT_EQ(blocks[1]->texts("//a/@href"), QStringList({"/v/2.html"}));
    EXPECT_EQ(blocks[1]->texts(".//img/@data-src"), QStringList({"/p/2.jpg"}));
    EXPECT_EQ(blocks[0]->texts("a/text()"), QStringList({"流浪地球"}));
    // The page does have a span, in the first entry; finding it here would mean the search had
    // left the block.
    EXPECT_TRUE(blocks[1]->texts("//span").isEmpty());
    // blocks outlive the document they came from
    doc.reset();
    EXPECT_EQ(blocks[0]->firstText("//span"), "HD");
    // attributes and texts are not blocks
    auto page = XPathDocument::parseHtml(kXPathPage);
    EXPECT_TRUE(page->blocks("//a/@href").empty());
}

TEST(XPathDocument, HtmlIsReadAsUtf8WhateverItDeclares)
{
    // invalid bytes and NULs do not switch the rest of the page to Latin-1
    QByteArray page = "<html><head><meta charset=\"gb2312\"></head><body><p>a\xff\xfe";
    // The NUL is appended separately because a string literal converted to a byte array ends at
    // its first NUL.
    page.append('\0');
    page.append("b</p><p>第二</p></body></html>");
    auto doc = XPathDocument::parseHtml(page);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->texts("//p[2]/text()"), QStringList({"第二"}));
    // What the invalid bytes turn into is left open; just the text before them is fixed.
    EXPECT_TRUE(doc->firstText("//p[1]").startsWith("a"));

    for (const char *odd : {"plain text", "   ", "<", "<div><div><span>x", "\xef\xbb\xbf<p>bom</p>"}) {
        auto any = XPathDocument::parseHtml(QByteArray(odd));
        ASSERT_TRUE(any) << odd;
        // The result is ignored: the query merely has to run on whatever tree the parser made of
        // the fragment.
        any->texts("//p");
    }
    EXPECT_EQ(XPathDocument::parseHtml("\xef\xbb\xbf<p>bom</p>")->firstText("//p"), "bom");
    EXPECT_FALSE(XPathDocument::parseHtml(QByteArray()));
}

TEST(XPathDocument, XmlIsParsedWithoutOutsideEntities)
{
    auto doc = XPathDocument::parseXml(R"(<?xml version="1.0"?>
<rss><list><video><name>片一</name><id>11</id></video><video><name>片二</name><id>12</id></video></list></rss>)");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->texts("//video/name"), QStringList({"片一", "片二"}));
    EXPECT_EQ(doc->texts("list/video/id/text()"), QStringList({"11", "12"}));

    EXPECT_FALSE(XPathDocument::parseXml("<rss><open></rss>"));
    EXPECT_FALSE(XPathDocument::parseXml("not xml"));
    EXPECT_FALSE(XPathDocument::parseXml(""));

    // an external entity is not read
    auto xxe = XPathDocument::parseXml(R"(<?xml version="1.0"?>
<!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/hostname">]><r><n>&x;</n></r>)");
    // Refusing the document and reading the entity as empty are both accepted.
    if (xxe) {
        EXPECT_EQ(xxe->firstText("//n"), "");
    }

    // nested entity expansion does not blow up
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity holds ten references to the one before it. With 10 characters in a, b expands to
    // 100 and j to 10,000,000,000, so a full expansion would exhaust memory.
    for (char c = 'b'; c <= 'j'; ++c)
        laughs += QByteArray("<!ENTITY ") + c + " \"" + QByteArray(10, '&').replace("&", QByteArray("&") + char(c - 1) + ";") + "\">";
    laughs += "]><l>&j;</l>";
    auto bomb = XPathDocument::parseXml(laughs);
    // The parser may refuse the document; if it accepts it, the text must stay far below the full
    // expansion.
    if (bomb) {
        EXPECT_LT(bomb->firstText("//l").size(), 10'000'000);
    }
}
