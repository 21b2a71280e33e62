/*
 * Builds the usual kinds of request and sends them through sendReportingFailure, which turns an
 * HttpResult into either the reply data or a reported failure and nullopt. The GET and POST
 * helpers are plain functions that prepare a request and return that coroutine's task.
 * decodeResponseJson works apart from them on text already received, and probeConnectivity reduces
 * a series of GETs to a status number.
 */
#include "frame/net/HttpHelpers.h"

#include "frame/core/FrameSettings.h"
#include "frame/net/ErrorReport.h"
#include "frame/net/HttpClient.h"

#include <QStringDecoder>

namespace yj {

QCoro::Task<std::optional<ReplyData>> sendReportingFailure(HttpRequest request)
{
    // Copied before the request is moved away, as the failure report still needs the address.
    const QString url = request.url;
    HttpResult result = co_await HttpClient::send(std::move(request));
    if (result.ok())
        co_return std::move(result.reply);
    co_await reportError(describeNetworkError(*result.failure), url);
    co_return std::nullopt;
}

QCoro::Task<std::optional<ReplyData>> httpGetText(const QString &url, int seconds)
{
    // The request is passed by value and lives in the coroutine's frame, so the caller's url need
    // not outlive this call.
    return sendReportingFailure(HttpRequest::get(url, seconds));
}

QCoro::Task<std::optional<ReplyData>> getWithHeaders(const QString &url, const QString &userAgent, int seconds,
                                                     const std::optional<QString> &cookie)
{
    HttpRequest request = HttpRequest::get(url, seconds);
    request.withHeader("User-Agent", userAgent.toUtf8()).withHeader("Cookie", cookie.value_or(QString()).toUtf8());
    return sendReportingFailure(std::move(request));
}

QCoro::Task<std::optional<ReplyData>> postWithCookie(const QString &url, const nlohmann::ordered_json &body,
                                                     int seconds, const std::optional<QString> &cookie,
                                                     const QByteArray &jsonContentType)
{
    HttpRequest request = HttpRequest::get(url, seconds);
    request.method = "POST";
    request.withHeader("Cookie", cookie.value_or(QString()).toUtf8());
    // A string goes out as its bare characters, without JSON quotes or escapes. A null body adds
    // neither a body nor a Content-Type.
    if (body.is_string()) {
        request.withHeader("Content-Type", "text/plain; charset=utf-8");
        request.body = QByteArray::fromStdString(body.get<std::string>());
    } else if (!body.is_null()) {
        request.withHeader("Content-Type", jsonContentType);
        // Compact output. The replace handler puts U+FFFD in place of invalid UTF-8 inside
        // strings, where the default handler would throw.
        request.body = QByteArray::fromStdString(
            body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
    return sendReportingFailure(std::move(request));
}

std::optional<nlohmann::ordered_json> decodeResponseJson(const std::optional<QString> &text, bool asText,
                                                         QString *error)
{
    // Cleared up front so that nullopt with an empty error means there was no text, and nullopt
    // with a message means the text was bad.
    if (error)
        error->clear();
    if (!text || text->isEmpty())
        return std::nullopt;
    // Round trip through UTF-8 with a strict decoder: a valid text comes out
    // unchanged.
    const QByteArray utf8 = text->toUtf8();
    QStringDecoder strict(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString roundTrip = strict.decode(utf8);
    if (strict.hasError()) {
        if (error)
            *error = QStringLiteral("invalid UTF-8");
        return std::nullopt;
    }
    // Nothing is parsed here: the text {"a":1} becomes a JSON string of seven characters, not an
    // object.
    if (asText)
        return nlohmann::ordered_json(roundTrip.toStdString());
    try {
        // The text null parses to a JSON null inside a filled optional, which callers can tell
        // from nullopt.
        return nlohmann::ordered_json::parse(utf8.cbegin(), utf8.cend());
    } catch (const nlohmann::ordered_json::exception &e) {
        // A syntax error, and also a number beyond the double range
        // ("1e400": out_of_range.406), which is no parse_error.
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

QCoro::Task<int> probeConnectivity()
{
    const QStringList portals = FrameSettings::instance().probePortals();
    for (const QString &portal : portals) {
        // Portals are asked one after another, and the first success ends the loop. A failed one
        // is reported before the next is tried, and an empty list gives 500.
        if (co_await httpGetText(portal, 5))
            co_return 200;
    }
    co_return 500;
}

} // namespace yj
