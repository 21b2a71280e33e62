#include "catalogue/search/SearchRequests.h"

#include "frame/net/ErrorReport.h"
#include "frame/net/HttpClient.h"

#include <QUrl>

namespace yj {

namespace {

QCoro::Task<std::optional<SearchReply>> perform(HttpRequest request)
{
    const QString url = request.url;
    const HttpResult result = co_await HttpClient::send(std::move(request));
    if (!result.ok()) {
        co_await reportError(describeNetworkError(result.failure.value_or(HttpFailure{})), url);
        co_return std::nullopt;
    }
    const ReplyData &reply = *result.reply;
    co_return reply.isJson ? SearchReply::fromJson(reply.json) : SearchReply::fromText(reply.text);
}

} // namespace

bool isSearchableAddress(const QString &url)
{
    return HttpClient::isFetchable(QUrl(url));
}

QCoro::Task<std::optional<SearchReply>> searchGet(QString url, QString userAgent, int seconds)
{
    HttpRequest request = HttpRequest::get(url, seconds);
    request.withHeader("User-Agent", userAgent.toUtf8()).withHeader("Cookie", QByteArray());
    co_return co_await perform(std::move(request));
}

QCoro::Task<std::optional<SearchReply>> searchPostJson(QString url, nlohmann::ordered_json body, int seconds)
{
    HttpRequest request = HttpRequest::get(url, seconds);
    request.method = "POST";
    request.body = QByteArray::fromStdString(body.dump());
    request.withHeader("Content-Type", "application/json; charset=utf-8").withHeader("Cookie", QByteArray());
    co_return co_await perform(std::move(request));
}

} // namespace yj
