/*
 * Sends a search request through the shared HTTP helpers, as a GET or as a POST of JSON, and turns
 * the optional result into a SearchReply in its text or its JSON form.
 */
#include "catalogue/search/SearchRequests.h"

#include "frame/net/HttpClient.h"
#include "frame/net/HttpHelpers.h"

#include <QUrl>

namespace yj {

namespace {

std::optional<SearchReply> toSearchReply(const std::optional<ReplyData> &reply)
{
    if (!reply)
        return std::nullopt;
    // One form is filled and the other stays empty, so a reader has to look at declaredJson first.
    return reply->isJson ? SearchReply::fromJson(reply->json) : SearchReply::fromText(reply->text);
}

} // namespace

bool isSearchableAddress(const QString &url)
{
    return HttpClient::isFetchable(QUrl(url));
}

QCoro::Task<std::optional<SearchReply>> searchGet(QString url, QString userAgent, int seconds)
{
    co_return toSearchReply(co_await getWithHeaders(url, userAgent, seconds));
}

QCoro::Task<std::optional<SearchReply>> searchPostJson(QString url, nlohmann::ordered_json body, int seconds)
{
    const QByteArray contentType = "application/json; charset=utf-8";
    co_return toSearchReply(co_await postWithCookie(url, body, seconds, std::nullopt, contentType));
}

} // namespace yj
