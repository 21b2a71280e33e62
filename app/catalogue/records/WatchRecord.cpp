/*
 * Converts watch records between table rows, the struct's typed fields and the argument objects of
 * the watch page. A row is read in two ways at once: the fields get lenient conversions, while the
 * untouched row is kept beside them. Where exact values matter, the code goes back to that kept
 * row and falls back on the fields only when there is none. The key list fixes the column order,
 * and the JSON builders rely on ordered_json keeping keys in the order they are inserted.
 */
#include "catalogue/records/WatchRecord.h"


namespace yj {

using nlohmann::ordered_json;

namespace {

std::string s(const QString &text) { return text.toStdString(); }

// Numbers and booleans come back as their JSON text, so 12 reads as "12" and true as "true". An
// absent key, null, a list or an object gives an empty text.
QString textOf(const ordered_json &row, const char *key)
{
    const auto it = row.find(key);
    if (it == row.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get_ref<const std::string &>());
    if (it->is_number() || it->is_boolean())
        return QString::fromStdString(it->dump());
    return {};
}

// A float counts only if it has no fraction: 3.0 gives 3, but 1.5 gives 0. Text must parse
// completely as a whole number, so "42" gives 42 and "4.2" gives 0. Booleans and null also give 0,
// so a caller cannot tell a stored 0 from an unusable value.
qint64 wholeNumberOf(const ordered_json &row, const char *key)
{
    const auto it = row.find(key);
    if (it == row.end())
        return 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        return (d == double(qint64(d))) ? qint64(d) : 0;
    }
    if (it->is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(it->get_ref<const std::string &>()).toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

} // namespace

const QStringList &watchRecordKeys()
{
    static const QStringList keys{
        QStringLiteral("name"),     QStringLiteral("laiyuan"),    QStringLiteral("imgurl"),
        QStringLiteral("time"),     QStringLiteral("detailurl"),  QStringLiteral("detailua"),
        QStringLiteral("xianlu"),   QStringLiteral("jishu"),      QStringLiteral("searchUrl"),
        QStringLiteral("detaillist"), QStringLiteral("detailxl"), QStringLiteral("detailjs"),
        QStringLiteral("detailjsurl")};
    return keys;
}

// The assignments follow the order of watchRecordKeys(); a new column must be added at the same
// position in both.
ordered_json toJson(const WatchRecord &r)
{
    ordered_json j = ordered_json::object();
    j["name"] = s(r.name);
    j["laiyuan"] = s(r.laiyuan);
    j["imgurl"] = s(r.imgurl);
    j["time"] = r.time;
    j["detailurl"] = s(r.detailurl);
    j["detailua"] = s(r.detailua);
    j["xianlu"] = r.xianlu;
    j["jishu"] = r.jishu;
    j["searchUrl"] = s(r.searchUrl);
    j["detaillist"] = s(r.detaillist);
    j["detailxl"] = s(r.detailxl);
    j["detailjs"] = s(r.detailjs);
    j["detailjsurl"] = s(r.detailjsurl);
    return j;
}

// QVariantMap sorts by key, so the column order is lost here and values have to be looked up by
// name.
QVariantMap toVariant(const WatchRecord &r)
{
    return {{"name", r.name},           {"laiyuan", r.laiyuan},     {"imgurl", r.imgurl},
            {"time", r.time},           {"detailurl", r.detailurl}, {"detailua", r.detailua},
            {"xianlu", r.xianlu},       {"jishu", r.jishu},         {"searchUrl", r.searchUrl},
            {"detaillist", r.detaillist}, {"detailxl", r.detailxl}, {"detailjs", r.detailjs},
            {"detailjsurl", r.detailjsurl}};
}

// `stored` is not compared: records with stored times 1.5 and 0 can be equal here, as both read as
// 0, yet give different results from storedPlaceOf and kanArgsFromRecord.
bool WatchRecord::operator==(const WatchRecord &other) const
{
    return name == other.name && laiyuan == other.laiyuan && imgurl == other.imgurl && time == other.time &&
           detailurl == other.detailurl && detailua == other.detailua && xianlu == other.xianlu &&
           jishu == other.jishu && searchUrl == other.searchUrl && detaillist == other.detaillist &&
           detailxl == other.detailxl && detailjs == other.detailjs && detailjsurl == other.detailjsurl;
}

std::optional<StoredPlace> storedPlaceOf(const WatchRecord &record)
{
    if (!record.stored.is_object())
        return StoredPlace{record.time, record.xianlu, record.jishu};
    // Stricter than wholeNumberOf: a stored 3.0 or "3" is refused here, though the field reads 3.
    // One such value voids the whole place, so a caller never gets a mix of stored and substituted
    // numbers.
    auto whole = [&](const char *key) -> std::optional<qint64> {
        const auto it = record.stored.find(key);
        if (it == record.stored.end() || !it->is_number_integer())
            return std::nullopt;
        return it->get<qint64>();
    };
    const auto time = whole("time");
    const auto xianlu = whole("xianlu");
    const auto jishu = whole("jishu");
    if (!time || !xianlu || !jishu)
        return std::nullopt;
    return StoredPlace{*time, *xianlu, *jishu};
}

WatchRecord watchRecordFromJson(const ordered_json &row)
{
    // `stored` stays null in this case, so storedPlaceOf later takes the default fields and
    // returns 0, 0, 0.
    if (!row.is_object())
        return {};
    WatchRecord r;
    r.stored = row;
    r.name = textOf(row, "name");
    r.laiyuan = textOf(row, "laiyuan");
    r.imgurl = textOf(row, "imgurl");
    r.time = wholeNumberOf(row, "time");
    r.detailurl = textOf(row, "detailurl");
    r.detailua = textOf(row, "detailua");
    r.xianlu = wholeNumberOf(row, "xianlu");
    r.jishu = wholeNumberOf(row, "jishu");
    r.searchUrl = textOf(row, "searchUrl");
    r.detaillist = textOf(row, "detaillist");
    r.detailxl = textOf(row, "detailxl");
    r.detailjs = textOf(row, "detailjs");
    r.detailjsurl = textOf(row, "detailjsurl");
    return r;
}

// Carries no time, xianlu or jishu, so these arguments hold no playback place.
ordered_json kanArgsFromDiscover(const QString &name, const QString &imgurl, const QString &laiyuan,
                                 const QString &detailurl, const QString &apiAddress)
{
    ordered_json j = ordered_json::object();
    j["name"] = s(name);
    j["imgurl"] = s(imgurl);
    j["laiyuan"] = s(laiyuan);
    j["detailurl"] = s(detailurl);
    j["detailua"] = "";
    j["searchUrl"] = s(apiAddress);
    return j;
}

ordered_json kanArgsFromSearchHit(const QString &name, const QString &imgurl, const QString &sourceName,
                                  const QString &detailurl, const QString &detailua,
                                  const QString &searchUrl, const QString &detaillist,
                                  const QString &detailxl, const QString &detailjs,
                                  const QString &detailjsurl)
{
    ordered_json j = ordered_json::object();
    j["name"] = s(name);
    j["imgurl"] = s(imgurl);
    j["laiyuan"] = s(sourceName);
    j["detailurl"] = s(detailurl);
    j["detailua"] = s(detailua);
    j["searchUrl"] = s(searchUrl);
    j["detaillist"] = s(detaillist);
    j["detailxl"] = s(detailxl);
    j["detailjs"] = s(detailjs);
    j["detailjsurl"] = s(detailjsurl);
    return j;
}

ordered_json kanArgsFromRecord(const WatchRecord &r)
{
    // The kept row wins over the fields, so a stored time of 1.5 is passed on as 1.5 and not as
    // the 0 in the field. A record built in code has no row and goes through toJson.
    const ordered_json source = r.stored.is_object() ? r.stored : toJson(r);
    auto value = [&source](const char *key) {
        const auto it = source.find(key);
        return it == source.end() ? ordered_json() : *it;
    };
    const auto list = source.find("detaillist");
    // The length is taken after decoding to QString, since a single Chinese character is three
    // bytes in the std::string. The text "1" selects the short form; a null or a number is no
    // string and selects the long one, as an absent key does.
    const bool apiRecord = list != source.end() && list->is_string() &&
                           QString::fromStdString(list->get_ref<const std::string &>()).size() <= 1;
    static const char *const apiForm[] = {"name", "imgurl", "laiyuan", "detailurl", "detailua", "time", "xianlu",
                                          "jishu"};
    // The place comes last in this form, unlike in the table, where time is the fourth column; the
    // order of this array decides the order of the keys in the result.
    static const char *const webForm[] = {"name",      "imgurl",     "laiyuan",  "detailurl", "detailua",
                                          "searchUrl", "detaillist", "detailxl", "detailjs",  "detailjsurl",
                                          "time",      "xianlu",     "jishu"};
    ordered_json j = ordered_json::object();
    if (apiRecord) {
        for (const char *key : apiForm)
            j[key] = value(key);
    } else {
        for (const char *key : webForm)
            j[key] = value(key);
    }
    return j;
}

} // namespace yj
