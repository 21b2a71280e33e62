// Rule forms, page fragments and their expected texts, through the C interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gleanor_test_support.h"

using namespace gleanor_test;

namespace {

// One table row, which runTable evaluates on its own. An expected {""} is not the same as {}: the
// first is one selected element with an empty text, the second is no result at all.
struct Case {
  const char* html;
  std::string rule;
  Texts expected;  // empty: the call returns NULL
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << "rule «" << c.rule << "»"; }

// A failed row does not stop the table, because EXPECT_EQ carries on; the trace names the rule the
// failure belongs to.
void runTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(evalStr(c.html, c.rule), c.expected) << c;
  }
}

// The tables count on this page's exact contents: three p, four li and three links, of which one
// has a real href, one a javascript href and one none. A new element changes results such as
// "text" or "tag.a@href". Rows that expect kPage itself need the source back unchanged, byte for
// byte.
const char* const kPage =
    "<html><head><title>T</title></head><body>"
    "<div id=\"main\" class=\"box wide\"><p class=\"a\">One</p><p class=\"b\">Two</p>"
    "<p class=\"a b\">Three</p></div>"
    "<ul><li>l1</li><li>l2</li><li>l3</li><li>l4</li></ul>"
    "<a class=\"next\" href=\"/n2\">下一页</a><a href=\"javascript:void(0)\">js</a><a>nohref</a>"
    "</body></html>";

}  // namespace

// The last @ segment says what to read from the selected nodes. "tag.a" alone therefore selects
// nothing further and reads an attribute of that name from the document, which gives "null", the
// text for a missing attribute.
TEST(SelectorPathRules, StepsIndicesAndExclusions) {
  // Indices keep the order and repeats they are written with: "1:0" gives l2, l1 and "0:0" gives
  // l1 twice. Negative ones count from the end when picking, but "!-1" excludes nothing. With both
  // forms, the rest after exclusion comes first and the picks follow, so ".0!0" gives l2, l3, l4,
  // l1. A word in place of a number counts as 0, while a number out of range, however long,
  // selects nothing.
  runTable({
      {kPage, "id.main@tag.p@text", {"One", "Two", "Three"}},
      {kPage, "class.a@text", {"One", "Three"}},
      {kPage, "class.a b@text", {"Three"}},
      {kPage, "class.@text", {}},
      {kPage, "tag@text", {}},
      {kPage, "tag.li.0@text", {"l1"}},
      {kPage, "tag.li.-1@text", {"l4"}},
      {kPage, "tag.li.1:0@text", {"l2", "l1"}},
      {kPage, "tag.li.0:0@text", {"l1", "l1"}},
      {kPage, "tag.li!0@text", {"l2", "l3", "l4"}},
      {kPage, "tag.li!0:3@text", {"l2", "l3"}},
      {kPage, "tag.li!-1@text", {"l1", "l2", "l3", "l4"}},
      {kPage, "tag.li.0!0@text", {"l2", "l3", "l4", "l1"}},
      {kPage, "tag.li.9:-9@text", {}},
      {kPage, "tag.li.x@text", {"l1"}},
      {kPage, "tag.li.+2@text", {"l3"}},
      {kPage, "tag.li.99999999999999999999@text", {}},
      {kPage, "tag.li.-99999999999999999999@text", {}},
      {kPage, "li.1@text", {"l2"}},
      {kPage, "li.-2@text", {"l3"}},
      {kPage, "p.a@text", {"One", "Three"}},
      {kPage, "div#main p.b@text", {"Two", "Three"}},
      {kPage, "text.下一页@href", {"/n2"}},
      {kPage, "text.下 一页@href", {}},
      // Own text is every direct text child together; descendants' text is not own text.
      {"<p id=\"s\">下<b>x</b>一页</p><p><b>下一页</b></p>", "text.下一页@tag", {"p", "b"}},
      {"<p>下<b>x</b>一页</p><p><b>下一页</b></p>", "@css:p:contains(下一页)@text", {"下一页"}},
      {"<a href=\"/1\">ＮＥＸＴ页</a>", "text.ｎｅｘｔ页@href", {"/1"}},
      {kPage, "text.NOHREF@text", {"nohref"}},
      {kPage, "tag.a@href", {"/n2", "", "null"}},
      {kPage, "tag.a.0@class", {"next"}},
      {kPage, "tag.a.2@class", {"null"}},
      {kPage, "tag.a.0@CLASS", {"null"}},
      {kPage, "tag.a", {"null"}},
      {kPage, "text", {"TOneTwoThreel1l2l3l4下一页jsnohref"}},
      {kPage, "tag", {"#document"}},
      {kPage, "id.main@tag", {"div"}},
      {kPage, "id.main@class", {"box wide"}},
      {kPage, "id.main@tag.p.1@ownText", {"Two"}},
      {kPage, "tag.ul@tag.li.1@text@", {}},
  });
}

TEST(SelectorPathRules, SegmentsReadAsSelectorOrIndex) {
  const char* html =
      "<div class=\"other\">C</div><div class=\"content main\">A</div>"
      "<div class=\"content main\">B</div>";
  // A number after a tag and a class does not index the matches of that class: "div.content.0" and
  // "div.content.-1" both give C, the first div of the page, which lacks the class. Directly after
  // the tag it does index, so "div.-1" gives the last div, B.
  runTable({
      {html, "div.content@text", {"A", "B"}},
      {html, "div.content.main@text", {"A"}},
      {html, "div.content.0@text", {"C"}},
      {html, "div.content.-1@text", {"C"}},
      {html, "div.-1@text", {"B"}},
  });
}

// An index counts over the matches of all parents joined together. The two items hold links 1, 2
// and 3, so "tag.a.0" gives only 1, not the first link of each item.
TEST(SelectorPathRules, IndexAppliesToTheWholeStepAndMatchesAreNotMerged) {
  const char* items =
      "<div class=\"item\"><a>1</a><a>2</a></div><div class=\"item\"><a>3</a></div>";
  // The inner div is itself a match of class.x, so the one link is reached from both divs and is
  // listed twice.
  const char* nested = "<div class=\"x\"><div class=\"x\"><a>1</a></div></div>";
  const char* list = "<ul id=\"u\"><li>a</li>t<li>b</li></ul>";
  // For children the index stands in the third place, so a filler such as "x" is needed:
  // "children.1" still returns both elements. The bare text "t" is not counted as a child.
  runTable({
      {items, "class.item@tag.a.0@text", {"1"}},
      {items, "class.item@tag.a.-1@text", {"3"}},
      {items, "class.item@tag.a@text", {"1", "2", "3"}},
      {nested, "class.x@tag.a@text", {"1", "1"}},
      {list, "id.u@children@text", {"a", "b"}},
      {list, "id.u@children.x.1@text", {"b"}},
      {list, "id.u@children.1@text", {"a", "b"}},
      {list, "id.u@children.x.-1!0@text", {"b", "b"}},
  });
}

// "&&" joins the results, "||" takes the first operand that yields something, and "%%" takes one
// from each in turn, with the rest of the longer list at the end. A leading "-" reverses the
// finished list, after the interleaving.
TEST(RuleEvaluation, SignCombinatorsAndScriptParts) {
  // In the two mixed rows the split is at "&&" even where "||" comes first. An empty rule returns
  // the page source, which is why a trailing "&&" adds kPage to l1, whereas a leading "&&" makes
  // the whole rule return nothing.
  runTable({
      {kPage, "-tag.li@text", {"l4", "l3", "l2", "l1"}},
      {kPage, "+tag.li.0@text", {"l1"}},
      {kPage, "tag.li.0@text&&tag.li.1@text", {"l1", "l2"}},
      {kPage, "tag.li.0@text||tag.li.1@text", {"l1"}},
      {kPage, "tag.none@text||tag.li.1@text", {"l2"}},
      {kPage, "tag.none@text||tag.nada@text", {}},
      {kPage, "tag.li@text%%tag.p@text", {"l1", "One", "l2", "Two", "l3", "Three", "l4"}},
      {kPage, "tag.p.0@text%%tag.li@text", {"One", "l1", "l2", "l3", "l4"}},
      {kPage, "-tag.li@text%%tag.p@text", {"l4", "Three", "l3", "Two", "l2", "One", "l1"}},
      {kPage, "&&tag.li.0@text", {}},
      // One combinator kind per rule: the other operator stays inside an operand.
      {kPage, "tag.li.0@text&&tag.li.1@text||tag.li.2@text", {"l1"}},
      {kPage, "tag.li.0@text||tag.li.1@text&&tag.li.2@text", {"l3"}},
      {kPage, "tag.li.0@text@js:result.trim()", {"l1"}},
      {kPage, "tag.li.0@text<js>java.get('x')</js>", {"l1"}},
      {kPage, "tag.li.0@text@js:a\n", {"null"}},
      // "<js>...</js>" is removed greedily up to the last closing tag of the line.
      {kPage, "<js>a</js>tag.li.1@text<js>b</js>", {kPage}},
      {kPage, "", {kPage}},
      {kPage, "tag.li.0@text&&", {"l1", kPage}},
  });
}

// The tail is "##pattern##replacement", applied to every match. A further "##" after a replacement
// limits it to the first match: "##\\d##X##ignored" turns "ch 12 and 3" into "ch X2 and 3". With
// still more parts the match is simply deleted.
TEST(RuleEvaluation, RegexTail) {
  const char* p = "<p id=\"m\">ch 12 and 3</p><p id=\"n\">ab</p><p id=\"c\">第12章 标题</p>";
  // A group that is absent or took no part inserts nothing: "$2$1" turns 12 into 21 but leaves 3
  // as 3. A pattern that can match nothing also matches between characters and at both ends, so
  // "x*" makes "ab" into "-a-b-".
  runTable({
      {p, "id.m@text##\\s+", {"ch12and3"}},
      {p, "id.m@text##(\\d+)##<$1>", {"ch <12> and <3>"}},
      {p, "id.m@text##\\s##_##", {"ch_12 and 3"}},
      {p, "id.m@text##\\d##X##ignored", {"ch X2 and 3"}},
      {p, "id.m@text##a##b##c##d", {"ch 12 nd 3"}},
      {p, "id.m@text##(\\d+)##$x$", {"ch ${}x${} and ${}x${}"}},
      {p, "id.m@text##(\\d+)##[$2]", {"ch [] and []"}},
      {p, "id.m@text##(\\d)(\\d)?##$2$1", {"ch 21 and 3"}},
      {p, "id.m@text##(\\d)##$01", {"ch  and "}},
      {p, "id.n@text##x*##-", {"-a-b-"}},
      {p, "id.m@text##^c##C", {"Ch 12 and 3"}},
      {p, "id.m@text##(?i)CH##x", {"x 12 and 3"}},
      {p, "id.m@text##h\\b##H", {"cH 12 and 3"}},
      {p, "id.c@text##第\\d+章\\s*", {"标题"}},
      {p, "tag.p@text##\\d+##", {"ch  and ", "ab", "第章 标题"}},
      {p, "-tag.p.0:1@text##a##A", {"Ab", "ch 12 And 3"}},
      {p, "@css:#m@text##\\d", {"ch  and "}},
  });
}

// A broken pattern turns the whole result into NULL and prints one line on standard output, which
// is captured here so that the lines can be counted.
TEST(RuleEvaluation, BadPatternFailsOnlyWhenSomethingWasSelected) {
  const char* p = "<p>x</p>";
  std::string out = capturedStdout([&] {
    EXPECT_EQ(evalStr(p, "tag.p@text##("), Texts{});
  });
  EXPECT_EQ(countLines(out, "parser error -> "), 1) << out;

  // With no text to apply the tail to, the result is NULL as well, but no error is printed, so
  // only the log tells the two cases apart.
  out = capturedStdout([&] { EXPECT_EQ(evalStr(p, "tag.none@text##("), Texts{}); });
  EXPECT_EQ(countLines(out, "parser error -> "), 0) << out;

  // Raw mode does not apply the tail.
  Page page(p);
  Batch batch(page, "tag.p##(");
  EXPECT_EQ(batch.size(), 1);
}

// The "@css:" prefix is matched exactly, in lower case and with no space before it; only a sign
// may precede it. It holds for the whole rule, so in "@css:b@href||a@href" the second operand is
// CSS too, and repeating the prefix there makes that operand select nothing.
TEST(CssRules, SelectorAndMapper) {
  // Of several @ segments the first is the selector and the last the mapper: "ul@li@text" gives
  // the text of the ul as one entry. Path indices do not exist in this form, so "li.0" finds
  // nothing.
  runTable({
      {kPage, "@css:div#main > p.a@text", {"One", "Three"}},
      {kPage, "-@css:li@text", {"l4", "l3", "l2", "l1"}},
      {kPage, "+@css:li:nth-child(3)@text", {"l3"}},
      {kPage, "@css:ul@li@text", {"l1l2l3l4"}},
      {kPage, "@css:li:nth-child(2)@text", {"l2"}},
      {kPage, "@css:a.next@href", {"/n2"}},
      {kPage, "@css:a@id", {"null", "null", "null"}},
      {kPage, "@css:b@href||a@href", {"/n2", "", "null"}},
      {kPage, "@css:b@href||@css:a@href", {}},
      {kPage, "@css:li:nth-child(2)@text&&@css:li@text", {"l2"}},
      {kPage, "@css:li.0@text", {}},
      {kPage, "@css:", {kPage}},
      {kPage, "@css:li@text##l", {"1", "2", "3", "4"}},
      {kPage, "@CSS:li@text", {}},
      {kPage, " @css:li@text", {}},
      {kPage, "@css:p:not(.a)@text", {"Two"}},
      {kPage, "@css:@text", {}},
  });
}

// A text rule needs a mapper to know what to read, whereas a batch rule selects elements and needs
// none. One that is given, as in withMapper below, does not change the four elements selected.
TEST(CssRules, TextModeWithoutMapperFailsWithOneLogLine) {
  std::string out = capturedStdout([&] { EXPECT_EQ(evalStr(kPage, "@css:div.title"), Texts{}); });
  EXPECT_EQ(countLines(out, "parser error -> "), 1) << out;

  Page page(kPage);
  Batch batch(page, "@css:li");
  EXPECT_EQ(batch.size(), 4);
  Batch withMapper(page, "@css:li@text");
  EXPECT_EQ(withMapper.size(), 4);
  // On a whole page "@css:" returns the source, but on one element of a batch it fails and is
  // logged.
  out = capturedStdout([&] { EXPECT_FALSE(batch.str("@css:", 0)); });
  EXPECT_EQ(countLines(out, "parser error -> "), 1) << out;
}

// Matches are identified by their ids, in document order a, b, g, c, d, e, f. A list such as "em,
// p.x" follows that order too, not the order of its parts.
TEST(CssSelectors, EngineConformance) {
  const char* f =
      "<div id=\"s\"><p id=\"a\" class=\"x\" lang=\"en-US\" data-k=\"alpha beta\">P1</p>"
      "<p id=\"b\">P2<span id=\"g\">in</span></p><span id=\"c\" class=\"y\"></span>"
      "<p id=\"d\" class=\"x z\"> </p><em id=\"e\">Em</em>"
      "<p id=\"f\" title=\"Hello World\">P5</p></div>";
  // Empty ids cover both a valid selector without matches and one the engine refuses, since
  // evalStr returns the same for either.
  struct Sel {
    const char* selector;
    Texts ids;
  };
  // Positions are easiest to check against the children of #s: a, b, c, d, e, f. "2n+3" gives 3
  // and 5, so c and e; "-n+2" gives 2 and 1, so a and b. The type forms count p elements only,
  // which makes d the third. Its single space still counts as :empty. :contains ignores case and
  // includes text of descendants, while :containsOwn leaves that text out.
  const std::vector<Sel> table = {
      {"p", {"a", "b", "d", "f"}},
      {"P", {"a", "b", "d", "f"}},
      {"#s *", {"a", "b", "g", "c", "d", "e", "f"}},
      {"#s > *", {"a", "b", "c", "d", "e", "f"}},
      {"#s>span", {"c"}},
      {"p span", {"g"}},
      {"div p span", {"g"}},
      {"div#s p#b span#g", {"g"}},
      {"p > span", {"g"}},
      {".x", {"a", "d"}},
      {".x.z", {"d"}},
      {"em, p.x", {"a", "d", "e"}},
      {"[title]", {"f"}},
      {"[lang|=en]", {"a"}},
      {"[lang=en-US]", {"a"}},
      {"[data-k~=beta]", {"a"}},
      {"[data-k~=alp]", {}},
      {"[data-k^=alp]", {"a"}},
      {"[data-k$=eta]", {"a"}},
      {"[data-k*=\"ha b\"]", {"a"}},
      {"[title=\"hello world\" i]", {"f"}},
      {"[title=\"hello world\"]", {}},
      {"[ TITLE ]", {"f"}},
      {"p:nth-child(2)", {"b"}},
      {"#s > :nth-child(odd)", {"a", "c", "e"}},
      {"#s > :nth-child(even)", {"b", "d", "f"}},
      {"#s > :nth-child(2n+3)", {"c", "e"}},
      {"#s > :nth-child(-n+2)", {"a", "b"}},
      {"#s > :nth-child( 3 )", {"c"}},
      {"#s > :nth-last-child(1)", {"f"}},
      {"p:nth-of-type(3)", {"d"}},
      {"p:nth-last-of-type(1)", {"f"}},
      {"#s > :first-child", {"a"}},
      {"#s > :last-child", {"f"}},
      {"p:first-of-type", {"a"}},
      {"p:last-of-type", {"f"}},
      {"span:only-child", {"g"}},
      {"span:only-of-type", {"g", "c"}},
      {"em:only-of-type", {"e"}},
      {"#s > :empty", {"c", "d"}},
      {"p:not(.x)", {"b", "f"}},
      {"#s > :not(p, em)", {"c"}},
      {"#s p:not(:contains(P))", {"d"}},
      {"p:contains(p2in)", {"b"}},
      {"p:containsOwn(in)", {}},
      {"p:containsOwn(\"P2\")", {"b"}},
      {"p + span", {"c"}},
      {"em ~ p", {"f"}},
      {"#a ~ p", {"b", "d", "f"}},
      {"#S", {}},
      {"#\\61", {"a"}},
      {"p >", {}},
      {"p::before", {}},
      {":hover", {}},
      {"[title", {}},
      {"p:nth-child(x)", {}},
      {"p,", {}},
      {"", {}},
  };
  for (const Sel& s : table) {
    SCOPED_TRACE(s.selector);
    EXPECT_EQ(evalStr(f, std::string("@css:") + s.selector + "@id"), s.ids);
  }
  // The fragment has no html or body tag of its own; the parser adds them, so selectors can name
  // them. The root has no id, hence the tag mapper.
  EXPECT_EQ(evalStr(f, "@css::root@tag"), Texts{"html"});
  EXPECT_EQ(evalStr(f, "@css:body > :first-child@id"), Texts{"s"});
}

// The mappers treat white space and scripts differently. "text" trims, including U+3000 and
// U+00A0, and keeps script text; "ownText" does not trim; "textNodes" puts each text on its own
// line and skips scripts; "html" drops styles and comments and breaks lines at br and p. Only an
// href starting with lower-case "javascript" is blanked, so "JavaScript:go()" stays.
TEST(TextMappers, EveryMapper) {
  runTable({
      {"<div id=\"m\">a<b>b</b> <script>x</script>c</div>", "id.m@textNodes", {"a\nb\n\nc\n"}},
      {"<div id=\"m\">a<br>b<p>c</p>d<style>s</style><!--c--></div>", "id.m@html", {"a\nbc\nd"}},
      {"<div id=\"m\">a<b>b</b>c</div>", "id.m@ownText", {"ac"}},
      {"<div id=\"m\"> a<script>x</script> </div>", "id.m@text", {"ax"}},
      {"<p id=\"m\">&#x3000;&nbsp; a b &#x2003;\n</p>", "id.m@text", {"a b"}},
      {"<p id=\"m\">&#x3000;&nbsp; a b &#x2003;\n</p>", "id.m@ownText", {"\u3000\u00a0 a b \u2003\n"}},
      {"<div id=\"m\">a&amp;b&lt;<br><i class=\"q\" title='say \"hi\"'>i</i><!--c-->"
       "<script>if(a<b)x()</script>&nbsp;</div>",
       "id.m@all",
       {"a&amp;b&lt;<br><i class=\"q\" title=\"say &quot;hi&quot;\">i</i><!--c-->"
        "<script>if(a<b)x()</script>&nbsp;"}},
      {"<div id=\"m\"></div>", "id.m@all", {""}},
      {"<div id=\"m\"><img src=\"x.png\"><input value=a></div>", "id.m@all",
       {"<img src=\"x.png\"><input value=\"a\">"}},
      {"<p id=\"m\">x</p>", "id.m@tag", {"p"}},
      {"<DIV ID=m>x</DIV>", "id.m@tag", {"div"}},
      {"<div><clipPath id=\"m\"></clipPath></div>", "id.m@tag", {"clippath"}},
      {"<svg><foreignObject id=\"m\"></foreignObject></svg>", "@css:svg > *@tag", {"foreignObject"}},
      {"<a id=\"m\" href=\"javascript:void(0)\">x</a>", "id.m@href", {""}},
      {"<a id=\"m\" href=\"javascript\">x</a>", "id.m@href", {""}},
      {"<a id=\"m\" href=\"javascrip\">x</a>", "id.m@href", {"javascrip"}},
      {"<a id=\"m\" href=\"JavaScript:go()\">x</a>", "id.m@href", {"JavaScript:go()"}},
      {"<a id=\"m\">x</a>", "id.m@href", {"null"}},
      {"<a id=\"m\" href=\"1\" HREF=\"2\">x</a>", "id.m@href", {"1"}},
      {"<img id=\"m\" data-original=\"/c.jpg\">", "id.m@data-original", {"/c.jpg"}},
      {"<my-tag>a</my-tag><p><my-tag>b</my-tag></p><other-tag>c</other-tag>", "tag.my-tag@text",
       {"a", "b"}},
  });
}

// Invalid bytes become U+FFFD instead of failing the page. The cut-off sequence E4 B8 gives one
// replacement character, while C0 AF gives two, as neither byte can be part of a valid sequence. A
// leading byte order mark is dropped.
TEST(Pages, BrokenInputIsRepairedBeforeParsing) {
  runTable({
      {"\xEF\xBB\xBF<p>x</p>", "tag.p@text", {"x"}},
      {"<p>a\xFF" "b\xE4\xB8</p>", "tag.p@text", {"a\uFFFD" "b\uFFFD"}},
      {"<p title=\"\xC0\xAF\">x</p>", "tag.p@title", {"\uFFFD\uFFFD"}},
      {"<table><tr><td>a<td>b</table>", "tag.td@text", {"a", "b"}},
      {"<p>unclosed<div>x", "tag.div@text", {"x"}},
  });
}

// None of the b elements is closed, so each one lies inside the one before. Parsing, reading text,
// serialising, matching and freeing the tree all have to cope with 20000 levels.
TEST(Pages, DeeplyNestedPagesDoNotExhaustTheStack) {
  const int depth = 20000;
  std::string html;
  for (int i = 0; i < depth; ++i) html += "<b>";
  html += "core";
  Page page(html.c_str());
  EXPECT_EQ(page.str("tag.b.-1@text"), Texts{"core"});
  EXPECT_EQ(page.str("text"), Texts{"core"});
  auto all = page.str("tag.body@all");
  ASSERT_TRUE(all);
  // Each level is written as "<b>" and "</b>", 3 + 4 = 7 bytes, and "core" adds 4: 140004 in
  // total.
  EXPECT_EQ(all->at(0).size(), static_cast<size_t>(depth) * 7 + 4);
  // Even the innermost b holds text, so none is empty.
  EXPECT_EQ(page.str("@css:b b b b b:empty@text"), std::nullopt);
  auto chain = page.str("@css:b b b b b@ownText");
  ASSERT_TRUE(chain);
  // The selector needs four b ancestors, which the outermost four elements lack, so 19996 match.
  // Those without own text still count as entries.
  EXPECT_EQ(chain->size(), static_cast<size_t>(depth - 4));
}
