/*
 * Turns a source's answer, JSON or RSS-like XML, into flat JSON objects with a fixed set of keys.
 * readCategories and readVideos choose the path. On the XML path forEachBlock cuts the text into
 * blocks, and cdata and plain fetch single fields through innerText; on the JSON path the fields
 * come from the decoded object. Both paths fill gaps with the same defaults, so a caller need not
 * know which one ran. Nothing is shared between calls, and an unreadable answer gives an empty
 * list, not an error.
 */
#include "catalogue/discover/DiscoverReaders.h"

#include "catalogue/search/SearchJson.h"

namespace yj::discover {

namespace {

Json member(const Json &object, const char *key) { return search_json::member(object, key); }

// Calls `each(blockStart, blockEnd)` for every "<tag>...</tag>" block in
// order: the next opening, then the next closing after it (line breaks
// included). Stops at an opening without a closing: no later one has one.
template <typename Each>
void forEachBlock(const QString &text, const QString &tag, Each each)
{
    // The opening is matched as exact text, so a tag that carries attributes does not start a
    // block.
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    qsizetype at = 0;
    while (true) {
        const qsizetype start = text.indexOf(open, at);
        if (start < 0)
            return;
        const qsizetype inner = start + open.size();
        const qsizetype end = text.indexOf(close, inner);
        if (end < 0)
            return;
        // The callback gets offsets into the whole text, not a copy; innerText takes the same pair
        // as its range.
        each(inner, end);
        // Going on behind the closing keeps blocks from overlapping. In "<class>a</class>" the
        // inner text starts at 7, the closing at 8, and the next search at 16.
        at = end + close.size();
    }
}

// Tag and CDATA marker are searched as one piece, so "<name><![CDATA[X]]></name>" gives X, while
// "<name>X</name>" gives a null string and the caller's fallback applies.
QString cdata(const QString &text, qsizetype from, qsizetype to, const char *tag)
{
    const QString t = QString::fromLatin1(tag);
    return innerText(text, from, to, QLatin1Char('<') + t + QStringLiteral("><![CDATA["),
                     QStringLiteral("]]></") + t + QLatin1Char('>'));
}

// The text comes back as it stands between the tags: entities are not decoded.
QString plain(const QString &text, qsizetype from, qsizetype to, const char *tag)
{
    const QString t = QString::fromLatin1(tag);
    return innerText(text, from, to, QLatin1Char('<') + t + QLatin1Char('>'), QStringLiteral("</") + t + QLatin1Char('>'));
}

// Tests for null, not for empty: a missing element takes the fallback, an element that is present
// but empty stays empty.
Json textOr(const QString &value, const char *fallback)
{
    return value.isNull() ? Json(fallback) : Json(value.toStdString());
}

} // namespace

QString joinQuery(const QString &url, const QString &query)
{
    // Must be tested before the contains check, which a trailing "?" would also satisfy, giving
    // "?&". So "a.php?" becomes "a.php?ac=list", "a.php?k=1" becomes "a.php?k=1&ac=list" and
    // "a.php" becomes "a.php?ac=list".
    if (url.endsWith(QLatin1Char('?')))
        return url + query;
    if (url.contains(QLatin1Char('?')))
        return url + QLatin1Char('&') + query;
    return url + QLatin1Char('?') + query;
}

bool isTopLevel(const Json &category)
{
    const Json pid = member(category, "pid");
    // The type test comes first because get<double> throws on a value that is no number. Reading
    // as double lets both 0 and 0.0 pass.
    return pid.is_number() && pid.get<double>() == 0.0;
}

QString idText(const Json &value) { return search_json::asText(value); }

QString innerText(const QString &text, qsizetype from, qsizetype to, const QString &open, const QString &close)
{
    // Every search stays inside the block, so a block without a closing
    // costs its own length only.
    const QStringView block = QStringView(text).mid(from, to - from);
    qsizetype at = 0;
    while (at < block.size()) {
        const qsizetype start = block.indexOf(open, at);
        if (start < 0)
            return {};
        const qsizetype inner = start + open.size();
        const qsizetype end = block.indexOf(close, inner);
        // No closing after this opening means none after a later one either, so the search can
        // end.
        if (end < 0)
            return {};
        // A line break before the closing rules this opening out, and the search resumes behind
        // the break. With "<a>" and "</a>" in "<a>x\ny<a>z</a>", the break at 4 moves the search
        // to 5, the opening at 6 is found, and the result is "z".
        const qsizetype lineBreak = block.mid(inner, end - inner).indexOf(QLatin1Char('\n'));
        if (lineBreak < 0) {
            const QString found = block.mid(inner, end - inner).toString();
            // Null is kept for "not found", which textOr relies on: "<year></year>" gives an empty
            // year, a block without the element gives "2024".
            return found.isNull() ? QStringLiteral("") : found; // found, though empty
        }
        // Every opening before that line break meets it before a closing.
        at = inner + lineBreak + 1;
    }
    return {};
}

std::vector<Json> defaultCategories()
{
    // The pids are numbers, not texts, so that isTopLevel holds for these entries.
    return {
        {{"id", "1"}, {"name", "电影"}, {"pid", 0}},
        {{"id", "2"}, {"name", "电视剧"}, {"pid", 0}},
        {{"id", "3"}, {"name", "综艺"}, {"pid", 0}},
        {{"id", "4"}, {"name", "动漫"}, {"pid", 0}},
    };
}

std::vector<Json> parseDiscoverCategoriesXml(const QString &answer)
{
    std::vector<Json> out;
    forEachBlock(answer, QStringLiteral("class"), [&](qsizetype from, qsizetype to) {
        const QString id = plain(answer, from, to, "type_id");
        const QString name = cdata(answer, from, to, "type_name");
        const QString pidText = plain(answer, from, to, "type_pid");
        bool ok = false;
        // A missing or non-numeric pid leaves ok false and becomes 0, which makes the category
        // top-level; "12" becomes the number 12.
        const qlonglong pid = pidText.toLongLong(&ok, 10);
        out.push_back({{"id", id.isNull() ? std::string() : id.toStdString()},
                       {"name", textOr(name, "未知")},
                       {"pid", ok ? pid : 0}});
    });
    return out;
}

std::vector<Json> readCategories(const QString &answer)
{
    if (answer.contains(QStringLiteral("<rss")))
        return parseDiscoverCategoriesXml(answer);
    std::vector<Json> out;
    const auto decoded = search_json::parse(answer);
    // The contains test guards the subscript below: on a const object, operator[] with a missing
    // key is undefined behaviour.
    if (!decoded || !decoded->is_object() || !decoded->contains("class"))
        return out;
    const Json &list = (*decoded)["class"];
    if (!list.is_array())
        return out;
    for (const Json &element : list) {
        // An element that is no object ends the reading, so [{...}, 5, {...}] gives one category.
        if (!element.is_object())
            break;
        Json id = member(element, "type_id");
        // Only null leads to the second key; an empty text in type_id is kept.
        if (id.is_null())
            id = member(element, "id");
        Json name = member(element, "type_name");
        if (name.is_null())
            name = member(element, "name");
        Json pid = member(element, "type_pid");
        // The id becomes text, but the pid keeps the type it was sent with: a text "0" stays text
        // and is not top-level, while null turns into the number 0.
        out.push_back({{"id", idText(id).toStdString()},
                       {"name", name.is_null() ? Json("未知") : Json(idText(name).toStdString())},
                       {"pid", pid.is_null() ? Json(0) : pid}});
    }
    return out;
}

std::vector<Json> parseDiscoverVideosXml(const QString &answer)
{
    std::vector<Json> out;
    forEachBlock(answer, QStringLiteral("video"), [&](qsizetype from, qsizetype to) {
        // The XML path reads no id, so vod_id is an empty text that keeps the six keys the same as
        // on the JSON path. Name and note are expected in CDATA, the others as plain text.
        out.push_back({{"vod_id", ""},
                       {"vod_name", textOr(cdata(answer, from, to, "name"), "未知")},
                       {"vod_pic", textOr(plain(answer, from, to, "pic"), "")},
                       {"vod_remarks", textOr(cdata(answer, from, to, "note"), "更新中")},
                       {"vod_score", textOr(plain(answer, from, to, "score"), "0.0")},
                       {"vod_year", textOr(plain(answer, from, to, "year"), "2024")}});
    });
    return out;
}

std::vector<Json> readVideos(const QString &answer)
{
    if (answer.contains(QStringLiteral("<rss")))
        return parseDiscoverVideosXml(answer);
    std::vector<Json> out;
    const auto decoded = search_json::parse(answer);
    if (!decoded || !decoded->is_object() || !decoded->contains("list") || !(*decoded)["list"].is_array())
        return out;
    // Keeps the value's own JSON type, unlike textOrDefault, which turns id, score and year into
    // text so that a score sent as a number matches the text default "0.0".
    auto valueOr = [](const Json &v, const char *fallback) { return v.is_null() ? Json(fallback) : v; };
    auto textOrDefault = [](const Json &v, const char *fallback) {
        return v.is_null() ? Json(fallback) : Json(idText(v).toStdString());
    };
    for (const Json &element : (*decoded)["list"]) {
        if (!element.is_object())
            break;
        out.push_back({{"vod_id", textOrDefault(member(element, "vod_id"), "")},
                       {"vod_name", valueOr(member(element, "vod_name"), "未知")},
                       {"vod_pic", valueOr(member(element, "vod_pic"), "")},
                       {"vod_remarks", valueOr(member(element, "vod_remarks"), "更新中")},
                       {"vod_score", textOrDefault(member(element, "vod_score"), "0.0")},
                       {"vod_year", textOrDefault(member(element, "vod_year"), "2024")}});
    }
    return out;
}

} // namespace yj::discover
