/*
 * Turns a web source's JSON row into one search request, and the reply to that request into hits.
 * webSearchWay chooses the way, webSearchRequest builds the request for it, and the parser of the
 * same way has to read the reply. HTML and XML replies are read by the row's XPath rules, whose
 * value lists are matched by index, while suggestions are read from JSON fields. The hits of the
 * three ways have the same keys and carry the row's detail rules with them.
 */
#include "catalogue/web/WebSearchRules.h"

#include "catalogue/search/SearchJson.h"
#include "catalogue/search/SearchSourceRows.h"
#include "catalogue/web/XPathDocument.h"

#include <QUrl>

#include <optional>

namespace yj {

using search_json::asText;
using search_json::Json;
using search_json::member;

namespace {

constexpr auto GettingRemark = "获取中";

QString field(const Json &source, const char *key)
{
    return asText(member(source, key));
}

// A plain join with no slash added; an empty address gives the base alone.
QString withBase(const QString &base, const QString &address)
{
    return address.contains(QLatin1String("http")) ? address : base + address;
}

// A rule's values; an empty rule selects nothing; nullopt when refused.
std::optional<QStringList> evaluateRule(const XPathDocument &doc, const Json &source, const char *key)
{
    const QString rule = expandSearchRule(source, key);
    // The evaluator refuses a blank expression. Answering it here lets a source without, say, a
    // remark rule keep its hits, since a refused rule would drop them all.
    if (rule.trimmed().isEmpty())
        return QStringList();
    return doc.tryTexts(rule);
}

// Builds one hit for the HTML and XML ways. The object is an ordered one, so the order of these
// assignments is the order of its keys.
Json webHit(const Json &source, const QString &name, const QString &cover, const QString &remark,
            const QString &detailurl)
{
    Json hit = Json::object();
    hit["name"] = name.toStdString();
    hit["imgurl"] = cover.toStdString();
    hit["xianlu"] = member(source, "name");
    hit["wanjie"] = remark.toStdString();
    hit["detailurl"] = detailurl.toStdString();
    hit["detailua"] = member(source, "playUA");
    for (const char *key : {"searchUrl", "detaillist", "detailxl", "detailjs", "detailjsurl"})
        hit[key] = member(source, key);
    return hit;
}

// The values of the rules in one list, or nothing when one is refused.
struct RuleValues {
    // Parallel lists: index i in each belongs to the same hit.
    QStringList names, links, covers, remarks;
};

std::optional<RuleValues> evaluateRules(const XPathDocument &doc, const Json &source, bool withCovers)
{
    RuleValues v;
    auto names = evaluateRule(doc, source, "searchname");
    auto links = evaluateRule(doc, source, "searchid");
    auto remarks = evaluateRule(doc, source, "searchstarr");
    // Stays an empty list, not nullopt, when covers are not asked for, so the test below does not
    // take it for a refused rule.
    std::optional<QStringList> covers = QStringList();
    if (withCovers)
        covers = evaluateRule(doc, source, "searchpic");
    if (!names || !links || !remarks || !covers)
        return std::nullopt;
    v.names = *names;
    v.links = *links;
    v.remarks = *remarks;
    v.covers = *covers;
    // The names set the number of hits, and the parsers index the other lists by it without
    // further checks. Links have to reach that number. Remarks and covers may be missing entirely
    // but not in part: with 10 names, 0 or 12 remarks pass and 9 refuse the whole list.
    if (v.links.size() < v.names.size())
        return std::nullopt;
    if (!v.remarks.isEmpty() && v.remarks.size() < v.names.size())
        return std::nullopt;
    if (!v.covers.isEmpty() && v.covers.size() < v.names.size())
        return std::nullopt;
    return v;
}

} // namespace

WebSearchWay webSearchWay(const Json &source)
{
    const QString address = field(source, "websearchurl");
    if (address.isEmpty())
        return WebSearchWay::Suggest;
    // Tested before HTML is assumed, so an address with both `.xml` and `{wd}` goes the XML way.
    if (address.contains(QLatin1String(".xml")))
        return WebSearchWay::Xml;
    return WebSearchWay::Html;
}

WebSearchRequest webSearchRequest(WebSearchWay way, const QString &keyword, const Json &source)
{
    const QString encoded = encodeSearchKeyword(keyword);
    const QString address = field(source, "websearchurl");
    WebSearchRequest request;
    request.userAgent = field(source, "searchUA");
    switch (way) {
    case WebSearchWay::Xml:
        request.url = address + encoded;
        break;
    case WebSearchWay::Suggest:
        request.url = field(source, "searchUrl") + QLatin1String("/index.php/ajax/suggest?limit=50&mid=1&wd=")
            + encoded;
        break;
    case WebSearchWay::Html:
        // The placeholder is looked for first: `s?wd={wd}&x=` has it replaced and gets nothing
        // appended, although it ends with `=`.
        if (address.contains(QLatin1String("{wd}"))) {
            request.url = QString(address).replace(QLatin1String("{wd}"), encoded);
        } else if (address.endsWith(u'=')) {
            request.url = address + encoded;
        } else {
            // The body takes the keyword as it was given, not the encoded form that the GET
            // addresses carry.
            request.post = true;
            request.url = address;
            request.userAgent = QString();
            request.body = Json::object({{"wd", keyword.toStdString()}});
        }
        break;
    }
    return request;
}

QString expandSearchRule(const Json &source, const char *key)
{
    const Json rule = member(source, key);
    // A value that is not text becomes a null string, which evaluateRule takes as a rule that
    // selects nothing. The test also has to come before get_ref, which throws on another type.
    if (!rule.is_string())
        return QString();
    return QString::fromStdString(rule.get_ref<const std::string &>()).replace(QLatin1String("&&&"), QLatin1String("\""));
}

std::vector<Json> parseWebHtmlHits(const SearchReply &reply, const Json &source)
{
    if (reply.declaredJson)
        return {};
    auto doc = XPathDocument::parseHtml(reply.text.toUtf8());
    if (!doc || doc->rootName() != QLatin1String("html"))
        return {};
    const auto values = evaluateRules(*doc, source, true);
    // Null here means a refused rule or lists of unequal reach. Rules that simply match nothing
    // pass and give an empty hit list.
    if (!values)
        return {};
    const QString base = field(source, "searchUrl");
    std::vector<Json> hits;
    hits.reserve(size_t(values->names.size()));
    for (qsizetype i = 0; i < values->names.size(); ++i) {
        // Without cover values the cover stays empty; withBase would turn an empty address into
        // the bare base.
        const QString cover = values->covers.isEmpty() ? QString() : withBase(base, values->covers.at(i));
        const QString remark = values->remarks.isEmpty() ? QString::fromUtf8(GettingRemark) : values->remarks.at(i);
        hits.push_back(webHit(source, values->names.at(i), cover, remark, withBase(base, values->links.at(i))));
    }
    return hits;
}

std::vector<Json> parseWebXmlHits(const SearchReply &reply, const Json &source)
{
    if (reply.declaredJson)
        return {};
    auto doc = XPathDocument::parseXml(reply.text.toUtf8());
    if (!doc)
        return {};
    // Covers are left out because in this way `searchpic` is not a rule but a ready text, which
    // the hits below share as their cover.
    const auto values = evaluateRules(*doc, source, false);
    if (!values)
        return {};
    const QString base = field(source, "searchUrl");
    const QUrl baseUrl(base, QUrl::StrictMode);
    const QString cover = asText(member(source, "searchpic"));
    std::vector<Json> hits;
    for (qsizetype i = 0; i < values->names.size(); ++i) {
        QString link = values->links.at(i);
        const QUrl linkUrl(link, QUrl::TolerantMode);
        // One unreadable link gives up the whole source, including the hits already built.
        if (!linkUrl.isValid())
            return {};
        // A link with a host of its own gets the host of `searchUrl` in its place, so the base
        // needs a host only in this case. A relative link skips this and gets the base put in
        // front of it below.
        if (!linkUrl.host().isEmpty()) {
            if (!baseUrl.isValid() || baseUrl.host().isEmpty())
                return {};
            link.replace(linkUrl.host(), baseUrl.host());
        }
        const QString remark = values->remarks.isEmpty() ? QString::fromUtf8(GettingRemark) : values->remarks.at(i);
        hits.push_back(webHit(source, values->names.at(i), cover, remark, withBase(base, link)));
    }
    return hits;
}

std::vector<Json> parseSuggestHits(const SearchReply &reply, const Json &source)
{
    // The reverse of the other two parsers: this way needs a reply declared as JSON, and they turn
    // one away.
    if (!reply.declaredJson || !reply.json.is_object())
        return {};
    const Json list = member(reply.json, "list");
    if (!list.is_array())
        return {};
    const QString base = field(source, "searchUrl");
    const QString idTemplate = field(source, "searchid");
    std::vector<Json> hits;
    for (const Json &item : list) {
        // An entry that is not an object gives up the whole list instead of being skipped.
        if (!item.is_object())
            return {};
        // Here `searchid` is an address template, not an XPath rule. `##` takes the item's `en`
        // and a single `#` its `id`: with id 7, `/v/#.html` becomes `/v/7.html`. The double form
        // has to be tested first because it contains the single one. No base is added afterwards,
        // so the template has to carry the whole address.
        QString detailurl = idTemplate;
        if (detailurl.contains(QLatin1String("##")))
            detailurl.replace(QLatin1String("##"), asText(member(item, "en")));
        else
            detailurl.replace(u'#', asText(member(item, "id")));
        Json hit = Json::object();
        hit["name"] = member(item, "name");
        hit["imgurl"] = withBase(base, asText(member(item, "pic"))).toStdString();
        hit["xianlu"] = member(source, "name");
        hit["wanjie"] = member(item, "en");
        hit["detailurl"] = detailurl.toStdString();
        hit["detailua"] = member(source, "playUA");
        for (const char *key : {"searchUrl", "detaillist", "detailxl", "detailjs", "detailjsurl"})
            hit[key] = member(source, key);
        hits.push_back(std::move(hit));
    }
    return hits;
}

} // namespace yj
