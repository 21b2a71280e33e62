#include "frame/net/HttpClient.h"

#include "frame/net/HttpClientPool.h"
#include "platform/threads/WorkerPriority.h"
#include "platform/time/Clock.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace yj {

void HttpCancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}

HttpRequest HttpRequest::get(const QString &url, int seconds)
{
    HttpRequest r;
    r.url = url;
    r.connectTimeoutMs = seconds * 1000;
    r.receiveTimeoutMs = seconds * 1000;
    return r;
}

HttpRequest &HttpRequest::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

bool HttpClient::declaresJson(const QByteArray &contentType)
{
    QByteArray type = contentType;
    const int semi = type.indexOf(';');
    if (semi >= 0)
        type.truncate(semi);
    type = type.trimmed().toLower();
    return type == "application/json" || type == "text/json"
        || (type.endsWith("+json") && type.contains('/'));
}

bool HttpClient::isFetchable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool HttpClient::isSafeHeaderText(const QByteArray &text)
{
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

namespace {

HttpResult failed(FailureKind kind, const QString &detail, std::optional<int> status = {})
{
    HttpResult r;
    r.failure = HttpFailure{kind, status, detail};
    return r;
}

// Live state of one request, shared by the signal handlers.
struct RequestRun {
    enum class Fired { None, Connect, Send, Receive, Total };
    // Queued: not started yet (a shared manager's queue); Connect: until the
    // first bytes reach the connection; Send: the body is being taken;
    // Receive: the request is written, the reply is awaited or arriving.
    enum class Phase { Queued, Connect, Send, Receive };
    Fired fired = Fired::None;
    Phase phase = Phase::Queued;
    bool sawSslErrors = false;
    int redirects = 0;
    QList<QUrl> asked; // the addresses asked so far, redirects included
    bool cancelled = false;
    std::optional<HttpFailure> refused; // decided by us while the reply ran
    qint64 received = 0; // bytes written to the sink
};

FailureKind classifyQtError(QNetworkReply::NetworkError error, bool sawSslErrors)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return FailureKind::Cancelled;
    case QNetworkReply::TooManyRedirectsError:
        return FailureKind::RedirectLoop;
    case QNetworkReply::InsecureRedirectError:
        return FailureKind::RedirectRefused;
    case QNetworkReply::SslHandshakeFailedError:
        return sawSslErrors ? FailureKind::BadCertificate : FailureKind::ConnectionError;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return FailureKind::ConnectionError;
    default:
        return FailureKind::Other;
    }
}

// Errors that only say what the status said (the body came whole).
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int e = int(error);
    return (e >= 201 && e <= 299) || (e >= 401 && e <= 499) || error == QNetworkReply::ProtocolInvalidOperationError;
}

} // namespace

QCoro::Task<HttpResult> HttpClient::send(HttpRequest request)
{
    const QUrl url(request.url);
    if (!isFetchable(url))
        co_return failed(FailureKind::Other, QStringLiteral("refused address (only http and https are fetched)"));
    for (const auto &[name, value] : request.headers) {
        if (name.isEmpty() || !isSafeHeaderText(name) || !isSafeHeaderText(value))
            co_return failed(FailureKind::Other, QStringLiteral("refused header with CR, LF or NUL"));
    }
    if (request.cancel && request.cancel->isCancelled())
        co_return failed(FailureKind::Cancelled, QStringLiteral("cancelled before start"));

    // Without a manager of the caller's the request gets a pooled one on which
    // it runs at once, as on a fresh client (see HttpClientPool).
    const bool freshClient = request.manager == nullptr;
    HttpClientLease lease;
    if (freshClient)
        lease = HttpClientPool::instance().acquire(url);
    QNetworkAccessManager *manager = freshClient ? lease.manager() : request.manager;

    QNetworkRequest nr(url);
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.followRedirects
                        ? QNetworkRequest::UserVerifiedRedirectPolicy
                        : QNetworkRequest::ManualRedirectPolicy);
    nr.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    nr.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (request.preferCache)
        nr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    for (const auto &[name, value] : request.headers)
        nr.setRawHeader(name, value);

    const QByteArray method = request.method.toUpper();
    QNetworkReply *reply = nullptr;
    if (method == "GET" && request.body.isEmpty())
        reply = manager->get(nr);
    else if (method == "HEAD")
        reply = manager->head(nr);
    else
        reply = manager->sendCustomRequest(nr, method, request.body);

    if (request.readBufferBytes > 0)
        reply->setReadBufferSize(request.readBufferBytes);
    const qint64 cap = request.maxBodyBytes < 0 ? kTextReplyCap : request.maxBodyBytes;
    auto run = std::make_shared<RequestRun>();
    run->asked.append(url);
    auto *connectTimer = new QTimer(reply);
    auto *sendTimer = new QTimer(reply);
    auto *receiveTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    sendTimer->setSingleShot(true);
    receiveTimer->setSingleShot(true);
    if (request.connectTimeoutMs > 0)
        connectTimer->setInterval(request.connectTimeoutMs);
    if (request.sendTimeoutMs > 0)
        sendTimer->setInterval(request.sendTimeoutMs);
    if (request.receiveTimeoutMs > 0)
        receiveTimer->setInterval(request.receiveTimeoutMs);

    using Phase = RequestRun::Phase;
    const int connectMs = request.connectTimeoutMs;
    const int sendMs = request.sendTimeoutMs;
    const int receiveMs = request.receiveTimeoutMs;
    const bool hasBody = !request.body.isEmpty() && method != "HEAD";
    auto armConnect = [run, connectTimer, connectMs] {
        if (run->phase != Phase::Queued)
            return;
        run->phase = Phase::Connect;
        if (connectMs > 0)
            connectTimer->start();
    };
    auto enterReceivePhase = [run, connectTimer, sendTimer, receiveTimer, receiveMs] {
        if (run->phase == Phase::Receive)
            return;
        run->phase = Phase::Receive;
        connectTimer->stop();
        sendTimer->stop();
        if (receiveMs > 0)
            receiveTimer->start();
    };
    // A piece of the body was taken by the connection: the connect phase is
    // over; the send time-out starts again. Without a send time-out the
    // receive time-out watches the send, so that a stalled body still ends.
    auto bodyProgress = [run, connectTimer, sendTimer, receiveTimer, sendMs, receiveMs] {
        if (run->phase == Phase::Receive)
            return;
        run->phase = Phase::Send;
        connectTimer->stop();
        if (sendMs > 0)
            sendTimer->start();
        else if (receiveMs > 0)
            receiveTimer->start();
    };
    auto rearmReceive = [run, receiveTimer, receiveMs] {
        if (run->phase == Phase::Receive && receiveMs > 0)
            receiveTimer->start();
    };
    auto refuse = [run, reply](const QString &detail, FailureKind kind = FailureKind::Other) {
        if (!run->refused)
            run->refused = HttpFailure{kind, std::nullopt, detail};
        reply->abort();
    };

    QObject::connect(connectTimer, &QTimer::timeout, reply, [run, reply] {
        run->fired = RequestRun::Fired::Connect;
        reply->abort();
    });
    QObject::connect(sendTimer, &QTimer::timeout, reply, [run, reply] {
        run->fired = RequestRun::Fired::Send;
        reply->abort();
    });
    QObject::connect(receiveTimer, &QTimer::timeout, reply, [run, reply] {
        run->fired = RequestRun::Fired::Receive;
        reply->abort();
    });
    QTimer *totalTimer = nullptr;
    if (request.totalTimeoutMs > 0) {
        totalTimer = Clock::makeTimer(request.totalTimeoutMs, reply, true);
        QObject::connect(totalTimer, &QTimer::timeout, reply, [run, reply] {
            run->fired = RequestRun::Fired::Total;
            reply->abort();
        });
        totalTimer->start();
    }

    if (freshClient)
        armConnect(); // a fresh client never queues: the connect starts now
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, armConnect);
    // Qt tells "request sent" once the head is written, before the body has
    // gone; the body's own progress ends its send phase.
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [hasBody, bodyProgress, enterReceivePhase] {
        if (hasBody)
            bodyProgress();
        else
            enterReceivePhase();
    });
    if (hasBody) {
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [bodyProgress, enterReceivePhase](qint64 sent, qint64 total) {
            if (sent <= 0)
                return; // (0, 0) comes when the reply ends
            if (total > 0 && sent >= total)
                enterReceivePhase();
            else
                bodyProgress();
        });
    }
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [run] { run->sawSslErrors = true; });

    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [run, reply, url, connectTimer, sendTimer, receiveTimer, armConnect, freshClient, refuse](const QUrl &target) {
        const bool downgrade = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
        if (!isFetchable(target) || downgrade) {
            refuse(QStringLiteral("refused redirect to %1").arg(target.toString(QUrl::RemoveUserInfo)),
                   FailureKind::RedirectRefused);
            return;
        }
        ++run->redirects;
        if (run->asked.contains(target) || run->redirects > kMaxRedirects) {
            refuse(QStringLiteral("redirect loop: %1 redirects, the last to %2")
                       .arg(run->redirects)
                       .arg(target.toString(QUrl::RemoveUserInfo)),
                   FailureKind::RedirectLoop);
            return;
        }
        run->asked.append(target);
        // The follow-up request connects anew.
        run->phase = Phase::Queued;
        receiveTimer->stop();
        sendTimer->stop();
        connectTimer->stop();
        if (freshClient)
            armConnect();
        emit reply->redirectAllowed();
    });

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, rearmReceive, refuse] {
        rearmReceive();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (cap > 0 && length.isValid() && length.toLongLong() > cap)
            refuse(QStringLiteral("reply larger than %1 bytes").arg(cap));
    });

    QIODevice *sink = request.sink;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [run, reply, cap, sink, rearmReceive, refuse] {
        rearmReceive();
        if (!sink) {
            // A body kept in memory stays in the reply's buffer until the end
            // and is taken in one piece there: no copy per chunk on this thread.
            if (cap > 0 && reply->bytesAvailable() > cap)
                refuse(QStringLiteral("reply larger than %1 bytes").arg(cap));
            return;
        }
        const QByteArray chunk = reply->readAll();
        run->received += chunk.size();
        if (sink->write(chunk) != chunk.size())
            refuse(QStringLiteral("could not write the body"));
    });

    if (request.onProgress) {
        auto progress = request.onProgress;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [progress](qint64 received, qint64 total) { progress(received, total); });
    }
    if (request.cancel) {
        QObject::connect(request.cancel.data(), &HttpCancelToken::cancelled, reply, [run, reply] {
            run->cancelled = true;
            reply->abort();
        });
    }

    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);

    connectTimer->stop();
    sendTimer->stop();
    receiveTimer->stop();
    if (totalTimer)
        totalTimer->stop();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::optional<int> status = statusAttr.isValid() ? std::optional<int>(statusAttr.toInt()) : std::nullopt;
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();

    HttpResult result;
    if (run->fired == RequestRun::Fired::Connect) {
        result = failed(FailureKind::ConnectTimeout, QStringLiteral("connect time-out"));
    } else if (run->fired == RequestRun::Fired::Send) {
        result = failed(FailureKind::SendTimeout, QStringLiteral("send time-out"));
    } else if (run->fired == RequestRun::Fired::Receive) {
        result = failed(FailureKind::ReceiveTimeout, QStringLiteral("receive time-out"), status);
    } else if (run->fired == RequestRun::Fired::Total) {
        const QString detail = QStringLiteral("time-out after %1 ms in total").arg(request.totalTimeoutMs);
        // No status: a reply cut off at the deadline is no answer.
        const FailureKind kind = run->phase == Phase::Receive ? FailureKind::ReceiveTimeout
                               : run->phase == Phase::Send  ? FailureKind::SendTimeout
                                                            : FailureKind::ConnectTimeout;
        result = failed(kind, detail);
    } else if (run->refused) {
        result.failure = *run->refused;
    } else if (run->cancelled) {
        result = failed(FailureKind::Cancelled, QStringLiteral("cancelled"));
    } else if (run->redirects > 0 && (!status || *status < 200)) {
        // Qt gives up on a long run of redirects by ending the reply without
        // an answer (status 100, no error): the redirects are the failure.
        result = failed(FailureKind::RedirectLoop, QStringLiteral("no answer after %1 redirects").arg(run->redirects));
    } else if (status && (*status < 200 || *status > 299) && !request.replyForEveryStatus) {
        result = failed(FailureKind::BadResponse, errorText, status);
        if (!sink) {
            const QByteArray body = reply->readAll();
            result.failure->body = cap > 0 ? body.left(cap) : body;
        }
    } else if (error != QNetworkReply::NoError && !(request.replyForEveryStatus && status && isStatusError(error))) {
        result = failed(classifyQtError(error, run->sawSslErrors), errorText, status);
    } else if (!status) {
        result = failed(FailureKind::Other, QStringLiteral("reply without an HTTP status"));
    } else {
        ReplyData data;
        data.status = *status;
        data.raw = reply->readAll();
        data.finalUrl = reply->url();
        for (const auto &pair : reply->rawHeaderPairs())
            data.headers.append({pair.first, pair.second});
        bool ok = true;
        if (cap > 0 && !sink && data.raw.size() > cap) {
            ok = false;
            result = failed(FailureKind::Other, QStringLiteral("reply larger than %1 bytes").arg(cap));
        } else if (request.responseType == HttpRequest::ResponseType::Auto
                   && declaresJson(reply->rawHeader("Content-Type"))) {
            data.isJson = true;
            if (!data.raw.trimmed().isEmpty()) {
                data.json = nlohmann::ordered_json::parse(data.raw.cbegin(), data.raw.cend(), nullptr, false);
                if (data.json.is_discarded()) {
                    ok = false;
                    result = failed(FailureKind::Other, QStringLiteral("JSON-declared reply does not parse"), status);
                }
            }
        } else if (request.responseType != HttpRequest::ResponseType::Bytes) {
            if (request.textDecoder) {
                data.text = request.textDecoder(data.raw);
            } else if (data.raw.size() >= kOffThreadDecodeBytes) {
                // Large pages are decoded on a worker: a few of them arriving
                // together would otherwise hold up the UI loop.
                QFuture<QString> decoded = runOnWorker(backgroundPool(), [raw = data.raw] { return QString::fromUtf8(raw); });
                data.text = co_await decoded;
            } else {
                data.text = QString::fromUtf8(data.raw);
            }
        }
        if (ok)
            result.reply = std::move(data);
    }

    reply->deleteLater();
    co_return result; // the lease gives the manager back
}

} // namespace yj
