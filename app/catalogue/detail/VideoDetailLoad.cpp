/*
 * Turns the argument map of a watch page into playback lines and into the place where playback
 * starts. fromMap sorts the map into typed fields, and detailRouteFor decides from them between
 * web rules and an API kind. loadDetailLines then awaits the matching loader, and resumePointFor
 * fits a stored history row to the lines that came back. Nothing is shared between calls.
 */
#include "catalogue/detail/VideoDetailLoad.h"

#include "catalogue/detail/DetailRequests.h"
#include "catalogue/web/WebDetailParser.h"

namespace yj {

namespace {

std::optional<QString> textArg(const QVariantMap &map, const char *key, QStringList &invalid)
{
    const QVariant v = map.value(QLatin1String(key));
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    invalid << QLatin1String(key);
    return std::nullopt;
}

} // namespace

DetailArguments DetailArguments::fromMap(const QVariantMap &map)
{
    DetailArguments a;
    a.laiyuan = textArg(map, "laiyuan", a.invalidKeys);
    a.imgurl = textArg(map, "imgurl", a.invalidKeys);
    a.name = textArg(map, "name", a.invalidKeys);
    a.detailurl = textArg(map, "detailurl", a.invalidKeys);
    a.detailua = map.value(QStringLiteral("detailua"));
    static const char *const webKeys[] = {"searchUrl", "detaillist", "detailxl", "detailjs", "detailjsurl"};
    // Stopping at the first gap leaves webFieldsCopied below 5, which is what makes isWebSource()
    // false. With detailxl missing, for example, two fields are copied and the count stays 2.
    for (const char *key : webKeys) {
        const QVariant v = map.value(QLatin1String(key));
        if (v.typeId() != QMetaType::QString)
            break;
        a.webFields[size_t(a.webFieldsCopied++)] = v.toString();
    }
    return a;
}

DetailRoute detailRouteFor(const DetailArguments &args, DetailKind *apiKind)
{
    if (args.isWebSource())
        return DetailRoute::Web;
    // Reached for non-web arguments only, so on the web route apiKind keeps the caller's value.
    const DetailKind kind = detailKindFor(args.detailurl.value_or(QString()));
    if (apiKind)
        *apiKind = kind;
    return kind == DetailKind::None ? DetailRoute::None : DetailRoute::Api;
}

QCoro::Task<PlaybackLines> loadDetailLines(DetailArguments args)
{
    // This check also guarantees that detailurl holds a value where it is dereferenced below.
    if (!args.hasRequiredTexts() || !args.userAgentIsText())
        co_return PlaybackLines{};
    DetailKind kind = DetailKind::None;
    switch (detailRouteFor(args, &kind)) {
    case DetailRoute::Web: {
        WebDetailRules rules{args.webFields[0], args.webFields[1], args.webFields[2], args.webFields[3],
                             args.webFields[4]};
        co_return co_await parseWebSourceDetail(*args.detailurl, args.userAgent(), std::move(rules));
    }
    case DetailRoute::Api:
        co_return co_await loadApiDetail(kind, *args.detailurl, args.userAgent());
    case DetailRoute::None:
        break;
    }
    co_return PlaybackLines{};
}

ResumePoint resumePointFor(const std::optional<WatchRecord> &stored, const PlaybackLines &lines)
{
    ResumePoint p;
    qint64 line = 0, episode = 0;
    if (stored) {
        const auto place = storedPlaceOf(*stored);
        if (!place) {
            p.unreadable = true;
            return p;
        }
        line = place->xianlu;
        episode = place->jishu;
        p.positionMs = place->time;
    }
    if (lines.isEmpty())
        return p;
    if (line < 0 || line >= lines.size())
        line = 0;
    p.lineIndex = int(line);
    p.episodes = lines.at(p.lineIndex).playurl;
    if (p.episodes.isEmpty())
        return p; // nothing to play on this line; the episode stays as stored
    if (episode < 0 || episode >= p.episodes.size())
        episode = 0;
    p.episodeIndex = int(episode);
    p.playable = true;
    p.episodeName = p.episodes.at(p.episodeIndex).name;
    p.episodeUrl = p.episodes.at(p.episodeIndex).url;
    return p;
}

} // namespace yj
