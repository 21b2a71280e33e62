#include "frame/net/WatchedRequest.h"

#include <QPointer>
#include <memory>

namespace yj {

QCoro::Task<WatchedResult> sendWatched(HttpRequest request, StallRule rule)
{
    // The transfer runs on a token of its own: the caller's token ends it,
    // and so does the watch.
    const QPointer<HttpCancelToken> outer = request.cancel;
    auto token = std::make_shared<HttpCancelToken>();
    if (outer) {
        if (outer->isCancelled())
            token->cancel();
        QObject::connect(outer.data(), &HttpCancelToken::cancelled, token.get(), &HttpCancelToken::cancel);
    }
    auto watch = std::make_shared<TransferStallWatch>(rule);
    QObject::connect(watch.get(), &TransferStallWatch::stalled, token.get(), &HttpCancelToken::cancel);
    request.onProgress = [watch, progress = std::move(request.onProgress)](qint64 received, qint64 total) {
        watch->setReceived(received);
        if (progress)
            progress(received, total);
    };
    request.cancel = token.get();

    watch->start();
    WatchedResult watched;
    watched.result = co_await HttpClient::send(std::move(request));
    watch->stop();
    watched.received = watch->received();
    const bool endedByCaller = outer && outer->isCancelled();
    if (!watched.result.ok() && watch->isStalled() && !endedByCaller) {
        watched.stalled = true;
        HttpFailure failure;
        failure.kind = FailureKind::ReceiveTimeout;
        failure.detail = QStringLiteral("transfer stalled after %1 bytes: under %2 bytes a second over %3 ms")
                             .arg(watched.received)
                             .arg(rule.minBytesPerSecond)
                             .arg(rule.windowMs);
        watched.result.failure = failure;
    }
    co_return watched;
}

} // namespace yj
