/*
 * Sorts a search address into one of four kinds by the text it contains, then reads a reply of
 * that kind into hits of one common form. The kind decides where the list sits in the reply and
 * which fields hold title, cover, remark and id. Each hit joins an item's fields with those of the
 * row passed in. A reply of another shape gives no hits and no error.
 */
#include "catalogue/search/ApiSearchKind.h"

#include "catalogue/search/SearchJson.h"

namespace yj {

using search_json::asText;
using search_json::Json;
using search_json::member;

ApiSearchKind classifyApiSearchUrl(const QString &url)
{
    // The order of the tests matters. An address with "api.php/v1.vod" also contains "php/v", but
    // its "api.php" keeps it out of this branch and it becomes V1Vod. What matches no test ends as
    // ProvideVod.
    if (url.contains(QLatin1String("xgapp.php")) || url.contains(QLatin1String("api.php/app/"))
        || (url.contains(QLatin1String("php/v")) && !url.contains(QLatin1String("api.php"))))
        return ApiSearchKind::AppApi;
    if (url.contains(QLatin1String("v1.vod")))
        return ApiSearchKind::V1Vod;
    if (url.contains(QLatin1String("/api.php/provide/searchVideo")))
        return ApiSearchKind::SearchVideo;
    return ApiSearchKind::ProvideVod;
}

const char *apiSearchKindName(ApiSearchKind kind)
{
    switch (kind) {
    case ApiSearchKind::AppApi: return "app";
    case ApiSearchKind::V1Vod: return "v1";
    case ApiSearchKind::SearchVideo: return "searchVideo";
    case ApiSearchKind::ProvideVod: return "provide";
    }
    return "provide";
}

namespace {

struct ItemFields {
    const char *title;
    const char *cover;
    const char *remark;
    const char *id;
};

Json makeHit(const Json &row, Json name, Json cover, Json remark, const QString &id)
{
    Json hit = Json::object();
    hit["name"] = std::move(name);
    hit["imgurl"] = std::move(cover);
    // The row's own name, so it is the same in all hits of one reply; the item's title is in
    // "name".
    hit["xianlu"] = member(row, "name");
    hit["wanjie"] = std::move(remark);
    // The id is appended as it is: a row's detailurl ending in "ids=" and the id 42 give "ids=42".
    hit["detailurl"] = (asText(member(row, "detailurl")) + id).toStdString();
    hit["detailua"] = member(row, "detailua");
    return hit;
}

std::vector<Json> hitsFromList(const Json &list, const Json &row, const ItemFields &f)
{
    if (!list.is_array())
        return {};
    std::vector<Json> hits;
    hits.reserve(list.size());
    for (const Json &item : list) {
        // One item that is not an object discards the whole list, including the hits built so far.
        if (!item.is_object())
            return {};
        hits.push_back(makeHit(row, member(item, f.title), member(item, f.cover), member(item, f.remark),
                               asText(member(item, f.id))));
    }
    return hits;
}

} // namespace

std::vector<Json> parseApiSearchReply(ApiSearchKind kind, const SearchReply &reply, const Json &row)
{
    // This kind takes the already parsed reply.json and needs it declared as JSON. The other kinds
    // need the opposite and parse reply.text themselves.
    if (kind == ApiSearchKind::SearchVideo) {
        if (!reply.declaredJson || !reply.json.is_object())
            return {};
        return hitsFromList(member(reply.json, "data"), row, {"videoName", "videoCover", "briefContext", "id"});
    }
    if (reply.declaredJson)
        return {};
    const auto decoded = search_json::parse(reply.text);
    // JSON only, also where a CMS could answer in XML: its detail is read as
    // JSON too, so an XML hit could never be opened.
    if (!decoded)
        return {};
    const Json &object = *decoded;
    if (!object.is_object())
        return {};
    switch (kind) {
    case ApiSearchKind::AppApi: {
        Json list = member(object, "data");
        // Only a null `data` falls back to `list`. An empty array in `data` is kept and gives no
        // hits, even when `list` has items.
        if (list.is_null())
            list = member(object, "list");
        return hitsFromList(list, row, {"vod_name", "vod_pic", "vod_remarks", "vod_id"});
    }
    case ApiSearchKind::V1Vod:
        return hitsFromList(member(member(object, "data"), "list"), row,
                            {"vod_name", "vod_pic", "vod_blurb", "vod_id"});
    case ApiSearchKind::ProvideVod:
        return hitsFromList(member(object, "list"), row, {"vod_name", "vod_pic", "vod_blurb", "vod_id"});
    case ApiSearchKind::SearchVideo:
        break;
    }
    return {};
}

} // namespace yj
