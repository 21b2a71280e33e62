#pragma once

// Values that travel between the HTTP request core, the request helpers and
// their callers: what a successful reply delivers and how a failure is told.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

namespace yj {

// The body of a successful reply (status 200 to 299).
//
// With the default response handling a reply whose Content-Type declares JSON
// ("application/json", "text/json" or any "*+json") arrives decoded: isJson is
// true and `json` holds the value (null for an empty body). Any other reply
// arrives as `text`, the body decoded as UTF-8 whatever charset the reply
// names (or by the request's own text decoder). `raw` always holds the body
// bytes unless they were streamed to a sink.
struct ReplyData {
    bool isJson = false;
    nlohmann::ordered_json json;
    QString text;
    int status = 0;
    QByteArray raw;
    QList<QPair<QByteArray, QByteArray>> headers; // response headers, as received
    QUrl finalUrl;                                 // after redirects

    QByteArray header(const QByteArray &name) const;
};

// Request failure kinds of the HTTP client, in this order.
enum class FailureKind {
    ConnectTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,     // a status outside 200 to 299
    Cancelled,
    ConnectionError,
    RedirectLoop,    // redirects that come back to an address already asked, or too many of them
    RedirectRefused, // a redirect to an address that is not fetched (not http(s), or https -> http)
    Other,
};

struct HttpFailure {
    FailureKind kind = FailureKind::Other;
    std::optional<int> status; // the reply's status when a reply came
    QString detail;            // technical detail for the log, never shown to users
    QByteArray body;           // a BadResponse's reply body (within the cap), for the log
};

// The Chinese message for a failure, as users and the error report see it.
QString describeNetworkError(const HttpFailure &failure);

// What one request gave: exactly one of reply and failure is set.
struct HttpResult {
    std::optional<ReplyData> reply;
    std::optional<HttpFailure> failure;

    bool ok() const { return reply.has_value(); }
};

} // namespace yj
