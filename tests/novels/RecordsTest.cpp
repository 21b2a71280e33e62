// Novel records: source maps (current and legacy layouts, the import filter),
// the two forms of rule fields, book identity, chapters and display settings.

#include "novels/core/NovelError.h"
#include "novels/records/BookRecords.h"

#include <gtest/gtest.h>

using namespace yj::novels;

namespace {

// Malformed text throws, so a typing error in a test's JSON fails that test. Source tests keep the
// result in a variable before reading it, because reading a source may rewrite the map it is
// given.
Json parse(const char *text) { return Json::parse(text); }

} // namespace

// Only 1 and true switch a flag on. The number 2 counts as off, and a missing enabledExplore is
// off as well.
TEST(BookSourceRecord, EnabledFlagForms)
{
    struct Case {
        const char *json;
        bool enabled;
        bool explore;
    };
    const Case cases[] = {
        {R"({"bookSourceName":"a","bookSourceUrl":"u","enabled":1})", true, false},
        {R"({"bookSourceName":"a","bookSourceUrl":"u","enabled":0,"enabledExplore":1})", false, true},
        {R"({"bookSourceName":"a","bookSourceUrl":"u","enabled":2,"enabledExplore":2})", false, false},
        {R"({"bookSourceName":"a","bookSourceUrl":"u","enabled":true,"enabledExplore":true})", true, true},
        {R"({"bookSourceName":"a","bookSourceUrl":"u","enabled":false})", false, false},
    };
    for (const Case &c : cases) {
        Json m = parse(c.json);
        const BookSourceBean b = BookSourceBean::fromMap(m);
        EXPECT_EQ(b.enabled, c.enabled) << c.json;
        EXPECT_EQ(b.enabledExplore, c.explore) << c.json;
        // None of the cases gives these keys, so the checks pin the defaults: an empty pattern,
        // zero for type and weight, and no update time at all.
        EXPECT_EQ(b.bookUrlPattern, QString()) << c.json;
        EXPECT_EQ(b.bookSourceType, 0);
        EXPECT_EQ(b.weight, 0);
        EXPECT_FALSE(b.lastUpdateTime.has_value());
    }
}

// Name, address and the enabled flag have to be present. Weight and type may be missing, but once
// given they have to be numbers, so the text "1" is refused and not converted. Each failure
// surfaces as NovelError, the type that callers can catch.
TEST(BookSourceRecord, MissingOrMistypedRequiredKeysFail)
{
    for (const char *json : {R"({"bookSourceUrl":"u","enabled":1})", R"({"bookSourceName":"a","enabled":1})",
                             R"({"bookSourceName":"a","bookSourceUrl":"u"})",
                             R"({"bookSourceName":"a","bookSourceUrl":"u","enabled":1,"weight":"1"})",
                             R"({"bookSourceName":"a","bookSourceUrl":"u","enabled":1,"bookSourceType":"0"})"}) {
        Json m = parse(json);
        EXPECT_THROW(BookSourceBean::fromMap(m), NovelError) << json;
    }
}

TEST(BookSourceRecord, RuleFieldFormsKeepStoredAndImportedApart)
{
    // A row holds the rule object's text: the bean holds it encoded twice and
    // the readers accept it.
    Json row = parse(R"({"bookSourceName":"a","bookSourceUrl":"u","enabled":1,"ruleToc":"{\"chapterList\":\"li\"}"})");
    const BookSourceBean stored = BookSourceBean::fromMap(row);
    EXPECT_TRUE(stored.ruleToc.isStored());
    // Reading the rules takes off both layers of encoding, first the quoted text and then the
    // object inside it.
    const BookTocRuleBean toc = tocRulesOf(stored);
    EXPECT_EQ(toc.chapterList, QStringLiteral("li"));
    // A key that the rule lacks stays without a value, which keeps it apart from an empty text.
    EXPECT_FALSE(toc.chapterName.has_value());
    // The column gets the text with one layer removed. The imported form below gives the same
    // column text, so both forms are saved alike.
    EXPECT_EQ(stored.ruleToc.columnText(), QStringLiteral(R"({"chapterList":"li"})"));

    // The same object imported directly is encoded once: the readers refuse it
    // until it is encoded once more, and decoding gives the import form back.
    Json imported = parse(R"({"bookSourceName":"a","bookSourceUrl":"u","enabled":1,"ruleToc":{"chapterList":"li"}})");
    BookSourceBean fresh = BookSourceBean::fromMap(imported);
    EXPECT_FALSE(fresh.ruleToc.isStored());
    EXPECT_THROW(tocRulesOf(fresh), NovelError);
    EXPECT_EQ(fresh.ruleToc.columnText(), QStringLiteral(R"({"chapterList":"li"})"));
    // Adds the second layer to the bean itself, which makes the readers accept it. The decoding
    // call afterwards undoes this, so the two belong around a search as a pair.
    fresh.encodeRulesForSearch();
    EXPECT_EQ(tocRulesOf(fresh).chapterList, QStringLiteral("li"));
    // A missing rule also survives the round trip, as the next check on ruleSearch shows.
    fresh.decodeRulesAfterSearch();
    EXPECT_EQ(fresh.ruleToc.encoded(), QStringLiteral(R"({"chapterList":"li"})"));

    // A missing rule encodes to null and cannot be read.
    EXPECT_EQ(fresh.ruleSearch.encoded(), QStringLiteral("null"));
    // Being loaded from a row does not help here: the row had no ruleSearch, so there is nothing
    // to read.
    EXPECT_THROW(searchRulesOf(stored), NovelError);
}

// The old layout keeps its rules in flat keys, which are gathered into the nested rule objects. A
// search address is split at "@": the first part is the address, the second becomes a POST body,
// and searchKey turns into {{key}}.
TEST(BookSourceRecord, LegacyLayoutIsConvertedInPlace)
{
    Json m = parse(R"({"bookSourceName":"旧","bookSourceUrl":"http://x","enabled":false,
        "ruleSearchUrl":"http://x/s.php@k=searchKey&q=\"a\"@ignored","ruleSearchName":"n","ruleSearchAuthor":"a",
        "ruleSearchList":"l","ruleSearchNoteUrl":"u","ruleChapterList":"cl","ruleChapterName":"cn",
        "ruleContentUrl":"cu","ruleBookContent":"bc","ruleIntroduce":"in","ruleBookUrlPattern":"p",
        "ruleSearch":{"name":"overwritten"}})");
    const BookSourceBean b = BookSourceBean::fromMap(m);
    // The map says false, yet a converted source comes out enabled, for exploring too.
    EXPECT_TRUE(b.enabled);
    EXPECT_TRUE(b.enabledExplore);
    EXPECT_EQ(b.bookUrlPattern, QStringLiteral("p"));
    // The header has to hold an empty text; an absent value would not compare equal.
    EXPECT_EQ(b.header, QString(QLatin1String("")));
    // The body holding a double quote is escaped into the JSON options, which
    // therefore still decode; the third part is dropped.
    EXPECT_EQ(*b.searchUrl, QStringLiteral(R"(http://x/s.php,{ "method": "POST","body": "k={{key}}&q=\"a\""})"));
    // The address part contains no comma, so everything after the first one is the options object.
    const Json options = Json::parse(b.searchUrl->mid(b.searchUrl->indexOf(',') + 1).toStdString());
    EXPECT_EQ(options["body"], "k={{key}}&q=\"a\"");
    // The caller's map was rewritten.
    EXPECT_EQ(m["ruleSearch"]["name"], "n");
    // The nested object is built anew from the flat keys. Parts without an old key become empty
    // text, and the ruleSearch that the map already had is replaced, so its name is "n" and not
    // "overwritten".
    EXPECT_EQ(m["ruleSearch"]["wordCount"], "");
    // The chapter address comes from ruleContentUrl, an old key whose name suggests the content
    // rule instead.
    EXPECT_EQ(m["ruleToc"]["chapterUrl"], "cu");
    EXPECT_EQ(m["ruleContent"]["content"], "bc");
    EXPECT_EQ(m["ruleBookInfo"]["intro"], "in");

    // Without an "@" there is no body, so the address stays a plain one with no options after it
    // and only searchKey is replaced.
    Json plain = parse(R"({"bookSourceName":"旧","bookSourceUrl":"http://x","ruleSearchUrl":"http://x/s?q=searchKey"})");
    EXPECT_EQ(*BookSourceBean::fromMap(plain).searchUrl, QStringLiteral("http://x/s?q={{key}}"));
}

TEST(BookSourceRecord, CompatibilityFilter)
{
    struct Case {
        const char *json;
        bool accepted;
    };
    // A marker for script or for unsupported calls refuses the source wherever it stands: in a
    // comment, in a nested rule or inside an array. Apart from that, a given type has to be 0, as
    // a number or as text.
    const Case cases[] = {
        {R"({"bookSourceComment":"uses @js here"})", false},
        {R"({"ruleSearch":{"name":"<js>x</js>"}})", false},
        {R"({"searchUrl":"a@get:{b}"})", false},
        {R"j({"x":["java.ajax(1)"]})j", false},
        {R"({"x":"Jsoup.connect"})", false},
        {R"({"bookSourceType":1})", false},
        {R"({"bookSourceType":"1"})", false},
        {R"({"bookSourceType":"0"})", true},
        {R"({"bookSourceType":0})", true},
        {R"({"name":"plain"})", true},
    };
    for (const Case &c : cases) {
        Json m = parse(c.json);
        EXPECT_EQ(checkSourceCompatibility(m), c.accepted) << c.json;
        // An accepted type is left in the map as a number, so "0" becomes 0 and the strict reading
        // of sources can take it. The check for the key comes first because indexing a missing key
        // would add it to the map.
        if (c.accepted && m.contains("bookSourceType"))
            EXPECT_TRUE(m["bookSourceType"].is_number_integer()) << c.json;
    }
}

TEST(BookSourceRecord, TextForms)
{
    Json m = parse(R"({"_id":3,"bookSourceName":"n","bookSourceUrl":"u","enabled":1,"ruleToc":"{}"})");
    const BookSourceBean b = BookSourceBean::fromMap(m);
    // The whole text is pinned, order and spacing included. Absent fields print as null, the empty
    // pattern prints as nothing, and the rule prints in its encoded form, quotes and all.
    EXPECT_EQ(b.toString(),
              QStringLiteral("BookSourceBean{_id: 3, bookSourceName: n, bookSourceGroup: null, bookSourceUrl: u, "
                             "bookUrlPattern: , bookSourceType: 0, enabled: true, enabledExplore: false, header: null, "
                             "loginUrl: null, bookSourceComment: null, lastUpdateTime: null, weight: 0, exploreUrl: null, "
                             "ruleExplore: null, searchUrl: null, ruleSearch: null, ruleBookInfo: null, "
                             "ruleToc: \"{}\", ruleContent: null}"));
    // The values are given by position, so reordering the members of the bean would change which
    // value ends up in which field.
    BookTocRuleBean toc{QStringLiteral("l"), std::nullopt, QStringLiteral("u"), QStringLiteral("n")};
    EXPECT_EQ(toc.toString(), QStringLiteral("BookTocRuleBean{chapterList: l, chapterName: null, chapterUrl: u,nextTocUrl:n}"));
    BookSearchRuleBean search;
    search.tocUrl = QStringLiteral("t");
    EXPECT_TRUE(search.toString().contains(QStringLiteral(", bookUrl: t, ")));
}

// Two records are the same book when name and author match after all white space and a leading
// "作者" with its colon, half or full width, are removed. For example, "作 者: 某人" becomes "某人".
TEST(BookRecord, IdentityByNormalisedNameAndAuthor)
{
    auto book = [](const char *name, const char *author) {
        BookInfoBean b;
        b.name = QString::fromUtf8(name);
        b.author = QString::fromUtf8(author);
        return b;
    };
    const BookInfoBean a = book("我的书", "某人");
    // No-break (U+00A0) and ideographic (U+3000) spaces are white space too.
    for (const char *author : {"作 者: 某人", "作者：某人", " 某 人 ", "作者 : 某人", "作\u00a0者：某人", "某\u3000人"}) {
        const BookInfoBean b = book(" 我的\u3000书\u00a0", author);
        EXPECT_TRUE(a.sameBook(b)) << author;
        // Equal books need equal hashes, or a hash container would keep the same book twice.
        EXPECT_EQ(qHash(a.key()), qHash(b.key())) << author;
    }
    // Only spacing and the prefix are forgiven; one more character in the name or the author makes
    // another book.
    EXPECT_FALSE(a.sameBook(book("我的书2", "某人")));
    EXPECT_FALSE(a.sameBook(book("我的书", "某人甲")));
    EXPECT_EQ(normalizeBookText(std::nullopt), QString());
}

TEST(BookRecord, RowsAndChapters)
{
    const BookInfoBean b = BookInfoBean::fromMap(parse(R"({"_id":4,"name":"n","author":"a","groupId":0})"));
    // The row leaves these columns out, so the defaults apply: reading starts at page 1, and -1
    // means that no source is set.
    EXPECT_EQ(b.lastReadPage, 1);
    EXPECT_EQ(b.sourceId, -1);
    EXPECT_EQ(b.inbookShelf, 0);
    // A group id given as text is refused, just like a mistyped number in a source.
    EXPECT_THROW(BookInfoBean::fromMap(parse(R"({"name":"n","groupId":"0"})")), NovelError);

    const BookChapterBean c = BookChapterBean::fromMap(parse(R"({"_id":1,"name":"x","url":"u","hasRead":0,"length":null})"));
    // A null length reads as no length, and so does not fail like the missing address in the next
    // check.
    EXPECT_FALSE(c.length.has_value());
    EXPECT_THROW(BookChapterBean::fromMap(parse(R"({"_id":1,"name":"x"})")), NovelError);
    BookChapterBean d = c;
    d.name = QStringLiteral("other");
    // The copy differs in its name alone, so a renamed chapter still counts as the same one.
    EXPECT_TRUE(c.sameChapter(d));

    // A shelf row without a cover reads as "" instead of failing the shelf.
    const BookshelfEntry e = BookshelfEntry::fromMap(
        parse(R"({"name":"n","author":"a","coverUrl":null,"updatetime":1,"bookid":2,"sourceid":3})"));
    EXPECT_EQ(e.coverUrl, QString());
    // The name gets no such leniency: null there throws.
    EXPECT_THROW(BookshelfEntry::fromMap(parse(R"({"name":null,"author":"a","updatetime":1,"bookid":2,"sourceid":3})")),
                 NovelError);
}

TEST(DisplayConfigRecord, DefaultsMapAndExtConfig)
{
    // Earlier tests may have changed the shared settings, so the test starts from a known state.
    resetDisplayConfigForTests();
    // Flags are mapped to integers for the database columns, so a set flag is 1 and not true.
    const Json m = DisplayConfig().toMap();
    EXPECT_EQ(m["isSinglePage"], 1);
    EXPECT_EQ(m["backgroundColor"], 4294309365LL);
    // Three settings share this one column as JSON text. The comparison is literal, so the order
    // of the keys matters as well.
    EXPECT_EQ(m["extConfig"], R"({"direction":0,"animPage":true,"paragraphSpace":false})");
    EXPECT_EQ(m.size(), 19u);
    // The map keeps the order in which its keys were added, and no row id comes before the first
    // setting.
    EXPECT_EQ(m.begin().key(), "isSinglePage");

    Json row = m;
    // Covers a column that is null and one that holds an empty object; in both cases the three
    // flags take their defaults.
    for (const char *ext : {"null", "\"{}\""}) {
        row["extConfig"] = Json::parse(ext);
        row["isVertical"] = 1;
        const DisplayConfig c = DisplayConfig::fromMap(row);
        EXPECT_EQ(c.direction, 0);
        EXPECT_TRUE(c.animPage);
        EXPECT_FALSE(c.paragraphSpace);
        // Reading a row has this side effect on the shared settings, so a caller cannot load one
        // merely to look at it.
        EXPECT_EQ(defaultDisplayConfig().isVertical, 1) << "a read row becomes the current settings";
    }
    // The text is valid JSON but an array and not an object, so it is refused.
    row["extConfig"] = "[1]";
    // Differs from the current 1 on purpose; a read that stored its values before failing would
    // show up as 0.
    row["isVertical"] = 0;
    EXPECT_THROW(DisplayConfig::fromMap(row), NovelError);
    EXPECT_EQ(defaultDisplayConfig().isVertical, 1) << "a failed read leaves the current settings";
    resetDisplayConfigForTests();
}
