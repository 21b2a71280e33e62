// The rule-parser binding and the page rule functions: addresses, templates,
// replace rules, chapter lists on real Gleanor, and the release of every id
// and array (also when an exception unwinds, with a counting fake).

#include "NovelTestKit.h"
#include "novels/core/NovelError.h"
#include "novels/parser/PageRules.h"
#include "novels/parser/RuleParserSession.h"
#include "novels/requests/UrlTemplate.h"

#include <QSet>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace yj::novels;
using yj::test::GleanorCounters;
using yj::test::NovelLogCapture;

namespace {

// Hands out ids and arrays and counts what comes back. The list rule gives a
// batch of `elements`; every field rule answers "v<index>", or throws when
// asked for "boom"; "bad" answers an entry that is not UTF-8.
class CountingParser : public RuleParserBackend {
public:
    int elements = 3;
    // Holds transaction ids and batch ids alike, since both come from newId() and both leave
    // through endTransaction().
    QSet<QString> liveIds;
    int liveArrays = 0;
    int liveStrings = 0;

    // The copy comes from malloc, which is why freeStr() may hand it to std::free. Ids returned by
    // startTransaction() and parseRuleRaw() count as live strings too, apart from their entry in
    // liveIds.
    char *dup(const QString &s)
    {
        ++liveStrings;
        return strdup(s.toUtf8().constData());
    }
    char **array(const QList<QByteArray> &items)
    {
        ++liveArrays;
        // One zeroed slot more than there are items: three items get four slots, and the last
        // stays null. freeSlice() walks to that null, so without it the loop would run past the
        // array.
        auto **a = static_cast<char **>(std::calloc(size_t(items.size()) + 1, sizeof(char *)));
        for (int i = 0; i < items.size(); ++i)
            a[i] = strdup(items[i].constData());
        return a;
    }
    QString newId()
    {
        const QString id = QStringLiteral("id-%1").arg(++m_next);
        liveIds.insert(id);
        return id;
    }
    char *startTransaction(const char *) override { return dup(newId()); }
    char *parseRuleRaw(const char *, const char *) override { return dup(newId()); }
    char **parseRuleStr(const char *, const char *rule) override { return field(rule, 0); }
    char **parseRuleStrForParent(const char *, const char *rule, int64_t i) override { return field(rule, i); }
    int64_t queryBatchResultSize(const char *) override { return elements; }
    // Removes the id only. The string that carried it is counted separately and must still come
    // back through freeStr().
    void endTransaction(const char *id) override { liveIds.remove(QString::fromUtf8(id)); }
    void freeStr(char *text) override
    {
        --liveStrings;
        std::free(text);
    }
    void freeSlice(char **a) override
    {
        --liveArrays;
        for (char **p = a; *p; ++p)
            std::free(*p);
        std::free(a);
    }

private:
    char **field(const char *rule, int64_t i)
    {
        // Throws before array() is called, so this call leaves nothing of its own behind. Whatever
        // is still counted afterwards was taken by earlier calls and not given back.
        if (std::strcmp(rule, "boom") == 0)
            throw NovelError(QStringLiteral("boom"));
        // The broken entry sits between two good ones, so a reader that skips it ("ok", "after")
        // can be told from one that stops there ("ok").
        if (std::strcmp(rule, "bad") == 0)
            return array({QByteArray("ok"), QByteArray("\xff\xfe"), QByteArray("after")});
        return array({QByteArray("v") + QByteArray::number(qint64(i))});
    }
    int m_next = 0;
};

// Must be declared after the parser it installs: locals are destroyed in reverse order, so the
// backend is unset before the parser goes away.
struct BackendScope {
    explicit BackendScope(RuleParserBackend *b) { setRuleParserBackendForTests(b); }
    ~BackendScope() { setRuleParserBackendForTests(nullptr); }
};

} // namespace

TEST(RuleParserBinding, EverythingIsReleasedAlsoWhenAnExceptionUnwinds)
{
    CountingParser fake;
    BackendScope scope(&fake);
    // The third field is chapterUrl, so the address rule is the one that throws, in the middle of
    // reading the list.
    BookTocRuleBean rules{QStringLiteral("list"), QStringLiteral("name"), QStringLiteral("boom"), std::nullopt};
    EXPECT_THROW(parseTocEntries(QStringLiteral("<p>"), rules), NovelError);
    EXPECT_TRUE(fake.liveIds.isEmpty());
    EXPECT_EQ(fake.liveArrays, 0);
    EXPECT_EQ(fake.liveStrings, 0);

    // The same parser is used again with a rule that answers. The addresses become v0, v1 and v2,
    // all different, so no leading block is cut and all three entries stay.
    rules.chapterUrl = QStringLiteral("url");
    const QList<BookChapterBean> list = parseTocEntries(QStringLiteral("<p>"), rules);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[2].url, QStringLiteral("v2"));
    EXPECT_TRUE(fake.liveIds.isEmpty());
    EXPECT_EQ(fake.liveArrays, 0);
}

TEST(RuleParserBinding, StrictUtf8EndsTheListAndEmptyRulesMakeNoCall)
{
    CountingParser fake;
    BackendScope scope(&fake);
    NovelLogCapture log;
    RuleParserSession session(QStringLiteral("<p>"));
    EXPECT_EQ(session.parseStr(QStringLiteral("bad")), QStringList{QStringLiteral("ok")});
    EXPECT_TRUE(log.contains(QStringLiteral("parser cover string error:")));
    EXPECT_EQ(fake.liveArrays, 0);
    EXPECT_TRUE(session.parseStr(QString()).isEmpty());
    // An absent rule is answered without asking the backend, so the made-up batch id "b" does no
    // harm.
    EXPECT_TRUE(session.parseStrForParent(QStringLiteral("b"), std::nullopt, 0).isEmpty());
    // A null array reads as an empty list.
    EXPECT_EQ(readNativeStringArray(fake, nullptr), QStringList());
    const QString batch = session.parseRaw(QString()); // no guard on the raw rule
    // One id is the session's own transaction, the other the batch that parseRaw() has just
    // opened, even though its rule was empty.
    EXPECT_EQ(fake.liveIds.size(), 2);
    session.end();
    EXPECT_TRUE(fake.liveIds.isEmpty()) << "end() also ends the open batch " << batch.toStdString();
}

TEST(PageRules, ChapterListOnGleanorCutsTheLeadingBlock)
{
    // Compared with the values at the start and not with zero, so that ids or arrays held
    // elsewhere in the process do not fail the test.
    const GleanorCounters before = GleanorCounters::now();
    NovelLogCapture log;
    QString page = QStringLiteral("<dl id=\"list\">");
    // These three links appear again further down, which makes them the leading block to be cut.
    // Chapter 0 comes next and occurs once, so the cut stops in front of it.
    for (int n : {100, 99, 98})
        page += QStringLiteral("<dd><a href=\"/c/%1.html\">第%1章</a></dd>").arg(n);
    page += QStringLiteral("<dd><a href=\"/c/0.html\">第一章\n开始</a></dd>");
    for (int n = 1; n <= 100; ++n)
        page += QStringLiteral("<dd><a href=\"/c/%1.html\">第%1章</a></dd>").arg(n);
    // The last row has an address but no text.
    page += QStringLiteral("<dd><a href=\"/c/x.html\"></a></dd></dl>");
    const BookTocRuleBean rules{QStringLiteral("@css:#list dd"), QStringLiteral("@css:a@text"), QStringLiteral("@css:a@href"),
                                std::nullopt};
    const QList<BookChapterBean> list = parseTocEntries(page, rules);
    // The page has 3 + 1 + 100 + 1 = 105 rows. The three leading ones and the nameless last one
    // go, which leaves 101: chapter 0 at index 0, then chapter n at index n. The line break inside
    // the first name is removed as well.
    ASSERT_EQ(list.size(), 101);
    EXPECT_EQ(list[0].name, QStringLiteral("第一章开始"));
    EXPECT_EQ(list[1].url, QStringLiteral("/c/1.html"));
    EXPECT_EQ(list[100].name, QStringLiteral("第100章"));
    EXPECT_TRUE(log.contains(QStringLiteral("解析的总目录101")));
    EXPECT_EQ(GleanorCounters::now(), before);

    // Without an address rule all urls are absent (equal): only the last stays.
    const BookTocRuleBean noUrl{QStringLiteral("@css:#list dd"), QStringLiteral("@css:a@text"), std::nullopt, std::nullopt};
    EXPECT_EQ(parseTocEntries(page, noUrl).size(), 1);
    EXPECT_EQ(GleanorCounters::now(), before);
}

TEST(PageRules, LeadingBlockCut)
{
    auto list = [](std::initializer_list<const char *> urls) {
        QList<BookChapterBean> out;
        for (const char *u : urls) {
            BookChapterBean c;
            c.name = QStringLiteral("n");
            // A null pointer leaves the url absent, which is not the same as an empty one. The
            // urls helper below shows it as "-".
            if (u)
                c.url = QString::fromLatin1(u);
            out << c;
        }
        return out;
    };
    auto urls = [](const QList<BookChapterBean> &l) {
        QStringList out;
        for (const auto &c : l)
            out << c.url.value_or(QStringLiteral("-"));
        return out;
    };
    struct Case {
        QList<BookChapterBean> in;
        QStringList out;
    };
    // The first entry is dropped for as long as its url occurs again later in the list. In c b a b
    // c, both c and b recur and go, then a is unique and ends the cut, leaving a b c. Two absent
    // urls count as equal, so the first goes and the last, with nothing after it, stays.
    const Case cases[] = {
        {list({"c", "b", "a", "b", "c"}), {"a", "b", "c"}},
        {list({"a", "b", "c"}), {"a", "b", "c"}},
        {list({"c", "x", "c"}), {"x", "c"}},
        {list({"b", "c", "a", "b"}), {"c", "a", "b"}}, // c occurs once: the cut stops there
        {list({nullptr, nullptr}), {"-"}},
    };
    // Taken by value because cutLeadingBlock() edits the list in place and the cases are const.
    for (Case c : cases) {
        cutLeadingBlock(c.in);
        EXPECT_EQ(urls(c.in), c.out);
    }
}

TEST(PageRules, ResolveAbsoluteUrl)
{
    const QString base = QStringLiteral("https://h.com:8/dir/a.html");
    struct Case {
        std::optional<QString> in;
        QString out;
    };
    // Absent, empty and the text "null" all give an empty address. An address with a scheme is
    // only trimmed, "//" takes just the scheme of the base, and "/" takes scheme, host and port.
    // Anything else is appended to the whole base after a slash. The last segment is not replaced
    // as a browser would do, so a.html stays in the path.
    const Case cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"null", ""},
        {"  http://x/y  ", "http://x/y"},
        {"//cdn/x.jpg", "https://cdn/x.jpg"},
        {"/b/1.html", "https://h.com:8/b/1.html"},
        {"b.html", "https://h.com:8/dir/a.html/b.html"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolveAbsoluteUrl(base, c.in), c.out) << c.in.value_or("<none>").toStdString();
    // A base that already ends in a slash gets no second one.
    EXPECT_EQ(resolveAbsoluteUrl(QStringLiteral("http://h/dir/"), QStringLiteral("b")), QStringLiteral("http://h/dir/b"));
    EXPECT_EQ(resolveAbsoluteUrl(QStringLiteral("http://h"), QStringLiteral("//c")), QStringLiteral("http://c"));
    // A base without a scheme has no host to cut back to, so the path is simply appended to it.
    EXPECT_EQ(resolveAbsoluteUrl(QStringLiteral("relative"), QStringLiteral("/x")), QStringLiteral("relative/x"));
}

TEST(UrlTemplate, FillsExpressions)
{
    UrlTemplateFiller f;
    // Stored as a 64-bit integer, so that page+1 is integer arithmetic and prints "2", not "2.0".
    f.variables.insert(QStringLiteral("page"), qint64(1));
    f.variables.insert(QStringLiteral("key"), QStringLiteral("斗罗"));
    struct Case {
        const char *tmpl;
        const char *out;
    };
    const Case cases[] = {
        {"s?k={{key}}&p={{page}}", "s?k=斗罗&p=1"},
        {"{{(page-1)*20}}", "0"},
        {"{key}", "斗罗"},
        {"{{page+1}}", "2"},
        {"{{other}}", "null"},
        {"{a:b}", "{a:b}"},
        {"{{4/2}}", "2.0"},
        {"{{1/2}}", "0.5"},
        {"{{7~/2}}", "3"},
        {"{{-7%3}}", "2"},
        {"{{'p'+page}}", "p1"},
        {"{{key+'!'}}", "斗罗!"},
        {"{{page==1 && !false}}", "true"},
        {"{{other ?? 'x'}}", "x"},
        {"{{1<<3|1}}", "9"},
        {"{{6&3^1}}", "3"},
        {"{{2.5*2}}", "5.0"},
        {"   ", "   "},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fillUrlTemplate(f, QString::fromUtf8(c.tmpl)), QString::fromUtf8(c.out)) << c.tmpl;
    EXPECT_EQ(fillUrlTemplate(f, std::nullopt), QString());
}

TEST(UrlTemplate, ErrorsAndLimits)
{
    UrlTemplateFiller f;
    f.variables.insert(QStringLiteral("page"), qint64(1));
    // Member access, calls, indexing and double-quoted strings are not part of the expression
    // language. The others fail through a missing operand, operand types that do not fit, an
    // integer division by zero and a string that is never closed.
    for (const char *bad : {"{{page.x}}", "{{f(1)}}", "{{a[1]}}", "{{1 +}}", "{{'x' - 1}}", "{{1 ~/ 0}}", "{{\"x\"}}",
                            "{{!1}}", "{{'open}}"}) {
        EXPECT_THROW(fillUrlTemplate(f, QString::fromUtf8(bad)), NovelError) << bad;
    }
    // Deep nesting and long expressions are refused, not a stack overflow.
    const QString deep = QStringLiteral("{{") + QString(5000, QLatin1Char('(')) + QStringLiteral("1")
        + QString(5000, QLatin1Char(')')) + QStringLiteral("}}");
    EXPECT_THROW(fillUrlTemplate(f, deep), NovelError);
    // Far below the 5000 above, so this shows that 200 levels are already over the limit.
    const QString nested = QStringLiteral("{{") + QString(200, QLatin1Char('(')) + QStringLiteral("1")
        + QString(200, QLatin1Char(')')) + QStringLiteral("}}");
    EXPECT_THROW(fillUrlTemplate(f, nested), NovelError);
    // No brackets here, but each minus sign takes the rest as its operand, so prefix operators
    // nest just as deeply.
    const QString unary = QStringLiteral("{{") + QString(900, QLatin1Char('-')) + QStringLiteral("1}}");
    EXPECT_THROW(fillUrlTemplate(f, unary), NovelError);
}

// Integer results past 64 bits are an evaluation error, never a trap or a
// wrapped number; the edges themselves still compute.
TEST(UrlTemplate, IntegerOverflowIsAnError)
{
    UrlTemplateFiller f;
    // Written as a subtraction because 9223372036854775808 alone does not fit a signed 64-bit
    // integer. The brackets make a minus sign or an operator next to it apply to the whole value.
    const char *min = "(-9223372036854775807-1)";
    // The smallest integer has no positive counterpart, so dividing it by -1, multiplying it by -1
    // or negating it goes one past the maximum. 4611686018427387904 is 2^62, so doubling it gives
    // 2^63, again one too many. The last two are fractions whose truncated quotient lies outside
    // the 64-bit range.
    for (const QString &bad : {QStringLiteral("%1 ~/ -1"), QStringLiteral("-%1"), QStringLiteral("%1 - 1"),
                               QStringLiteral("9223372036854775807 + 1"), QStringLiteral("%1 + %1"),
                               QStringLiteral("4611686018427387904 * 2"), QStringLiteral("%1 * -1"),
                               QStringLiteral("1e300 ~/ 1"), QStringLiteral("-1e19 ~/ 1")}) {
        const QString tmpl = QStringLiteral("s?p={{") + bad.arg(QLatin1String(min)) + QStringLiteral("}}");
        // Caught by hand and not with EXPECT_THROW, because the message must also show that
        // overflow was the cause and not, say, a syntax error.
        try {
            fillUrlTemplate(f, tmpl);
            ADD_FAILURE() << "no error for " << tmpl.toStdString();
        } catch (const NovelError &e) {
            EXPECT_TRUE(e.message().endsWith(q("整数溢出"))) << e.message().toStdString();
        }
    }
    struct Case {
        QString expression;
        const char *out;
    };
    // The remainder is taken first and then lifted by the size of the divisor when negative. For
    // %1 % 3 it is -2, and -2 + 3 = 1. For (%1 + 1) % %1 it is -(2^63 - 1), and adding 2^63 gives
    // 1, although 2^63 itself does not fit the type. %1 % -1 must be 0, though the same operation
    // on plain C++ integers is undefined.
    const Case edges[] = {
        {QStringLiteral("%1"), "-9223372036854775808"},
        {QStringLiteral("%1 % -1"), "0"},
        {QStringLiteral("%1 % 3"), "1"},
        {QStringLiteral("%1 % %1"), "0"},
        {QStringLiteral("(%1 + 1) % %1"), "1"},
        {QStringLiteral("-7 % -3"), "2"},
        {QStringLiteral("%1 ~/ 1"), "-9223372036854775808"},
        {QStringLiteral("-(%1 + 1)"), "9223372036854775807"},
        {QStringLiteral("9223372036854775807 * -1 - 1"), "-9223372036854775808"},
    };
    for (const Case &c : edges) {
        // arg() replaces every %1 in the text. A % followed by a space is no place marker, so the
        // modulo operators survive.
        const QString tmpl = QStringLiteral("{{") + c.expression.arg(QLatin1String(min)) + QStringLiteral("}}");
        EXPECT_EQ(fillUrlTemplate(f, tmpl), QString::fromLatin1(c.out)) << tmpl.toStdString();
    }
}

TEST(ReplaceRules, Forms)
{
    struct Case {
        const char *text;
        const char *rule;
        const char *out;
    };
    // A rule reads ##pattern##replacement, and without a replacement the matches are deleted. A
    // further ## at the end limits it to the first match, so "aaa" becomes "baa". Still more
    // parts, or no marker at all, leave the text alone. ^ matches at each line start. $12 means
    // group twelve, not group one followed by a 2, so $12$1 gives "la". $0 is the whole match.
    const Case cases[] = {
        {"a b\tc", "##\\s+", "abc"},
        {"斗罗\u3000大陆\u00a0!", "##\\s+", "斗罗大陆!"},
        {"x12y3", "##(\\d+)##[$1]", "x[12]y[3]"},
        {"广告正文广告", "##广告##", "正文"},
        {"aaa", "##a##b##", "baa"},
        {"aaa", "##a##b##c##d", "aaa"},
        {"aaa", "no marker", "aaa"},
        {"aaa", "", "aaa"},
        {"l1\nl2", "##^l##L", "L1\nL2"},
        {"abcdefghijkl", "##(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)##$12$1", "la"},
        {"ab", "##(a)(b)##$0", "ab"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(applyReplaceRules(QString::fromUtf8(c.text), QString::fromUtf8(c.rule)), QString::fromUtf8(c.out)) << c.rule;
    // In order: a $ with no number, a group that the pattern does not have, a group that exists
    // but took no part in matching "a", and a pattern with an unclosed bracket.
    for (const char *bad : {"##a##$", "##a##$2", "##(a)|(b)##$2", "##(##x"})
        EXPECT_THROW(applyReplaceRules(QStringLiteral("a"), QString::fromUtf8(bad)), NovelError) << bad;
}

// A source's rule is ECMAScript: \w, \d and \b know ASCII only, while \s
// takes the no-break, ideographic and other Unicode spaces.
TEST(ReplaceRules, WordDigitAndBoundaryStayAsciiWhileWhiteSpaceIsWide)
{
    struct Case {
        const char *text;
        const char *rule;
        const char *out;
    };
    // If \w knew Chinese letters, the first rule would delete the sentence in front of the domain
    // too. Likewise \b finds an edge between 说 and "word" only because 说 is no word character. In
    // "##\\d+###" the marker takes two of the three signs and the last one is the replacement.
    const Case cases[] = {
        {"请记住本站域名biquge.com，第一章", "##\\w+\\.com", "请记住本站域名，第一章"},
        {"第１２３章 共12页", "##\\d+###", "第１２３章 共#页"},
        {"他说word了", "##\\bword\\b##X", "他说X了"},
        {"swordfish word", "##\\bword\\b##X", "swordfish X"},
        {"中文abc", "##\\W+", "abc"},
        {"斗罗\u3000大陆\u00a0!\ufeff", "##\\s+", "斗罗大陆!"},
        {"一\u2003二\u2028三", "##\\s", "一二三"},
        {"a\u3000b c", "##[\\s]##_", "a_b_c"},
        {"a\u3000b c", "##\\S##.", ".\u3000. ."},
        {"a\u3000b c", "##[^\\S\u3000]##_", "a\u3000b_c"},
        {"a\u3000b c", "##[b\\S]+##X", "X\u3000X X"},
        {"a\\s b", "##\\\\s##", "a b"},
        {"a-b.c d", "##[\\w-.]+##X", "X X"},
        {"a\u3000b", "##\\u3000##_", "a_b"},
        {"ab", "##[]##X", "ab"},
        {"ab", "##[^]##X", "XX"},
        {"[a]^", "##[[^]##(", "(a](" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(applyReplaceRules(QString::fromUtf8(c.text), QString::fromUtf8(c.rule)), QString::fromUtf8(c.out)) << c.rule;
}

// The pattern as the engine gets it: only \s, \S, "\uXXXX" and the class
// forms that differ change; escaped backslashes and quoted runs stay.
TEST(ReplaceRules, PatternRewriter)
{
    // The white space characters as bare class members without brackets, so the cases can wrap
    // them as [...] or as [^...].
    const QString ws = QStringLiteral(
        "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    // Inside a class, \s is taken out and its characters are added at the end. A class cannot hold
    // the complement \S as a member, so [a\S] becomes an alternation, and [^a\S] becomes "white
    // space that is not a" by way of a lookahead. A hyphen beside a shorthand is a plain character
    // and gets escaped. [] can never match and [^] matches any character, line breaks included.
    // Unfinished patterns pass through unchanged.
    const std::pair<const char *, QString> cases[] = {
        {"\\w+\\.com\\d\\b", QStringLiteral("\\w+\\.com\\d\\b")},
        {"\\s+", QStringLiteral("[%1]+").arg(ws)},
        {"a\\Sb", QStringLiteral("a[^%1]b").arg(ws)},
        {"\\\\s", QStringLiteral("\\\\s")},
        {"\\\\\\s", QStringLiteral("\\\\[%1]").arg(ws)},
        {"[\\\\s]", QStringLiteral("[\\\\s]")},
        {"[\\s,]", QStringLiteral("[,%1]").arg(ws)},
        {"[^\\s]", QStringLiteral("[^%1]").arg(ws)},
        {"[\\S]", QStringLiteral("[^%1]").arg(ws)},
        {"[^\\S]", QStringLiteral("[%1]").arg(ws)},
        {"[a\\S]", QStringLiteral("(?:[a]|[^%1])").arg(ws)},
        {"[^a\\S]", QStringLiteral("(?:(?![a])[%1])").arg(ws)},
        {"[a-\\sz]", QStringLiteral("[a\\-z%1]").arg(ws)},
        {"[\\s-a]", QStringLiteral("[\\-a%1]").arg(ws)},
        {"[-\\s]", QStringLiteral("[\\-%1]").arg(ws)},
        {"[\\w-.]", QStringLiteral("[\\w\\-.]")},
        {"[a-z]", QStringLiteral("[a-z]")},
        {"[]a]", QStringLiteral("(?!)a]")},
        {"[^]", QStringLiteral("[\\s\\S]")},
        {"[[:alpha:]]", QStringLiteral("[\\[:alpha:]]")},
        {"[a^]", QStringLiteral("[a\\^]")},
        {"\\u3000[\\u00a0]\\u30", QStringLiteral("\\x{3000}[\\x{00a0}]\\u30")},
        {"\\Q\\s[\\E\\s", QStringLiteral("\\Q\\s[\\E[%1]").arg(ws)},
        {"[\\s", QStringLiteral("[\\s")},
        {"a\\", QStringLiteral("a\\")},
    };
    // Compares the rewritten text only. What the patterns match is covered by the tests above.
    for (const auto &[pattern, engine] : cases)
        EXPECT_EQ(replacePatternForEngine(QString::fromUtf8(pattern)), engine) << pattern;
}

TEST(PageRules, ContentNextLinkAndTocAddressOnGleanor)
{
    const GleanorCounters before = GleanorCounters::now();
    const QString page = QStringLiteral("<div id=\"c\"><p>一</p><p>二</p></div><a id=\"n\" href=\"/p2\">下</a><a class=\"toc\">目录</a>");
    BookContentRuleBean rules{QStringLiteral("@css:#c p@text"), std::nullopt, QStringLiteral("##二##贰")};
    // The two paragraphs are joined with a line break, and the replace rule has been applied to
    // the result.
    EXPECT_EQ(parseChapterContent(page, rules), QStringLiteral("一\n贰"));
    // Without a content rule the result is empty, not the raw page.
    rules.content = std::nullopt;
    rules.replaceRegex = std::nullopt;
    EXPECT_EQ(parseChapterContent(page, rules), QString());
    EXPECT_EQ(parseNextPageLink(page, QStringLiteral("@css:#n@href")), QStringLiteral("/p2"));
    EXPECT_EQ(parseNextPageLink(page, QStringLiteral("@css:#missing@href")), QString());
    // A tocUrl rule that finds nothing is used as an address template.
    EXPECT_EQ(evalFirstRuleResult(page, {std::nullopt, std::nullopt, QStringLiteral("@css:#n@href")}, QStringLiteral("b")),
              QStringLiteral("/p2"));
    // {{baseUrl}} selects nothing on the page, so it is filled as a template, with the last
    // argument as the value of baseUrl.
    EXPECT_EQ(evalFirstRuleResult(page, {std::nullopt, std::nullopt, QStringLiteral("{{baseUrl}}")}, QStringLiteral("http://b/1")),
              QStringLiteral("http://b/1"));
    // With no rule at all the result is empty. It does not fall back to the base address.
    EXPECT_EQ(evalFirstRuleResult(page, {}, QStringLiteral("b")), QString());
    EXPECT_EQ(GleanorCounters::now(), before);
}
