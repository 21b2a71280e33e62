#pragma once

#include "catalogue/detail/PlaybackLine.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace yj {

// The kinds of detail answers. Web sources are told apart by their rules, the
// API kinds by the content of the detail address.
enum class DetailKind { None, AppApi, V1Vod, VideoPlaylist, ProvideVod };

// Picks the API kind of a detail address; the first matching test wins.
DetailKind detailKindFor(const QString &detailUrl);

// One group of episodes, "name$url#name$url..." (or a single "name$url"), into
// episodes. A piece without "$" (an empty piece included) fails the group.
std::optional<QList<EpisodeLink>> splitEpisodeGroup(std::string_view group);

// `vod_play_from` / `vod_play_url` of the video-CMS answers: names and groups
// separated by "$$$". Any fault gives nothing at all; groups beyond the
// number of names are ignored.
std::optional<PlaybackLines> splitPlayGroups(std::string_view from, std::string_view urls);

// Readers of a decoded detail answer, one per API kind. Each gives the lines
// of the answer, or an empty list when the answer does not have the expected
// shape.
PlaybackLines linesFromProvideAnswer(const nlohmann::ordered_json &answer);
PlaybackLines linesFromV1Answer(const nlohmann::ordered_json &answer);
PlaybackLines linesFromAppAnswer(const nlohmann::ordered_json &answer);
PlaybackLines linesFromVideoPlaylistAnswer(const nlohmann::ordered_json &answer);

// Dispatch by kind (None gives no line).
PlaybackLines linesFromAnswer(DetailKind kind, const nlohmann::ordered_json &answer);

// A JSON scalar as the text shown for it: texts as they are, numbers and
// booleans in their JSON spelling, anything else empty.
QString scalarText(const nlohmann::ordered_json &value);

} // namespace yj
