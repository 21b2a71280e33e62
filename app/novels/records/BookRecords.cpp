/*
 * Builds book, chapter, shelf and source-link records from JSON rows and holds the one current
 * DisplayConfig. The makers wrap the row in a MapReader, which fetches columns by name and type,
 * and leave fields they do not read at their defaults for the caller to fill.
 * DisplayConfig::fromMap goes further: it also replaces the shared settings, as its last step.
 * toMap() and extConfigText() write the form that fromMap reads back. normalizeBookText() supplies
 * the texts by which books are compared.
 */
#include "novels/records/BookRecords.h"

#include "novels/core/NovelError.h"
#include "novels/records/MapReading.h"

#include <QRegularExpression>

namespace yj::novels {

QString normalizeBookText(const OptText &text)
{
    // An absent text and an empty one give the same result, so they count as equal in a BookKey.
    if (!text)
        return QString();
    // White space as in Unicode: no-break and ideographic spaces included.
    static const QRegularExpression label(QStringLiteral("^(作者|作\\s*者)\\s*[:：]\\s*"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Trimmed first, so that the ^ of the label meets the first visible character. " 作 者： 甲 乙"
    // loses its label and then its inner blanks and ends as "甲乙"; without a colon after it, 作者
    // stays part of the text.
    QString t = text->trimmed();
    t.remove(label);
    t.remove(blanks);
    return t;
}

// Hashes the same fields that operator== compares. A field added to BookKey takes part in == by
// itself, but has to be added here by hand.
size_t qHash(const BookKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.name, key.author);
}

// sourceId, source and sourceCount are not read from the row and keep their defaults.
BookInfoBean BookInfoBean::fromMap(const Json &map)
{
    MapReader r(map, "BookInfoBean");
    BookInfoBean b;
    b.id = r.optInt("_id").value_or(-1);
    b.name = r.optText("name");
    b.author = r.optText("author");
    b.bookUrl = r.optText("bookUrl");
    b.coverUrl = r.optText("coverUrl");
    b.intro = r.optText("intro");
    b.kind = r.optText("kind");
    b.lastChapter = r.optText("lastChapter");
    b.wordCount = r.optText("wordCount");
    b.lastReadChapter = r.optText("lastReadChapter");
    // The value is not kept: the record has no field for it.
    r.optInt("groupId");
    b.inbookShelf = r.optInt("inbookShelf").value_or(0);
    b.lastReadPage = r.optInt("lastReadPage").value_or(1);
    return b;
}

QString BookInfoBean::toString() const
{
    return QStringLiteral("BookInfoBean{name: ") + textOrNull(name) + QStringLiteral(", author: ") + textOrNull(author)
        + QStringLiteral(", ...}");
}

BookChapterBean BookChapterBean::fromMap(const Json &map)
{
    MapReader r(map, "BookChapterBean");
    BookChapterBean c;
    c.id = r.integer("_id");
    c.name = r.optText("name");
    c.url = r.optText("url");
    c.content = r.optText("content");
    // The value is dropped, but the call still rejects a row whose hasRead is missing or mistyped.
    r.integer("hasRead");
    c.length = r.optInt("length");
    return c;
}

QString BookChapterBean::toString() const
{
    return QStringLiteral("BookChapterBean{id: ") + QString::number(id) + QStringLiteral(", name: ") + textOrNull(name)
        + QStringLiteral(", url: ") + textOrNull(url) + QStringLiteral(", content: ") + textOrNull(content)
        + QLatin1Char('}');
}

// unreadCount is not taken from the row and stays 0 until the caller sets it.
BookshelfEntry BookshelfEntry::fromMap(const Json &map)
{
    MapReader r(map, "BookshelfEntry");
    BookshelfEntry e;
    e.bookid = r.integer("bookid");
    e.name = r.text("name");
    e.author = r.text("author");
    e.coverUrl = r.optText("coverUrl").value_or(QString());
    e.lastChapter = r.optText("lastChapter");
    e.lastReadChapter = r.optText("lastReadChapter");
    r.integer("updatetime");
    e.sourceid = r.integer("sourceid");
    return e;
}

BookSourceLink BookSourceLink::fromRow(const Json &row)
{
    MapReader r(row, "BookSourceLink");
    BookSourceLink l;
    l.id = r.integer("_id");
    l.bookid = r.integer("bookid");
    l.sourceid = r.integer("sourceid");
    l.used = r.optInt("used").value_or(0);
    r.text("bookurl");
    // A separate object, because BookSourceBean::fromMap takes a map it may change and the row is
    // const. _id is left out on purpose of the copy: in this row it is the link's id, so source.id
    // stays unset.
    Json sourceMap = Json::object();
    for (const char *key : {"bookSourceName", "bookSourceUrl", "enabled", "header", "searchUrl", "ruleToc"}) {
        auto it = row.find(key);
        // A column the row lacks is skipped here and left for BookSourceBean::fromMap to judge; a
        // missing "enabled", for one, makes it throw.
        if (it != row.end())
            sourceMap[key] = *it;
    }
    l.source = BookSourceBean::fromMap(sourceMap);
    return l;
}

namespace {

DisplayConfig &current()
{
    // Created on first use with the member defaults. Later changes assign into this same object,
    // so a reference from defaultDisplayConfig() stays valid and sees them.
    static DisplayConfig config;
    return config;
}

} // namespace

DisplayConfig &defaultDisplayConfig() { return current(); }

void resetDisplayConfigForTests() { current() = DisplayConfig(); }

DisplayConfig DisplayConfig::fromMap(const Json &map)
{
    MapReader r(map, "DisplayConfig");
    DisplayConfig c;
    c.isSinglePage = r.integer("isSinglePage");
    c.isVertical = r.integer("isVertical");
    c.marginLeft = r.real("marginLeft");
    c.marginTop = r.real("marginTop");
    c.marginRight = r.real("marginRight");
    c.marginBottom = r.real("marginBottom");
    c.inSizeMargin = r.real("inSizeMargin");
    c.backgroundColor = r.integer("backgroundColor");
    c.textSize = r.real("textSize");
    c.textColor = r.integer("textColor");
    c.titleSize = r.real("titleSize");
    c.titleColor = r.integer("titleColor");
    c.titleMargin = r.real("titleMargin");
    c.spaceParagraph = r.integer("spaceParagraph");
    c.lineSpace = r.real("lineSpace");
    c.isTitleBold = r.integer("isTitleBold");
    c.isTextBold = r.integer("isTextBold");
    c.fontPath = r.optText("fontPath");

    // Without an extConfig text the three settings inside it take their defaults.
    const std::string extText = r.optText("extConfig").value_or(QStringLiteral("{}")).toStdString();
    // With exceptions off, broken text yields a discarded value that is not an object, so it ends
    // in the same typeError as valid JSON of another kind, such as "[]".
    const Json ext = Json::parse(extText, nullptr, false);
    if (!ext.is_object())
        throw typeError("DisplayConfig", "extConfig");
    MapReader e(ext, "DisplayConfig.extConfig");
    c.direction = e.optInt("direction").value_or(0);
    if (const Json *v = e.find("animPage")) {
        if (!v->is_boolean())
            throw typeError("DisplayConfig", "animPage");
        c.animPage = v->get<bool>();
    }
    if (const Json *v = e.find("paragraphSpace")) {
        if (!v->is_boolean())
            throw typeError("DisplayConfig", "paragraphSpace");
        c.paragraphSpace = v->get<bool>();
    }
    // Must stay after the last check, so that a throw leaves the current settings as they were.
    // The caller gets a copy; editing it does not change the shared settings.
    current() = c;
    return c;
}

QString DisplayConfig::extConfigText() const
{
    Json ext = Json::object();
    // direction, animPage and paragraphSpace have no columns of their own; a setting added here
    // needs its reading in fromMap.
    ext["direction"] = direction;
    ext["animPage"] = animPage;
    ext["paragraphSpace"] = paragraphSpace;
    return QString::fromStdString(ext.dump());
}

Json DisplayConfig::toMap() const
{
    Json m = Json::object();
    m["isSinglePage"] = isSinglePage;
    m["isVertical"] = isVertical;
    m["marginLeft"] = marginLeft;
    m["marginTop"] = marginTop;
    m["marginRight"] = marginRight;
    m["marginBottom"] = marginBottom;
    m["inSizeMargin"] = inSizeMargin;
    m["backgroundColor"] = backgroundColor;
    m["textSize"] = textSize;
    m["textColor"] = textColor;
    m["titleSize"] = titleSize;
    m["titleColor"] = titleColor;
    m["titleMargin"] = titleMargin;
    m["spaceParagraph"] = spaceParagraph;
    m["lineSpace"] = lineSpace;
    m["isTitleBold"] = isTitleBold;
    m["isTextBold"] = isTextBold;
    // An absent path becomes JSON null and an empty one stays a string, which keeps the two apart
    // in the row.
    m["fontPath"] = fontPath ? Json(fontPath->toStdString()) : Json();
    // Stored as a text holding JSON, not as a nested object, since fromMap parses it from text.
    m["extConfig"] = extConfigText().toStdString();
    return m;
}

} // namespace yj::novels
