/*
 * Recognizes the kind of a detail address and reads the answer of each kind into named lines of
 * episodes. Two kinds carry packed texts, cut first at "$$$" into lines, then at "#" into
 * episodes, then at "$" into name and address. The other two carry JSON arrays, one of which still
 * packs its episodes as text. The readers are strict: a malformed part generally empties the whole
 * result instead of giving a partial list. JSON is passed around as pointers into the caller's
 * answer, which must outlive the call.
 */
#include "catalogue/detail/DetailSplitter.h"

#include <string>
#include <vector>

namespace yj {

using nlohmann::ordered_json;

namespace {

// Splits at every occurrence of the separator, keeping empty pieces.
std::vector<std::string_view> splitKeepEmpty(std::string_view text, std::string_view sep)
{
    // The pieces are views into the given text and must not outlive it. The separator must not be
    // empty, or the search would never advance. An empty text gives one empty piece, not none.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
}

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// "name$url[$ignored...]" into one episode.
std::optional<EpisodeLink> splitEpisode(std::string_view piece)
{
    // "01$u1$x" gives the name "01" and the address "u1"; the second "$" and what follows are
    // dropped. Either part may be empty: "$u1" is an episode without a name.
    const size_t first = piece.find('$');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = piece.substr(0, first);
    std::string_view rest = piece.substr(first + 1);
    const size_t second = rest.find('$');
    if (second != std::string_view::npos)
        rest = rest.substr(0, second);
    return EpisodeLink{fromUtf8(name), fromUtf8(rest)};
}

// Null stands for both "not an object" and "no such key", so callers can look up a member without
// testing the type first.
const ordered_json *memberPointer(const ordered_json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

PlaybackLines linesFromFromAndUrl(const ordered_json &holder)
{
    const ordered_json *from = memberPointer(holder, "vod_play_from");
    const ordered_json *url = memberPointer(holder, "vod_play_url");
    if (!from || !url || !from->is_string() || !url->is_string())
        return {};
    const auto &f = from->get_ref<const std::string &>();
    const auto &u = url->get_ref<const std::string &>();
    // A split that fails becomes the same empty list as a missing member.
    return splitPlayGroups(f, u).value_or(PlaybackLines{});
}

} // namespace

DetailKind detailKindFor(const QString &url)
{
    // The order matters. An address with "api.php/v1.vod" also contains "php/v", and only the
    // exclusion of "api.php" lets it reach the V1Vod test below. One with "index.php/v2" is
    // AppApi.
    if (url.contains(QLatin1String("xgapp.php")) || url.contains(QLatin1String("api.php/app/"))
        || (url.contains(QLatin1String("php/v")) && !url.contains(QLatin1String("api.php"))))
        return DetailKind::AppApi;
    if (url.contains(QLatin1String("v1.vod")))
        return DetailKind::V1Vod;
    if (url.contains(QLatin1String("/api.php/provide/videoPlaylist")))
        return DetailKind::VideoPlaylist;
    if (url.contains(QLatin1String("provide/vod")))
        return DetailKind::ProvideVod;
    return DetailKind::None;
}

std::optional<QList<EpisodeLink>> splitEpisodeGroup(std::string_view group)
{
    QList<EpisodeLink> episodes;
    if (group.find('#') == std::string_view::npos) {
        auto e = splitEpisode(group);
        if (!e)
            return std::nullopt;
        episodes.push_back(std::move(*e));
        return episodes;
    }
    // Empty pieces are kept on purpose, so "01$u1#" yields a second, empty piece and the group
    // fails in the loop.
    const auto pieces = splitKeepEmpty(group, "#");
    episodes.reserve(qsizetype(pieces.size()));
    for (std::string_view piece : pieces) {
        auto e = splitEpisode(piece);
        if (!e)
            return std::nullopt;
        episodes.push_back(std::move(*e));
    }
    return episodes;
}

std::optional<PlaybackLines> splitPlayGroups(std::string_view from, std::string_view urls)
{
    const auto names = splitKeepEmpty(from, "$$$");
    const auto groups = splitKeepEmpty(urls, "$$$");
    // Each name needs a group at the same index; this test is what keeps groups[i] below within
    // bounds.
    if (groups.size() < names.size())
        return std::nullopt;
    PlaybackLines lines;
    lines.reserve(qsizetype(names.size()));
    // With the names "a$$$b" and the groups "1$u$$$2$v", line a gets episode 1 and line b episode
    // 2.
    for (size_t i = 0; i < names.size(); ++i) {
        auto episodes = splitEpisodeGroup(groups[i]);
        if (!episodes)
            return std::nullopt;
        lines.push_back(PlaybackLine{fromUtf8(names[i]), std::move(*episodes)});
    }
    return lines;
}

QString scalarText(const ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_number() || value.is_boolean())
        return QString::fromStdString(value.dump());
    // A null text, unlike the empty but non-null one of a JSON "". lineChipLabel relies on the
    // difference to number lines that have no name.
    return {};
}

PlaybackLines linesFromProvideAnswer(const ordered_json &answer)
{
    const ordered_json *list = memberPointer(answer, "list");
    if (!list || !list->is_array() || list->empty())
        return {};
    // Only the first entry of the list is read.
    return linesFromFromAndUrl(list->front());
}

PlaybackLines linesFromV1Answer(const ordered_json &answer)
{
    const ordered_json *data = memberPointer(answer, "data");
    if (!data)
        return {};
    return linesFromFromAndUrl(*data);
}

PlaybackLines linesFromAppAnswer(const ordered_json &answer)
{
    const ordered_json *data = memberPointer(answer, "data");
    if (!data || !data->is_object())
        return {};
    const ordered_json *info = memberPointer(*data, "vod_info");
    // When vod_info is an object, the players are looked for only there; data itself serves only
    // when it is not.
    const ordered_json *players = (info && info->is_object()) ? memberPointer(*info, "vod_url_with_player")
                                                              : memberPointer(*data, "vod_url_with_player");
    if (!players || !players->is_array())
        return {};
    PlaybackLines lines;
    for (const ordered_json &player : *players) {
        const ordered_json *url = memberPointer(player, "url");
        if (!url || !url->is_string())
            return {};
        auto episodes = splitEpisodeGroup(url->get_ref<const std::string &>());
        // One unreadable player discards the lines already collected from the players before it.
        if (!episodes)
            return {};
        const ordered_json *code = memberPointer(player, "code");
        lines.push_back(PlaybackLine{code ? scalarText(*code) : QString(), std::move(*episodes)});
    }
    return lines;
}

// Turns the answer around: it lists episodes, each with one entry per line, while the result lists
// lines, each with its episodes. Entry i of each episode goes to line i.
PlaybackLines linesFromVideoPlaylistAnswer(const ordered_json &answer)
{
    const ordered_json *data = memberPointer(answer, "data");
    const ordered_json *episodes = data ? memberPointer(*data, "episodes") : nullptr;
    if (!episodes || !episodes->is_array() || episodes->empty())
        return {};
    // Every element must carry its list of per-line entries.
    std::vector<const ordered_json *> perEpisode;
    perEpisode.reserve(episodes->size());
    for (const ordered_json &episode : *episodes) {
        const ordered_json *playurls = memberPointer(episode, "playurls");
        if (!playurls || !playurls->is_array())
            return {};
        perEpisode.push_back(playurls);
    }
    // The first episode sets the number of lines; further entries in later episodes are not read.
    // The list was found not empty above, so front() is valid.
    const size_t lineCount = perEpisode.front()->size();
    PlaybackLines lines;
    for (size_t i = 0; i < lineCount; ++i) {
        PlaybackLine line;
        for (const ordered_json *playurls : perEpisode) {
            // An episode with too few entries is skipped for this line, so the places of later
            // episodes in it move up by one.
            if (i >= playurls->size())
                continue;
            const ordered_json &entry = (*playurls)[i];
            if (!entry.is_object())
                return {};
            const ordered_json *title = memberPointer(entry, "title");
            const ordered_json *url = memberPointer(entry, "playurl");
            line.playurl.push_back(
                EpisodeLink{title ? scalarText(*title) : QString(), url ? scalarText(*url) : QString()});
        }
        const ordered_json *last = perEpisode.back();
        if (i >= last->size())
            continue; // the last episode has no entry for this line: the line is left out
        const ordered_json *from = memberPointer((*last)[i], "playfrom");
        line.xlname = from ? scalarText(*from) : QString();
        lines.push_back(std::move(line));
    }
    return lines;
}

PlaybackLines linesFromAnswer(DetailKind kind, const ordered_json &answer)
{
    switch (kind) {
    case DetailKind::AppApi:
        return linesFromAppAnswer(answer);
    case DetailKind::V1Vod:
        return linesFromV1Answer(answer);
    case DetailKind::VideoPlaylist:
        return linesFromVideoPlaylistAnswer(answer);
    case DetailKind::ProvideVod:
        return linesFromProvideAnswer(answer);
    case DetailKind::None:
        break;
    }
    return {};
}

} // namespace yj
