/*
 * Answers video-list queries from a catalogue file chosen by the request address. readQuery turns
 * the parameters into filters, selectPage applies them and cuts out one page, and jsonAnswer or
 * xmlAnswer writes that page, so both forms report the same items and counts. Nothing is kept
 * between requests: the catalogue is read and parsed anew each time.
 */
#include "demo/DemoVideoCms.h"

#include "demo/DemoSite.h"

#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamWriter>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace yj::demo {

namespace {

using Json = nlohmann::ordered_json;
// Used for cutting the page, for the page count and for the size reported to the client, so the
// three agree.
constexpr int PageSize = 20;

// Turns any JSON value into text, so an id stored as 12 or as "12" matches the same query. A
// missing key, a null or a parent that is not an object gives an empty string.
QString textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// An empty keyword, id list or category means that this filter is off.
struct Query {
    bool detail = false;
    QString keyword;
    QStringList ids;
    QString category;
    int page = 1;
};

Query readQuery(const test::RecordedRequest &request)
{
    Query q;
    const QString ac = request.query(QStringLiteral("ac"));
    // Any other value of ac, or none, selects the list form.
    q.detail = ac == QLatin1String("detail") || ac == QLatin1String("videolist");
    q.keyword = request.query(QStringLiteral("wd")).trimmed();
    const QString ids = request.query(QStringLiteral("ids"));
    if (!ids.isEmpty())
        q.ids = ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
    q.category = request.query(QStringLiteral("t"));
    // toInt gives 0 for missing or malformed text, so "pg=abc" and "pg=-3" both become page 1.
    q.page = qMax(1, request.query(QStringLiteral("pg")).toInt());
    return q;
}

// An item must pass every filter that is set. The keyword may appear in either vod_name or vod_en,
// while ids and category are compared whole: id "1" does not match "12".
bool matches(const Json &video, const Query &q)
{
    if (!video.is_object())
        return false;
    if (!q.ids.isEmpty() && !q.ids.contains(textOf(video, "vod_id")))
        return false;
    if (!q.category.isEmpty() && textOf(video, "type_id") != q.category)
        return false;
    if (!q.keyword.isEmpty() && !textOf(video, "vod_name").contains(q.keyword, Qt::CaseInsensitive)
        && !textOf(video, "vod_en").contains(q.keyword, Qt::CaseInsensitive))
        return false;
    return true;
}

// The list form leaves out the play addresses and descriptions, as the CMS does.
Json briefItem(const Json &video)
{
    Json item = Json::object();
    // Keys the video lacks are left out instead of being written as null.
    for (const char *key : {"vod_id", "vod_name", "type_id", "type_name", "vod_en", "vod_time", "vod_remarks",
                            "vod_play_from"}) {
        if (video.contains(key))
            item[key] = video[key];
    }
    return item;
}

// total and pageCount describe all matches, while items holds just the requested page.
struct Page {
    std::vector<Json> items;
    int total = 0;
    int page = 1;
    int pageCount = 1;
};

// Filters the whole list before cutting it, since the total needs every match. A catalogue without
// a "list" array gives an empty page, not an error.
Page selectPage(const Json &catalogue, const Query &q)
{
    std::vector<Json> found;
    const auto list = catalogue.find("list");
    if (list != catalogue.end() && list->is_array())
        for (const Json &video : *list)
            if (matches(video, q))
                found.push_back(q.detail ? video : briefItem(video));
    Page p;
    p.total = int(found.size());
    p.page = q.page;
    // Rounds up: 41 matches give (41 + 19) / 20 = 3 pages. No match would give 0, which is raised
    // to 1.
    p.pageCount = qMax(1, (p.total + PageSize - 1) / PageSize);
    // Both ends are cut to the number of matches. With 45 matches, page 3 covers 40 up to 45, and
    // page 4 starts at 60, is cut to 45 and comes out empty while still reporting page 4.
    const auto begin = std::min<size_t>(found.size(), size_t(q.page - 1) * PageSize);
    const auto end = std::min<size_t>(found.size(), begin + PageSize);
    p.items.assign(found.begin() + qsizetype(begin), found.begin() + qsizetype(end));
    return p;
}

// Falls back to an empty array, so callers can loop over the result or send it without a check.
Json classesOf(const Json &catalogue)
{
    const auto classes = catalogue.find("class");
    return classes != catalogue.end() && classes->is_array() ? *classes : Json::array();
}

QByteArray jsonAnswer(const Json &catalogue, const Query &q, const Page &p)
{
    Json answer = Json::object();
    answer["code"] = 1;
    answer["msg"] = "数据列表";
    answer["page"] = p.page;
    answer["pagecount"] = p.pageCount;
    // The limit goes out as the string "20", while the other counts are numbers.
    answer["limit"] = std::to_string(PageSize);
    answer["total"] = p.total;
    answer["list"] = p.items;
    if (!q.detail)
        answer["class"] = classesOf(catalogue);
    return QByteArray::fromStdString(answer.dump());
}

// Writes through one stream writer, where each writeEndElement closes the element opened last.
// Calls must therefore stay paired and in order, or later elements land at the wrong depth.
QByteArray xmlAnswer(const Json &catalogue, const Query &q, const Page &p)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("rss"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("5.1"));
    xml.writeStartElement(QStringLiteral("list"));
    xml.writeAttribute(QStringLiteral("page"), QString::number(p.page));
    xml.writeAttribute(QStringLiteral("pagecount"), QString::number(p.pageCount));
    xml.writeAttribute(QStringLiteral("pagesize"), QString::number(PageSize));
    xml.writeAttribute(QStringLiteral("recordcount"), QString::number(p.total));
    const auto cdata = [&xml](const QString &name, const QString &text) {
        xml.writeStartElement(name);
        xml.writeCDATA(text);
        xml.writeEndElement();
    };
    for (const Json &video : p.items) {
        xml.writeStartElement(QStringLiteral("video"));
        xml.writeTextElement(QStringLiteral("last"), textOf(video, "vod_time"));
        xml.writeTextElement(QStringLiteral("id"), textOf(video, "vod_id"));
        xml.writeTextElement(QStringLiteral("tid"), textOf(video, "type_id"));
        cdata(QStringLiteral("name"), textOf(video, "vod_name"));
        xml.writeTextElement(QStringLiteral("type"), textOf(video, "type_name"));
        // In the list form this and the next three elements are empty, because briefItem does not
        // copy their keys.
        xml.writeTextElement(QStringLiteral("pic"), textOf(video, "vod_pic"));
        xml.writeTextElement(QStringLiteral("area"), textOf(video, "vod_area"));
        xml.writeTextElement(QStringLiteral("year"), textOf(video, "vod_year"));
        xml.writeTextElement(QStringLiteral("score"), textOf(video, "vod_score"));
        cdata(QStringLiteral("note"), textOf(video, "vod_remarks"));
        if (q.detail) {
            xml.writeStartElement(QStringLiteral("dl"));
            const QStringList from = textOf(video, "vod_play_from").split(QStringLiteral("$$$"));
            const QStringList urls = textOf(video, "vod_play_url").split(QStringLiteral("$$$"));
            // Pairs source names and address groups by position: "a$$$b" with "u1$$$u2" gives two
            // <dd> elements. Surplus parts of the longer list are dropped.
            for (qsizetype i = 0; i < from.size() && i < urls.size(); ++i) {
                xml.writeStartElement(QStringLiteral("dd"));
                xml.writeAttribute(QStringLiteral("flag"), from[i]);
                xml.writeCDATA(urls[i]);
                xml.writeEndElement();
            }
            xml.writeEndElement();
            cdata(QStringLiteral("des"), textOf(video, "vod_blurb"));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement(); // list
    // <list> is closed by now, so the categories stand beside it under <rss>.
    if (!q.detail) {
        // One <class> block per category, the layout the discover tab reads.
        for (const Json &category : classesOf(catalogue)) {
            xml.writeStartElement(QStringLiteral("class"));
            xml.writeTextElement(QStringLiteral("type_id"), textOf(category, "type_id"));
            xml.writeTextElement(QStringLiteral("type_pid"), textOf(category, "type_pid"));
            cdata(QStringLiteral("type_name"), textOf(category, "type_name"));
            xml.writeEndElement();
        }
    }
    xml.writeEndElement(); // rss
    xml.writeEndDocument();
    return out;
}

} // namespace

test::FakeResponse answerVideoCms(const DemoSite &site, const test::RecordedRequest &request)
{
    // Group 1 is the site; its letters allow no slash or dot, so the catalogue path cannot leave
    // /cms/. Group 3 is the format and stays empty for the short address, which then gets JSON
    // just like "/at/json".
    static const QRegularExpression address(
        QStringLiteral("^/cms/([A-Za-z0-9_-]{1,32})/api\\.php/provide/vod(/at/(xml|json))?/?$"));
    const auto match = address.match(QUrl::fromPercentEncoding(request.path()));
    if (!match.hasMatch())
        return test::FakeResponse::code(404, "not found");
    const auto text = site.readText(QStringLiteral("/cms/%1/videos.json").arg(match.captured(1)));
    if (!text)
        return test::FakeResponse::code(404, "unknown site");
    // readText has already filled in "{{BASE}}", so addresses in the parsed items are complete.
    const Json catalogue = Json::parse(text->toStdString(), nullptr, false);
    if (catalogue.is_discarded() || !catalogue.is_object())
        return test::FakeResponse::code(500, "broken catalogue");

    const Query q = readQuery(request);
    const Page p = selectPage(catalogue, q);
    if (match.captured(3) == QLatin1String("xml"))
        return test::FakeResponse::bytes(xmlAnswer(catalogue, q, p), "text/xml; charset=utf-8");
    return test::FakeResponse::bytes(jsonAnswer(catalogue, q, p), "text/html; charset=utf-8");
}

} // namespace yj::demo
