#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <nlohmann/json.hpp>

namespace yj {

// One episode of a playback line: its label and its address. The address is
// either a media address or a page that a parse interface resolves.
struct EpisodeLink {
    QString name;
    QString url;

    bool operator==(const EpisodeLink &) const = default;
};

// One playback line of a video detail: its name (shown on the line chips and
// used to look up the line's parse interfaces) and its episodes in the order
// of the source's answer. Only web sources can give a line without episodes.
struct PlaybackLine {
    QString xlname;
    QList<EpisodeLink> playurl;

    bool operator==(const PlaybackLine &) const = default;
};

using PlaybackLines = QList<PlaybackLine>;

// {"name", "url"} / {"xlname", "playurl"} in this key order.
nlohmann::ordered_json toJson(const EpisodeLink &episode);
nlohmann::ordered_json toJson(const PlaybackLine &line);
nlohmann::ordered_json toJson(const PlaybackLines &lines);

// QML boundary: maps with the same keys.
QVariantMap toVariant(const EpisodeLink &episode);
QVariantMap toVariant(const PlaybackLine &line);
QVariantList toVariantList(const QList<EpisodeLink> &episodes);
QVariantList toVariantList(const PlaybackLines &lines);

// The label of a line chip: its name, or "线路 " and its position from 1 when
// the source gave no name.
QString lineChipLabel(const PlaybackLine &line, int index);

} // namespace yj
