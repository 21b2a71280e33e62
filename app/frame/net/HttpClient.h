#pragma once

// The one HTTP request core of the application. Every request of every
// feature goes through HttpClient::send; the small helpers (httpGetText,
// getWithHeaders, postWithCookie) are thin wrappers over it.
//
// What it guarantees:
// - Only http and https addresses are fetched. Anything else (file:, qrc:,
//   data:, a relative or empty address) is a failed request of kind Other.
// - Header names and values containing CR, LF or NUL are refused the same way
//   (user agents and cookies come from remote rules).
// - Separate connect, send and receive time-outs. The connect phase lasts
//   until the first bytes of the request reach the connection (so a TLS
//   handshake that never completes is a connect time-out). A request with a
//   body is then in its send phase until the whole body has been handed to
//   the connection: the send time-out counts inactivity, re-armed by every
//   piece of the body taken (a server that stops reading the body makes it
//   expire; without a send time-out the receive time-out watches the send
//   in the same way). From then on the receive time-out counts inactivity: it is
//   re-armed by every piece of the reply. On expiry the request is aborted
//   and classified by the timer that fired.
// - With no `manager` given each request behaves as on a fresh client of its
//   own: no cookies, no cache, its own timers, and it never queues behind
//   other requests (HttpClientPool lends it a manager on which fewer than six
//   requests to its origin run). With a shared manager (e.g. one carrying a disk cache), where
//   Qt queues beyond six connections per host, the connect timer starts only
//   when the request actually starts (socket connecting or request sent).
// - Certificates are always verified; redirects are followed (http and https
//   targets only, never https -> http: a failure of kind RedirectRefused). A
//   redirect back to an address the request already asked, or more than
//   kMaxRedirects of them, is a failure of kind RedirectLoop.
// - Bodies kept in memory are capped (kTextReplyCap by default); a bigger
//   reply is a failure of kind Other. Streaming to a sink has no cap.
// - A JSON-declared reply whose body does not parse is a failure of kind
//   Other.
//
// Everything runs on the calling thread's event loop (the UI loop).

#include "frame/net/HttpTypes.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

class QIODevice;
class QNetworkAccessManager;

namespace yj {

// Lets a caller abort a request it started (a paused download, a closed page).
// A request cancelled this way fails with kind Cancelled.
class HttpCancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

struct HttpRequest {
    enum class ResponseType {
        Auto,  // JSON when the reply declares it, text otherwise
        Text,  // always text
        Bytes, // raw bytes only (no decoding)
    };

    QString url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers; // sent in this order
    QByteArray body;

    int connectTimeoutMs = 0; // 0: no connect time-out
    int sendTimeoutMs = 0;    // 0: no send time-out (requests with a body)
    int receiveTimeoutMs = 0; // 0: no receive time-out
    // The whole exchange, from the send to the last byte, however the bytes
    // trickle in; 0: none. Taken through Clock (a product delay: tests scale it).
    int totalTimeoutMs = 0;

    ResponseType responseType = ResponseType::Auto;
    qint64 maxBodyBytes = -1; // -1: kTextReplyCap; 0: unlimited
    // Turns the body bytes into text; UTF-8 (invalid bytes replaced) when unset.
    std::function<QString(const QByteArray &)> textDecoder;

    // Body bytes go here as they arrive instead of into ReplyData::raw.
    QIODevice *sink = nullptr;
    // Called with (bytes received, total or -1) as the body arrives.
    std::function<void(qint64, qint64)> onProgress;
    // > 0: at most this many body bytes wait unread in the reply; the socket
    // is read no faster than they are taken (long downloads to a sink).
    qint64 readBufferBytes = 0;

    // A shared manager (e.g. with a disk cache); null: a pooled client that
    // behaves as a fresh one.
    QNetworkAccessManager *manager = nullptr;
    // With a cache on the manager: use a cached copy whatever its age.
    bool preferCache = false;
    QPointer<HttpCancelToken> cancel;

    // Every status comes back as a reply (headers and body), 3xx, 4xx and 5xx
    // included; only transport failures are failures.
    bool replyForEveryStatus = false;
    // False: a redirect is not followed; the 3xx reply itself is the answer
    // (a failure of kind BadResponse unless replyForEveryStatus is set).
    bool followRedirects = true;

    // Convenience for the usual request: same seconds for connect and receive.
    static HttpRequest get(const QString &url, int seconds);
    HttpRequest &withHeader(const QByteArray &name, const QByteArray &value);
};

class HttpClient {
public:
    static constexpr qint64 kTextReplyCap = 32 * 1024 * 1024;
    // Redirects one request follows at most.
    static constexpr int kMaxRedirects = 20;
    // Bodies at least this long are decoded to text on a worker thread.
    static constexpr qint64 kOffThreadDecodeBytes = 128 * 1024;

    // Performs the request. Never throws for a network failure.
    static QCoro::Task<HttpResult> send(HttpRequest request);

    // True for the media types that count as JSON: application/json,
    // text/json and any "+json" type; parameters and case are ignored.
    static bool declaresJson(const QByteArray &contentType);
    // http or https with a host.
    static bool isFetchable(const QUrl &url);
    // No CR, LF or NUL.
    static bool isSafeHeaderText(const QByteArray &text);
};

} // namespace yj
