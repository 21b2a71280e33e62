#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <nlohmann/json.hpp>

namespace yj {

// The record of a watched or favourited video: which video, from which source,
// how to load its detail again and where playback stood. A row of `post`
// (history) and of `star` (favourites); columns and keys in this order.
struct WatchRecord {
    QString name;        // identifies the record (exact, case-sensitive)
    QString laiyuan;     // source or line name shown with the video
    QString imgurl;      // cover address
    qint64 time = 0;     // playback position in milliseconds
    QString detailurl;   // detail address; selects the detail kind
    QString detailua;    // User-Agent of the detail request
    qint64 xianlu = 0;   // playback line index, from 0
    qint64 jishu = 0;    // episode index within the line, from 0
    QString searchUrl;   // web source: base address
    QString detaillist;  // web source: rule of the detail blocks
    QString detailxl;    // web source: rule of the line names
    QString detailjs;    // web source: rule of a block's episode names
    QString detailjsurl; // web source: rule of a block's episode links

    bool operator==(const WatchRecord &) const = default;

    // A web record carries its rules; an API record holds "1" (or nothing) there.
    bool isWebRecord() const { return detaillist.size() > 1; }
};

// The 13 keys in order, also the column names of `post` and `star`.
const QStringList &watchRecordKeys();

nlohmann::ordered_json toJson(const WatchRecord &record);
QVariantMap toVariant(const WatchRecord &record);

// A stored row or an object of the same keys; values of another type are read
// leniently: numbers as texts where a text is due, and a position or index
// that is not a whole number (or a text of one) as 0.
WatchRecord watchRecordFromJson(const nlohmann::ordered_json &row);

// Argument maps of the watch page "/kan", in the key order of each form.
// 6 keys, a video of the discover tab: the API source's address in `searchUrl`.
nlohmann::ordered_json kanArgsFromDiscover(const QString &name, const QString &imgurl,
                                           const QString &laiyuan, const QString &detailurl,
                                           const QString &apiAddress);
// 10 keys, the line picker of the search results.
nlohmann::ordered_json kanArgsFromSearchHit(const QString &name, const QString &imgurl,
                                            const QString &sourceName, const QString &detailurl,
                                            const QString &detailua, const QString &searchUrl,
                                            const QString &detaillist, const QString &detailxl,
                                            const QString &detailjs, const QString &detailjsurl);
// 8 keys for an API record (at most one character in `detaillist`), else 13:
// a history row, a favourite, the continue card, the recent list.
nlohmann::ordered_json kanArgsFromRecord(const WatchRecord &record);

} // namespace yj
