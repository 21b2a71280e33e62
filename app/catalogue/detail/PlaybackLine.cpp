/*
 * Converts episodes and playback lines to ordered JSON and to Qt variants, and gives the label
 * shown for a line. Both forms use the same keys and nest alike, each level calling the overload
 * for the one below, so a key changed in one form has to be changed in the other.
 */
#include "catalogue/detail/PlaybackLine.h"

namespace yj {

nlohmann::ordered_json toJson(const EpisodeLink &episode)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["name"] = episode.name.toStdString();
    j["url"] = episode.url.toStdString();
    return j;
}

nlohmann::ordered_json toJson(const PlaybackLine &line)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // A null name becomes an empty JSON text, so the difference that lineChipLabel depends on
    // survives in the variant form but not in this one.
    j["xlname"] = line.xlname.toStdString();
    nlohmann::ordered_json episodes = nlohmann::ordered_json::array();
    for (const EpisodeLink &e : line.playurl)
        episodes.push_back(toJson(e));
    j["playurl"] = std::move(episodes);
    return j;
}

nlohmann::ordered_json toJson(const PlaybackLines &lines)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const PlaybackLine &l : lines)
        j.push_back(toJson(l));
    return j;
}

QVariantMap toVariant(const EpisodeLink &episode)
{
    return {{QStringLiteral("name"), episode.name}, {QStringLiteral("url"), episode.url}};
}

QVariantMap toVariant(const PlaybackLine &line)
{
    return {{QStringLiteral("xlname"), line.xlname},
            {QStringLiteral("playurl"), toVariantList(line.playurl)}};
}

QVariantList toVariantList(const QList<EpisodeLink> &episodes)
{
    QVariantList out;
    out.reserve(episodes.size());
    for (const EpisodeLink &e : episodes)
        out.push_back(toVariant(e));
    return out;
}

QVariantList toVariantList(const PlaybackLines &lines)
{
    QVariantList out;
    out.reserve(lines.size());
    for (const PlaybackLine &l : lines)
        out.push_back(toVariant(l));
    return out;
}

QString lineChipLabel(const PlaybackLine &line, int index)
{
    // A name the source did not give is null; one it gave empty stays empty.
    if (!line.xlname.isNull())
        return line.xlname;
    // The index counts from 0 and the label from 1: index 0 shows "线路 1".
    return QStringLiteral("线路 ") + QString::number(index + 1);
}

} // namespace yj
