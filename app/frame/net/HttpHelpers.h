#pragma once

// The shared request helpers of the application. Each takes an address and a
// whole number of seconds used as both the connect and the receive time-out,
// never throws for a network failure, and on any failure (bad status
// included) waits for reportError(describeNetworkError(failure), address) and
// then gives nullopt. A success gives the reply data: decoded JSON when the
// reply declares JSON, UTF-8 text otherwise (see ReplyData).
//
// Every call behaves as on a fresh client: no cookies kept or sent beyond its
// own header, no cache, its own time-outs, never queued behind other requests
// (HttpClient, HttpClientPool).

#include "frame/net/HttpTypes.h"

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace yj {

struct HttpRequest;

// GET with no headers of its own.
QCoro::Task<std::optional<ReplyData>> httpGetText(const QString &url, int seconds);

// GET with "User-Agent" = userAgent and "Cookie" = cookie (an empty text when
// none is given).
QCoro::Task<std::optional<ReplyData>> getWithHeaders(const QString &url, const QString &userAgent, int seconds,
                                                     const std::optional<QString> &cookie = std::nullopt);

// POST with "Cookie" = cookie (an empty text when none is given). An object or
// list body is sent as JSON with the Content-Type `jsonContentType`
// ("application/json" unless the caller names another); a string body as
// UTF-8 text.
QCoro::Task<std::optional<ReplyData>> postWithCookie(const QString &url, const nlohmann::ordered_json &body,
                                                     int seconds, const std::optional<QString> &cookie = std::nullopt,
                                                     const QByteArray &jsonContentType = "application/json");

// Sends any request through the core and reports its failure like the helpers
// above (for later features with their own methods, headers or bodies).
QCoro::Task<std::optional<ReplyData>> sendReportingFailure(HttpRequest request);

// Decodes a reply text the callers read as JSON.
// - nullopt without error for a missing or empty text;
// - asText true: the text itself as a JSON string;
// - asText false: the text's JSON value. A text that is not valid JSON gives
//   nullopt and the reader's message in *error; the caller decides.
std::optional<nlohmann::ordered_json> decodeResponseJson(const std::optional<QString> &text, bool asText,
                                                         QString *error = nullptr);

// 200 when the first or else the second probe portal (FrameSettings::
// probePortals) answers with 5 s, 500 when neither does. Failed probes are
// reported like any failed request.
QCoro::Task<int> probeConnectivity();

} // namespace yj
