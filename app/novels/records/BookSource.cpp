/*
 * Reads book sources from JSON maps, brings the legacy flat rule layout into the grouped one, and
 * hands the rules out as typed records. BookSourceBean::fromMap first converts the caller's map in
 * place if ruleSearchUrl holds a value, then copies the fields and keeps the rule groups as
 * RuleField values. searchRulesOf() and its three siblings open one group as an object and pick
 * its texts by name. checkSourceCompatibility() works on the raw map and is not called by fromMap,
 * so a caller who wants that test has to run it. The encode and decode methods change four rule
 * groups in place and belong in pairs.
 */
#include "novels/records/BookSource.h"

#include "novels/core/NovelError.h"
#include "novels/records/MapReading.h"

namespace yj::novels {

// The result does not tell an absent text from one that reads "null", so it suits printing, not
// storing.
QString textOrNull(const OptText &text) { return text ? *text : QStringLiteral("null"); }

namespace {

// The pointer leads into the map, so use it before the map is next changed. A key that holds JSON
// null gives a real pointer, which is why callers test for both cases.
const Json *find(const Json &map, const char *key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// Returns a copy, so the result can be assigned to another key of the same map. A missing key and
// a null value both come back as JSON null.
Json valueOrNull(const Json &map, const char *key)
{
    const Json *v = find(map, key);
    return v ? *v : Json();
}

// true, 1 and 1.0 count as set, and other numbers, 2 included, as not set. Texts such as "1"
// throw, as does null, so callers sort out null first.
bool flagOf(const Json &v)
{
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number_integer())
        return v.get<qint64>() == 1;
    if (v.is_number_float())
        return v.get<double>() == 1.0;
    throw typeError("BookSourceBean", "enabled");
}

// Replaces every occurrence of `from` in `text` (std::string, bytes).
std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    // An empty search text would match at pos without moving it on, and the loop would not end.
    if (from.empty())
        return text;
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, hit - pos);
        out += to;
        // Goes on behind the match in the source text, so the inserted replacement is not searched
        // again.
        pos = hit + from.size();
    }
    return out;
}

// Every key and value of the map written out, nested ones included.
void renderMap(const Json &value, std::string &out)
{
    // The output is for searching, not for parsing: strings and keys go in raw, without quotes or
    // escapes, and separators trail. {"a": ["x", 1]} becomes "{a: [x, 1, ], }".
    if (value.is_object()) {
        out += '{';
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += it.key();
            out += ": ";
            renderMap(it.value(), out);
            out += ", ";
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (const Json &e : value) {
            renderMap(e, out);
            out += ", ";
        }
        out += ']';
    } else if (value.is_string()) {
        out += value.get<std::string>();
    } else {
        out += value.dump();
    }
}

// Makes the number 0 and the text "0" compare alike, both as "0"; null becomes "null" and true
// becomes "true".
std::string scalarText(const Json &value)
{
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

} // namespace

void convertLegacyBookSource(Json &map)
{
    // Checked before the first write, so a map that is refused here stays unchanged.
    const Json legacyUrl = valueOrNull(map, "ruleSearchUrl");
    if (!legacyUrl.is_string())
        throw typeError("BookSourceBean", "ruleSearchUrl");
    // These fixed values replace whatever the map held under the same keys. The legacy keys
    // themselves stay, so a second BookSourceBean::fromMap on this map converts again and
    // overwrites changes made to the grouped rules.
    map["enabled"] = true;
    map["enabledExplore"] = true;
    map["bookSourceType"] = 0;
    map["bookUrlPattern"] = valueOrNull(map, "ruleBookUrlPattern");
    map["header"] = "";
    map["loginUrl"] = "";
    map["bookSourceComment"] = "";

    // "/s?q=searchKey" becomes "/s?q={{key}}". Done before the split, so the address and the
    // request body both get the placeholder.
    const std::string withKey = replaceAll(legacyUrl.get<std::string>(), "searchKey", "{{key}}");
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at each '@'. The loop adds a part before it tests for the end, so even an empty text
    // gives one part and parts[0] exists.
    while (true) {
        const std::size_t at = withKey.find('@', start);
        parts.push_back(withKey.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    std::string searchUrl = parts[0];
    if (parts.size() >= 2) {
        // The body goes into a JSON text, so it is escaped as a JSON string:
        // a body holding a double quote or a backslash stays one valid value
        // (a plain body reads the same either way).
        const std::string escaped = Json(parts[1]).dump();
        // "/s@k=searchKey" ends as /s,{ "method": "POST","body": "k={{key}}"}. Without an '@' the
        // address stands alone.
        searchUrl += ",{ \"method\": \"POST\",\"body\": \"";
        // dump() puts quotes around the text, and the pieces before and after already supply them,
        // so the first and last characters are cut. The body a"b dumps to six characters, of which
        // the middle four, a\"b, are kept.
        searchUrl += escaped.substr(1, escaped.size() - 2);
        searchUrl += "\"}";
    }
    map["searchUrl"] = searchUrl;
    map["ruleExplore"] = Json::object();

    // Legacy rules that are missing become null members here, a value ruleText() reads as an
    // absent rule.
    Json search = Json::object();
    search["name"] = valueOrNull(map, "ruleSearchName");
    search["author"] = valueOrNull(map, "ruleSearchAuthor");
    search["bookList"] = valueOrNull(map, "ruleSearchList");
    search["bookUrl"] = valueOrNull(map, "ruleSearchNoteUrl");
    search["coverUrl"] = valueOrNull(map, "ruleSearchCoverUrl");
    search["intro"] = valueOrNull(map, "ruleIntroduce");
    search["kind"] = valueOrNull(map, "ruleSearchKind");
    search["lastChapter"] = valueOrNull(map, "ruleSearchLastChapter");
    search["wordCount"] = "";
    map["ruleSearch"] = search;

    // ruleIntroduce serves twice, for the search results above and for the book details here. The
    // names shift as well: the legacy ruleChapterUrl becomes tocUrl.
    Json info = Json::object();
    info["coverUrl"] = valueOrNull(map, "ruleCoverUrl");
    info["tocUrl"] = valueOrNull(map, "ruleChapterUrl");
    info["intro"] = valueOrNull(map, "ruleIntroduce");
    map["ruleBookInfo"] = info;

    // Here the legacy ruleContentUrl becomes chapterUrl, not a member of ruleContent; only
    // ruleContentUrlNext goes there.
    Json toc = Json::object();
    toc["chapterList"] = valueOrNull(map, "ruleChapterList");
    toc["chapterName"] = valueOrNull(map, "ruleChapterName");
    toc["chapterUrl"] = valueOrNull(map, "ruleContentUrl");
    toc["nextTocUrl"] = valueOrNull(map, "ruleChapterUrlNext");
    map["ruleToc"] = toc;

    Json content = Json::object();
    content["content"] = valueOrNull(map, "ruleBookContent");
    content["nextContentUrl"] = valueOrNull(map, "ruleContentUrlNext");
    content["replaceRegex"] = "";
    map["ruleContent"] = content;
}

// Changes the map only when it returns true with a type present; a refused map is left as it was.
bool checkSourceCompatibility(Json &map)
{
    std::string text;
    // The whole map is searched as one text, so a marker refuses the source wherever it stands, in
    // a name or comment as much as in a rule.
    renderMap(map, text);
    for (const char *marker : {"@get:", "@js", "<js>", "java.ajax", "Jsoup.connect"}) {
        if (text.find(marker) != std::string::npos)
            return false;
    }
    auto it = map.find("bookSourceType");
    // A missing type is accepted and stays missing; BookSourceBean::fromMap then reads it as 0.
    if (it == map.end())
        return true;
    const std::string typeText = scalarText(*it);
    if (typeText != "0")
        return false;
    // Turns a type given as the text "0" into the number.
    map["bookSourceType"] = 0;
    return true;
}

BookSourceBean BookSourceBean::fromMap(Json &map)
{
    if (!map.is_object())
        throw NovelError(QStringLiteral("类型错误: BookSourceBean 不是对象"));
    // A null ruleSearchUrl counts as the grouped layout. The pointer is not used after the
    // conversion, which may add keys to the map.
    const Json *legacy = find(map, "ruleSearchUrl");
    if (legacy && !legacy->is_null())
        convertLegacyBookSource(map);

    // Has to follow the conversion, since the reads below depend on keys it writes, "enabled"
    // among them.
    MapReader r(map, "BookSourceBean");
    BookSourceBean b;
    b.id = r.optInt("_id");
    b.bookSourceName = r.text("bookSourceName");
    b.bookSourceGroup = r.optText("bookSourceGroup");
    b.bookSourceUrl = r.text("bookSourceUrl");
    b.bookUrlPattern = r.optText("bookUrlPattern").value_or(QString());
    b.bookSourceType = r.optInt("bookSourceType").value_or(0);
    // Required: a missing or null value throws. enabledExplore below is lenient and reads as false
    // in both cases.
    const Json *enabled = find(map, "enabled");
    if (!enabled || enabled->is_null())
        throw typeError("BookSourceBean", "enabled");
    b.enabled = flagOf(*enabled);
    const Json *explore = find(map, "enabledExplore");
    b.enabledExplore = explore && !explore->is_null() ? flagOf(*explore) : false;
    b.header = r.optText("header");
    b.loginUrl = r.optText("loginUrl");
    b.bookSourceComment = r.optText("bookSourceComment");
    b.weight = r.optInt("weight").value_or(0);
    b.exploreUrl = r.optText("exploreUrl");
    b.searchUrl = r.optText("searchUrl");
    // find() gives a null pointer for a group the map lacks, and fromMapValue receives it as it
    // is.
    b.ruleExplore = RuleField::fromMapValue(find(map, "ruleExplore"));
    b.ruleSearch = RuleField::fromMapValue(find(map, "ruleSearch"));
    b.ruleBookInfo = RuleField::fromMapValue(find(map, "ruleBookInfo"));
    b.ruleToc = RuleField::fromMapValue(find(map, "ruleToc"));
    b.ruleContent = RuleField::fromMapValue(find(map, "ruleContent"));
    return b;
}

// Covers the same four groups as decodeRulesAfterSearch(), and ruleExplore is in neither. A group
// added to one has to be added to the other.
void BookSourceBean::encodeRulesForSearch()
{
    ruleSearch = ruleSearch.encodedOnceMore();
    ruleBookInfo = ruleBookInfo.encodedOnceMore();
    ruleToc = ruleToc.encodedOnceMore();
    ruleContent = ruleContent.encodedOnceMore();
}

// Nothing records whether encodeRulesForSearch() has run, so the caller must keep the calls
// paired.
void BookSourceBean::decodeRulesAfterSearch()
{
    ruleSearch = ruleSearch.decodedOnce();
    ruleBookInfo = ruleBookInfo.decodedOnce();
    ruleToc = ruleToc.decodedOnce();
    ruleContent = ruleContent.decodedOnce();
}

QString BookSourceBean::toString() const
{
    // Local helper for the two flags; the other fields go through textOrNull, QString::number or
    // encoded().
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("BookSourceBean{_id: ") + (id ? QString::number(*id) : QStringLiteral("null"))
        + QStringLiteral(", bookSourceName: ") + bookSourceName
        + QStringLiteral(", bookSourceGroup: ") + textOrNull(bookSourceGroup)
        + QStringLiteral(", bookSourceUrl: ") + bookSourceUrl
        + QStringLiteral(", bookUrlPattern: ") + bookUrlPattern
        + QStringLiteral(", bookSourceType: ") + QString::number(bookSourceType)
        + QStringLiteral(", enabled: ") + b(enabled)
        + QStringLiteral(", enabledExplore: ") + b(enabledExplore)
        + QStringLiteral(", header: ") + textOrNull(header)
        + QStringLiteral(", loginUrl: ") + textOrNull(loginUrl)
        + QStringLiteral(", bookSourceComment: ") + textOrNull(bookSourceComment)
        + QStringLiteral(", lastUpdateTime: ")
        + (lastUpdateTime ? QString::number(*lastUpdateTime) : QStringLiteral("null"))
        + QStringLiteral(", weight: ") + QString::number(weight)
        + QStringLiteral(", exploreUrl: ") + textOrNull(exploreUrl)
        + QStringLiteral(", ruleExplore: ") + ruleExplore.encoded()
        + QStringLiteral(", searchUrl: ") + textOrNull(searchUrl)
        + QStringLiteral(", ruleSearch: ") + ruleSearch.encoded()
        + QStringLiteral(", ruleBookInfo: ") + ruleBookInfo.encoded()
        + QStringLiteral(", ruleToc: ") + ruleToc.encoded()
        + QStringLiteral(", ruleContent: ") + ruleContent.encoded() + QLatin1Char('}');
}

namespace {

// Tells three cases apart: a missing or null rule is absent, a text is returned even when empty,
// and another type throws. record is the name of the rule record for that error.
OptText ruleText(const Json &object, const char *key, const char *record)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw typeError(record, key);
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

BookSearchRuleBean searchRulesOf(const BookSourceBean &source)
{
    // The group is opened anew on each call, so the result is a snapshot and does not follow later
    // changes to the source.
    const Json o = source.ruleSearch.ruleObject("ruleSearch");
    const char *r = "BookSearchRuleBean";
    BookSearchRuleBean b;
    b.name = ruleText(o, "name", r);
    b.author = ruleText(o, "author", r);
    b.bookList = ruleText(o, "bookList", r);
    b.bookUrl = ruleText(o, "bookUrl", r);
    b.coverUrl = ruleText(o, "coverUrl", r);
    b.intro = ruleText(o, "intro", r);
    b.kind = ruleText(o, "kind", r);
    b.lastChapter = ruleText(o, "lastChapter", r);
    b.wordCount = ruleText(o, "wordCount", r);
    return b;
}

BookInfoRuleBean bookInfoRulesOf(const BookSourceBean &source)
{
    const Json o = source.ruleBookInfo.ruleObject("ruleBookInfo");
    const char *r = "BookInfoRuleBean";
    // Filled by position: the order must match the member order of the struct. The members have
    // the same type here, so the compiler would not notice a swap.
    return {ruleText(o, "intro", r), ruleText(o, "coverUrl", r), ruleText(o, "tocUrl", r)};
}

BookTocRuleBean tocRulesOf(const BookSourceBean &source)
{
    const Json o = source.ruleToc.ruleObject("ruleToc");
    const char *r = "BookTocRuleBean";
    // By position again, so a new member belongs at the same place in the struct and in this list.
    return {ruleText(o, "chapterList", r), ruleText(o, "chapterName", r), ruleText(o, "chapterUrl", r),
            ruleText(o, "nextTocUrl", r)};
}

BookContentRuleBean contentRulesOf(const BookSourceBean &source)
{
    // Expects ruleContent in the form ruleObject() can open, so mind where the call falls between
    // encodeRulesForSearch() and decodeRulesAfterSearch().
    const Json o = source.ruleContent.ruleObject("ruleContent");
    const char *r = "BookContentRuleBean";
    return {ruleText(o, "content", r), ruleText(o, "nextContentUrl", r), ruleText(o, "replaceRegex", r)};
}

QString BookSearchRuleBean::toString() const
{
    // The bookUrl slot falls back to tocUrl only when bookUrl is absent; an empty bookUrl is still
    // printed. searchRulesOf() does not set tocUrl.
    return QStringLiteral("BookSearchRuleBean{name: ") + textOrNull(name) + QStringLiteral(", author: ")
        + textOrNull(author) + QStringLiteral(", bookList: ") + textOrNull(bookList) + QStringLiteral(", bookUrl: ")
        + textOrNull(bookUrl ? bookUrl : tocUrl) + QStringLiteral(", coverUrl: ") + textOrNull(coverUrl)
        + QStringLiteral(", intro: ") + textOrNull(intro) + QStringLiteral(", kind: ") + textOrNull(kind)
        + QStringLiteral(", lastChapter: ") + textOrNull(lastChapter) + QStringLiteral(", wordCount: ")
        + textOrNull(wordCount) + QLatin1Char('}');
}

QString BookInfoRuleBean::toString() const
{
    return QStringLiteral("BookInfoRuleBean{intro: ") + textOrNull(intro) + QStringLiteral(", coverUrl: ")
        + textOrNull(coverUrl) + QStringLiteral(", tocUrl: ") + textOrNull(tocUrl) + QLatin1Char('}');
}

QString BookTocRuleBean::toString() const
{
    return QStringLiteral("BookTocRuleBean{chapterList: ") + textOrNull(chapterList) + QStringLiteral(", chapterName: ")
        + textOrNull(chapterName) + QStringLiteral(", chapterUrl: ") + textOrNull(chapterUrl)
        + QStringLiteral(",nextTocUrl:") + textOrNull(nextTocUrl) + QLatin1Char('}');
}

QString BookContentRuleBean::toString() const
{
    // Rules are written without quotes or escapes, so a rule holding ", " or "}" makes the text
    // ambiguous; it cannot be read back into a record.
    return QStringLiteral("BookContentRuleBean{content: ") + textOrNull(content) + QStringLiteral(", nextContentUrl: ")
        + textOrNull(nextContentUrl) + QStringLiteral(", replaceRegex: ") + textOrNull(replaceRegex) + QLatin1Char('}');
}

} // namespace yj::novels
