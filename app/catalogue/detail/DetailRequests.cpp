/*
 * Fetches a detail address and turns the answer into playback lines. The four named parsers only
 * fix the kind and pass on to one shared coroutine, which checks the address, sends the request,
 * extracts a JSON object and gives it to the reader of that kind. A failed check at any stage ends
 * in an empty list, so callers cannot tell the causes apart by the result.
 */
#include "catalogue/detail/DetailRequests.h"

#include "frame/net/HttpClient.h"
#include "frame/net/HttpHelpers.h"
#include "frame/net/HttpTypes.h"

#include <QUrl>
#include <QtDebug>

namespace yj {

bool isRequestableDetailAddress(const QString &url)
{
    return !url.isEmpty() && HttpClient::isFetchable(QUrl(url));
}

std::optional<nlohmann::ordered_json> detailAnswerObject(DetailKind kind, const ReplyData &reply)
{
    // The videoPlaylist servers declare JSON; the other kinds send their JSON
    // as text. An answer in the other form gives no line.
    const bool wantsDecoded = kind == DetailKind::VideoPlaylist;
    if (reply.isJson != wantsDecoded)
        return std::nullopt;
    if (reply.isJson)
        return reply.json.is_object() ? std::optional(reply.json) : std::nullopt;
    // The last argument turns off exceptions: broken JSON comes back as a discarded value, which
    // the next test catches.
    auto parsed = nlohmann::ordered_json::parse(reply.text.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

// The texts are taken by value so that they live in the coroutine frame while the request is
// pending, whatever the caller does with its own.
QCoro::Task<PlaybackLines> loadApiDetail(DetailKind kind, QString detailUrl, QString userAgent)
{
    if (kind == DetailKind::None)
        co_return PlaybackLines{};
    if (!isRequestableDetailAddress(detailUrl)) {
        qWarning().noquote() << "详情地址不是 http 或 https，不请求:" << detailUrl;
        co_return PlaybackLines{};
    }
    const auto reply = co_await getWithHeaders(detailUrl, userAgent, DetailRequestSeconds);
    if (!reply)
        co_return PlaybackLines{};
    const auto answer = detailAnswerObject(kind, *reply);
    if (!answer)
        co_return PlaybackLines{};
    // Only the outermost object is certain here; the reader checks everything inside it.
    co_return linesFromAnswer(kind, *answer);
}

QCoro::Task<PlaybackLines> parseAppApiDetail(QString detailUrl, QString userAgent)
{
    // No coroutine of its own: it returns the task of the shared one, which owns the moved texts.
    return loadApiDetail(DetailKind::AppApi, std::move(detailUrl), std::move(userAgent));
}

QCoro::Task<PlaybackLines> parseV1VodDetail(QString detailUrl, QString userAgent)
{
    return loadApiDetail(DetailKind::V1Vod, std::move(detailUrl), std::move(userAgent));
}

QCoro::Task<PlaybackLines> parseVideoPlaylistDetail(QString detailUrl, QString userAgent)
{
    return loadApiDetail(DetailKind::VideoPlaylist, std::move(detailUrl), std::move(userAgent));
}

QCoro::Task<PlaybackLines> parseProvideVodDetail(QString detailUrl, QString userAgent)
{
    return loadApiDetail(DetailKind::ProvideVod, std::move(detailUrl), std::move(userAgent));
}

} // namespace yj
