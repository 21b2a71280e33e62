// The fast parser of plain pages against the full HTML5 parser: wherever it
// takes a page it must build the very same tree (every node, link, text and
// attribute), and it must leave every page it cannot build that way to the
// full parser. Checked on pages written for each construct, on every prefix of
// them (a page may end anywhere), on random mixtures of their pieces, and on
// the benchmark's generated pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "gleanor_internal.h"
#include "gleanor_test_support.h"

namespace {

int agreement(const std::string& page) {
  return GleanorInternalFastParseAgrees(page.data(), static_cast<int64_t>(page.size()));
}

// Pages the fast parser takes, one or more constructs each.
const std::vector<std::string> kTaken = {
    "",
    "   \n",
    "plain text only",
    "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<title>标题 &amp; 副标题</title>\n<link rel=\"stylesheet\" href=\"/a.css\">\n"
    "<style>\np > a { color: red }\n</style>\n<script>if (a < b && c > d) x = \"</p>\";</script>\n"
    "</head>\n<body class=\"page\">\n<div id=\"main\"><p>one</p><p>two</div>\n</body>\n</html>\n",
    "<!doctype HTML><html><head></head><body></body></html>",
    "<!-- before --><!DOCTYPE html><!-- after doctype --><html><!-- in html --><head><!-- in head -->"
    "</head><!-- after head --><body><!-- in body --></body></html><!-- after html -->",
    "<html><body><p>a<div>b</div><p>c<h2>d</h2><p>e<ul><li>f<li>g</ul><p>h<hr>i</body></html>",
    "<body><dl><dt>t1<dd>d1<dt>t2<dd>d2</dl><ol><li><a href=\"/1\">one</a></li><li>two</ol></body>",
    "<div><pre>\nfirst line kept\n</pre><listing>\n\nsecond</listing><pre>no newline</pre></div>",
    "<form action=\"/s\" method=\"get\"><input type=\"text\" name=\"q\" value=\"x &lt; y\">"
    "<button type=\"submit\">搜 索</button></form><p>after</p>",
    "<p><a href=\"/a?x=1&amp;y=2\">l</a> <b>bold <i>both</i></b> <em>e</em><strong>s</strong>"
    "<code>c</code><small>s</small><u>u</u><font color=red>f</font></p>",
    "<p><b><b><b>three deep</b></b></b></p>",
    "<img src=\"/c.jpg\" alt=\"cover\" /><br/><br><wbr><embed src=x><hr/>"
    "<span class=\"a b\" data-x='single' data-y=unquoted checked>s</span>",
    "<DIV CLASS=\"Up\" Data-Mixed=\"V\"><P>upper</P></DIV><div id=a id=b class=first class=second>dup</div>",
    "<p>&nbsp;&copy;&reg;&larr;&rarr;&hellip;&mdash;&ndash;&middot;&laquo;&raquo;&ldquo;&rdquo;"
    "&lsquo;&rsquo;&times;&yen;&trade;&bull;&apos;&quot;&gt;&#65;&#x4E2D;&#X6587;& &</p>",
    "<div title=\"&amp;&#34;&\">attr refs</div><p>a & b &<b>c</b></p>",
    "<body><p>x</p></body>\n</html>\n<!-- end --><!-- two -->",
    "<body><p>x</p></body>after body text<p>y</p>",
    "<html><head><title>t</title></head>\n\n<body>\n<article><header><h1>h</h1></header><section>"
    "<aside>a</aside><nav>n</nav><footer>f</footer><figure><figcaption>c</figcaption></figure>"
    "<blockquote>q</blockquote><address>ad</address><center>c</center><fieldset>fs</fieldset>"
    "</section></article><menu><li>m</li></menu><dir><li>d</li></dir>",
    "<p><label>l</label><abbr>a</abbr><cite>c</cite><sup>1</sup><sub>2</sub><ins>i</ins><del>d</del>"
    "<q>q</q><time>t</time><mark>m</mark><var>v</var><kbd>k</kbd><samp>s</samp><dfn>d</dfn></p>",
    "<div><script src=\"/x.js\"></script><style></style><title>in body &amp; more</title>"
    "<meta name=a><link rel=b></div>",
    "<li>outside<li>second<div>in div</div><li>third",
    "<ul><li><p>para<li>next</ul><dl><dd><p>x</dl><div><p>a<p>b</div><h4><p>c</h4>",
    "<p>中文段落，<a href=\"/next\">下一页</a></p>\t\n",
    "<!-- a -- b --><!----><!-- ends with a dash --->",
    "<p><picture><source src=a></picture><video><track src=t></video><audio></audio><canvas></canvas>"
    "<map><area href=m></map><legend>l</legend><data value=1>d</data><output>o</output>"
    "<progress>p</progress><meter>m</meter><acronym>a</acronym><bdi>b</bdi><bdo>o</bdo>"
    "<big>g</big><strike>k</strike><tt>t</tt><s>s</s><embed src=e><param name=p><wbr></p>",
    "<p>form\ffeed in text</p><a href=/x/ data-a_b.c:d=1>unquoted slash</a>",
    "<head><body><p>x</p>",
    "<html>\n\t<head>\n\t\t<meta charset=utf-8>\n\t</head>\n\t<body>\n\t</body>\n</html>",
};

// Pages it must leave to the full parser.
const std::vector<std::string> kDeclined = {
    "<table><tr><td>cell</td></tr></table>",
    "<p>line\r\nbreak</p>",
    "<svg><circle r=1></circle></svg>",
    "<b><i>misnested</b></i>",
    "<a href=1>one<a href=2>two</a></a>",
    "<p><span>text<div>block</div></span></p>",
    "<custom-element>x</custom-element>",
    "<p>&unknownentity;</p>",
    "<p>&copy without semicolon</p>",
    "<div></span></div>",
    "<select><option>a</select>",
    "<textarea>x</textarea>",
    "<div/>",
    "<script><!-- <script> --></script>",
    "<body><p>x</p></body><!-- c -->",
    "<body><p>text</p></body>\n<!-- c -->\n</html>\n",
    "<li>outside<li>second<div>in div<li>third</div>",
    "<div><b>bold</div>",
    "<h1><h2>nested heading</h2></h1>",
    "<li><a>open a<li>second",
    "<noscript>x</noscript>",
    "<p>a < b</p>",
    "<!--->",
    "<a href=x\fy>form feed ends an unquoted value</a>",
    "<main>m</main>",
    // A form feed after </body> or </html> is white space there: the comment
    // after it belongs to html or to the document, not to body.
    "<body><p>x</p></body>\f<!--c-->",
    "<body><p>x</p></body></html>\f<!--c-->",
    "<html><body></body>\f</html>",
    // References that decode to white space are text before the body: the
    // title that follows lands in body.
    "&#10;<title>T</title><p>a</p>",
    "<html>&#32;<title>T</title>",
    "<head></head>&#x9;<title>T</title><p>a</p>",
    "<body></body>&#10;<!--c-->",
};

// Pieces the random pages are made of.
const std::vector<std::string> kPieces = {
    "<!DOCTYPE html>", "<html lang=zh>", "<head>", "</head>", "<body class=b>", "</body>", "</html>",
    "<title>t &amp; u</title>", "<meta charset=utf-8>", "<script>var a = 1 < 2;</script>",
    "<style>p{}</style>", "<p>", "</p>", "<div id=\"d\">", "</div>", "<ul>", "</ul>", "<li>",
    "</li>", "<dl>", "<dt>", "<dd>", "</dl>", "<h1>", "</h1>", "<h3>", "</h3>", "<pre>", "</pre>",
    "\n", " ", "\t", "text", "中文", "&amp;", "&nbsp;", "&#20013;", "&", "<br>", "<br/>",
    "<img src=x>", "<hr>", "<a href=\"/y\">", "</a>", "<b>", "</b>", "<i>", "</i>", "<span>",
    "</span>", "<form>", "</form>", "<button>", "</button>", "<input value=v>", "<!-- c -->",
    "<section>", "</section>", "<listing>", "</listing>",
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(FastParse, TakesPlainPagesAndBuildsTheSameTreeAsTheFullParser) {
  for (const std::string& page : kTaken) {
    SCOPED_TRACE(page);
    EXPECT_EQ(agreement(page), 1);
  }
}

TEST(FastParse, LeavesPagesItCannotBuildToTheFullParser) {
  for (const std::string& page : kDeclined) {
    SCOPED_TRACE(page);
    EXPECT_EQ(agreement(page), 0);
  }
  // Through the C interface such a page still reads as the full parser builds it.
  EXPECT_EQ(gleanor_test::evalStr("<b><i>x</b>y</i>", "@css:i@text"), (gleanor_test::Texts{"x", "y"}));
  EXPECT_EQ(gleanor_test::evalStr("<table><tr><td>c</td></tr></table>", "@css:tbody td@text"),
            (gleanor_test::Texts{"c"}));
  // A reference that decodes to white space before the body is text: the
  // title after it lands in body, as the full parser builds it.
  EXPECT_EQ(gleanor_test::evalStr("&#10;<title>T</title><p>a</p>", "@css:body > title@text"),
            (gleanor_test::Texts{"T"}));
}

TEST(FastParse, AgreesOnEveryPrefixOfItsPages) {
  for (const std::string& page : kTaken) {
    for (size_t n = 0; n <= page.size(); ++n) {
      std::string prefix = page.substr(0, n);
      ASSERT_NE(agreement(prefix), -1) << "prefix of " << n << " bytes: " << prefix;
    }
  }
}

TEST(FastParse, AgreesOnRandomMixturesOfPieces) {
  std::mt19937 rng(20261217);
  int taken = 0;
  const int kPages = 4000;
  for (int i = 0; i < kPages; ++i) {
    std::string page;
    const int count = 1 + static_cast<int>(rng() % 24);
    for (int k = 0; k < count; ++k) page += kPieces[rng() % kPieces.size()];
    int r = agreement(page);
    ASSERT_NE(r, -1) << page;
    taken += r;
  }
  // The mixtures must reach the fast parser often enough to mean something.
  EXPECT_GT(taken, kPages / 20);
}

// Random trees of the elements the fast parser knows, with end tags of p, li,
// dd and dt sometimes left out, text, references and comments between them.
class TreeWriter {
 public:
  explicit TreeWriter(uint32_t seed) : rng_(seed) {}

  std::string page() {
    std::string out;
    if (pick(2)) out += "<!DOCTYPE html>\n";
    if (pick(2)) out += "<html><head><title>t</title></head>\n<body>";
    children(out, 0);
    if (pick(2)) out += "</body>\n</html>\n";
    return out;
  }

 private:
  bool pick(uint32_t n) { return rng_() % n == 0; }

  void children(std::string& out, int depth) {
    const int count = static_cast<int>(rng_() % 5);
    for (int i = 0; i < count; ++i) {
      switch (rng_() % 6) {
        case 0: out += kTexts[rng_() % kTexts.size()]; break;
        case 1: out += kVoids[rng_() % kVoids.size()]; break;
        case 2: out += "<!-- c" + std::to_string(i) + " -->"; break;
        default:
          if (depth < 6) element(out, depth);
      }
    }
  }

  void element(std::string& out, int depth) {
    const std::string& tag = kElements[rng_() % kElements.size()];
    out += "<" + tag + (pick(3) ? " class=\"c" + std::to_string(depth) + "\"" : "") + ">";
    if (tag == "pre" && pick(2)) out += "\n";
    children(out, depth + 1);
    const bool optional = tag == "p" || tag == "li" || tag == "dd" || tag == "dt";
    if (!optional || !pick(2)) out += "</" + tag + ">";
  }

  std::mt19937 rng_;
  inline static const std::vector<std::string> kElements = {
      "div", "p", "ul", "ol", "li", "dl", "dd", "dt", "span", "a", "b", "i", "em", "h2",
      "section", "pre", "form", "button", "strong", "label", "blockquote"};
  inline static const std::vector<std::string> kVoids = {"<br>", "<img src=\"x.png\">", "<hr>",
                                                          "<input name=q>", "<br/>"};
  inline static const std::vector<std::string> kTexts = {"text", " ", "\n", "中文", "a &amp; b",
                                                          "&nbsp;", "x&#65;y", "\n\t "};
};

TEST(FastParse, AgreesOnRandomTreesOfKnownElements) {
  int taken = 0;
  const int kPages = 3000;
  for (int i = 0; i < kPages; ++i) {
    const std::string page = TreeWriter(static_cast<uint32_t>(i)).page();
    int r = agreement(page);
    ASSERT_NE(r, -1) << page;
    taken += r;
  }
  EXPECT_GT(taken, kPages / 4);
}

TEST(FastParse, AgreesOnTheBenchmarkPages) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("gleanor-corpus-" + std::to_string(::getpid()));
  const std::string command =
      std::string("/usr/bin/python3 ") + GLEANOR_MAKE_CORPUS + " " + dir.string() + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : {"search.html", "toc.html", "chapter.html"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(agreement(readFile(dir / name)), 1);
  }
  fs::remove_all(dir);
}
