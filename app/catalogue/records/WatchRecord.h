#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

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

    // The row as it was read from its table (null for a record built here).
    // The fields above read it leniently for lists; the argument forms of
    // "/kan", the resume and a save that keeps the stored place take its
    // values unchanged (a stored 1.5 stays 1.5, a text stays a text).
    nlohmann::ordered_json stored;

    // Equal fields; where a record was read from does not matter.
    bool operator==(const WatchRecord &other) const;

    // A web record carries its rules; an API record holds "1" (or nothing) there.
    bool isWebRecord() const { return detaillist.size() > 1; }
};

// The 13 keys in order, also the column names of `post` and `star`.
const QStringList &watchRecordKeys();

nlohmann::ordered_json toJson(const WatchRecord &record);
QVariantMap toVariant(const WatchRecord &record);

// A stored row or an object of the same keys; the fields read values of
// another type leniently (numbers as texts where a text is due, a position or
// index that is not a whole number as 0); `stored` keeps the row itself.
WatchRecord watchRecordFromJson(const nlohmann::ordered_json &row);

// The stored values of `time`, `xianlu` and `jishu` when all three are whole
// numbers (a record built here always has them); nullopt otherwise.
struct StoredPlace {
    qint64 time = 0;
    qint64 xianlu = 0;
    qint64 jishu = 0;
};
std::optional<StoredPlace> storedPlaceOf(const WatchRecord &record);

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
// 8 keys for an API record (a `detaillist` text of at most one character),
// else 13 (also when `detaillist` is absent): a history row, a favourite, the
// continue card, the recent list. Values are copied unchanged from the stored
// row (an absent one is null).
nlohmann::ordered_json kanArgsFromRecord(const WatchRecord &record);

} // namespace yj
