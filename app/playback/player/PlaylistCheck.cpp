/*
 * Follows an HLS address down its chain of master playlists and returns a refusal text when a
 * transfer stalls, a playlist leads back to one already passed, or the nesting goes too deep.
 * run() takes an entry from its queue, readPlaylist() fetches it, variantsOf() parses it, and the
 * first variant becomes the next entry until a playlist without variants ends the walk. An empty
 * result means no objection, which includes a failed read, a cancelled check and a spent deadline.
 */
#include "playback/player/PlaylistCheck.h"

#include "frame/net/HttpClient.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcVideo)

namespace yj {

namespace {

// Playlists are small; a bigger body is not read further.
constexpr qint64 kPlaylistCap = 4 * 1024 * 1024;

QUrl withoutFragment(QUrl url)
{
    url.setFragment(QString());
    return url.adjusted(QUrl::NormalizePathSegments);
}

struct Read {
    QByteArray body;
    bool stalled = false;
    bool ok = false;
};

// One playlist, with the stall rule: every window must bring at least its
// share of bytes while the transfer runs.
QCoro::Task<Read> readPlaylist(QUrl url, QList<VideoHeader> headers, PlaylistCheckOptions options, int totalMs,
                               std::shared_ptr<HttpCancelToken> cancel)
{
    HttpRequest request = HttpRequest::get(url.toString(QUrl::FullyEncoded), std::max(1, options.timeoutSeconds));
    request.totalTimeoutMs = std::max(0, totalMs);
    for (const auto &h : headers)
        request.withHeader(h.first.toUtf8(), h.second.toUtf8());
    request.responseType = HttpRequest::ResponseType::Bytes;
    request.maxBodyBytes = kPlaylistCap;
    // A raw pointer is enough here: the coroutine's own shared_ptr parameter keeps the token alive
    // until the read has ended.
    request.cancel = cancel.get();

    // Shared with the callback, so a progress report that arrives late still writes to live
    // memory.
    auto received = std::make_shared<qint64>(0);
    request.onProgress = [received](qint64 bytes, qint64) { *received = bytes; };
    // With the defaults, 1024 * 30000 / 1000 = 30720 bytes per window.
    const qint64 windowBytes = options.minBytesPerSecond * std::max(1, options.stallWindowMs) / 1000;
    auto stalled = std::make_shared<bool>(false);
    QTimer watch;
    watch.setInterval(std::max(1, options.stallWindowMs));
    qint64 atWindowStart = 0;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&, received, stalled] {
        // Progress is a running total, so each window is measured from the count at its start:
        // after 40000 bytes in the first window, the second must reach 70720 by default.
        if (*received - atWindowStart < windowBytes) {
            *stalled = true;
            watch.stop();
            // From the event loop: the end of the read finishes this
            // coroutine, and with it this timer.
            QMetaObject::invokeMethod(cancel.get(), &HttpCancelToken::cancel, Qt::QueuedConnection);
            return;
        }
        atWindowStart = *received;
    });
    watch.start();
    const HttpResult result = co_await HttpClient::send(std::move(request));
    watch.stop();

    Read read;
    read.stalled = *stalled;
    read.ok = result.ok();
    if (result.ok())
        read.body = result.reply->raw;
    co_return read;
}

} // namespace

bool PlaylistCheck::isPlaylistAddress(const QString &url)
{
    // Only the path counts: "list.m3u8?k=1" matches, "play?file=list.m3u8" does not.
    const QUrl parsed(url, QUrl::TolerantMode);
    return parsed.path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

QList<QUrl> PlaylistCheck::variantsOf(const QByteArray &text, const QUrl &base)
{
    QList<QUrl> variants;
    const QList<QByteArray> lines = text.split('\n');
    bool first = true;
    bool variantNext = false;
    for (QByteArray line : lines) {
        line = line.trimmed();
        // A byte order mark may precede the header tag. Anything else in the first line, even a
        // blank, means the text is no playlist and yields no variants.
        if (first) {
            if (line.startsWith("\xEF\xBB\xBF"))
                line = line.mid(3);
            if (!line.startsWith("#EXTM3U"))
                return {};
            first = false;
            continue;
        }
        if (line.isEmpty())
            continue;
        if (line.startsWith('#')) {
            if (line.startsWith("#EXT-X-STREAM-INF"))
                variantNext = true;
            continue;
        }
        // The flag survives blank lines and other tags, so the address is the next plain line. It
        // is cleared even when that address is invalid, or a later unrelated line would be taken
        // for the variant. Segment lines of a media playlist never have it set.
        if (variantNext) {
            const QUrl ref(QString::fromUtf8(line), QUrl::TolerantMode);
            if (ref.isValid())
                variants.append(base.resolved(ref));
            variantNext = false;
        }
    }
    return variants;
}

QCoro::Task<QString> PlaylistCheck::run(QString url, QList<VideoHeader> headers, PlaylistCheckOptions options,
                                        std::shared_ptr<HttpCancelToken> cancel)
{
    struct Pending {
        QUrl url;
        QList<QUrl> path; // the masters that led here, outermost first
    };
    QList<Pending> queue{{withoutFragment(QUrl(url, QUrl::TolerantMode)), {}}};
    int fetches = 0;
    QElapsedTimer clock;
    clock.start();
    // At most one entry is queued at a time. With the defaults the depth limit strikes first, at
    // the fifth nested master; with maxFetches no larger than maxDepth the loop would run out
    // first and return no objection.
    while (!queue.isEmpty() && fetches < options.maxFetches) {
        int left = 0;
        if (options.deadlineMs > 0) {
            left = options.deadlineMs - int(clock.elapsed());
            // Zero must not go on to readPlaylist(), where it stands for a check without a
            // deadline.
            if (left <= 0)
                co_return QString(); // out of time: the engine's own time-out ends the load
        }
        const Pending next = queue.takeFirst();
        ++fetches;
        if (cancel->isCancelled())
            co_return QString();
        const Read read = co_await readPlaylist(next.url, headers, options, left, cancel);
        // Tested before ok, because a stall also cancels the read and could pass for an ordinary
        // failure, which is let through.
        if (read.stalled) {
            qCWarning(lcVideo).noquote() << "playlist transfer stalled:" << next.url.toString();
            co_return QString::fromUtf8(StallError);
        }
        if (!read.ok)
            co_return QString(); // the engine tries it itself
        const QList<QUrl> variants = variantsOf(read.body, next.url);
        if (variants.isEmpty())
            continue;
        QList<QUrl> path = next.path;
        // If A lists B and B lists A, reading A gives the path [A] and queues B; reading B gives
        // [A, B], and its variant A is found there after two reads.
        path.append(next.url);
        if (path.size() > options.maxDepth) {
            qCWarning(lcVideo).noquote() << "playlists nested too deep:" << url;
            co_return QString::fromUtf8(LoopError);
        }
        for (const QUrl &v : variants) {
            if (path.contains(withoutFragment(v))) {
                qCWarning(lcVideo).noquote() << "playlist lists itself:" << v.toString();
                co_return QString::fromUtf8(LoopError);
            }
        }
        // Down the first variant only: a chain of masters shows there, and
        // every further read delays the start of a good stream.
        queue.append({withoutFragment(variants.first()), path});
    }
    co_return QString();
}

} // namespace yj
