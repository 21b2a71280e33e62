/*
 * Downloads one task at a time per id, either an HLS playlist with its segments and keys or a
 * single MP4, and handles pausing, resuming and deleting it. startDownload registers a Run, picks
 * the HLS or MP4 path, and that path feeds fetchToFile, which streams into a temporary file and
 * renames it once it is complete. Progress goes through noteProgress and writeNow to the store
 * first and then to the controller's list. The run's cancel token ties it together: pause,
 * deletion and the destructor cancel it, and the coroutines test it after waiting and before they
 * name a file or change the task's status. Slow file work runs on the download thread, while
 * renames and task changes stay with the coroutines.
 */
#include "downloads/engine/DownloadEngine.h"

#include "downloads/controller/DownloadController.h"
#include "downloads/engine/DownloadIo.h"
#include "downloads/engine/DownloadPaths.h"
#include "downloads/engine/MediaCheck.h"
#include "downloads/engine/TransferStallWatch.h"
#include "downloads/tasks/DownloadLog.h"
#include "frame/net/HttpClient.h"
#include "platform/time/Clock.h"
#include "platform/time/WallClock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace yj {

namespace paths = download_paths;

// ---- SpeedSample -----------------------------------------------------------

void SpeedSample::reset(const QDateTime &now)
{
    startTime = now;
    lastTime = now;
    lastCount = 0;
    lastSampleCount = 0;
}

// Gives a value only when at least one whole second has passed since reset and a segment has
// succeeded since the last sample. On nullopt the caller leaves the task's speed as it was, so the
// shown figure does not drop to zero between segments.
std::optional<double> SpeedSample::hlsUpdate(qint64 successes, const QDateTime &now)
{
    const qint64 seconds = startTime.msecsTo(now) / 1000; // whole seconds, truncated
    if (seconds <= 0 || successes <= lastSampleCount)
        return std::nullopt;
    const double speed = static_cast<double>(successes - lastSampleCount) / static_cast<double>(seconds) * 500.0;
    lastSampleCount = successes;
    return speed;
}

// KB per second over the window since the last accepted sample. A call that comes too early, or
// without new bytes, leaves lastCount and lastTime alone, so its bytes count in the next window.
// For example 1048576 new bytes in 500 ms give 1048576 * 1000 / 500 / 1024 = 2048.
std::optional<double> SpeedSample::mp4Update(qint64 received, const QDateTime &now)
{
    const qint64 ms = lastTime.msecsTo(now);
    if (ms < 500 || received <= lastCount)
        return std::nullopt;
    const double speed = static_cast<double>(received - lastCount) * 1000.0 / static_cast<double>(ms) / 1024.0;
    lastCount = received;
    lastTime = now;
    return speed;
}

// ---- runs ------------------------------------------------------------------

struct DownloadEngine::Run {
    // Shared by the coroutines working on the task. The timer and the MP4 progress callback hold
    // only weak pointers to the run.
    TaskPtr task;
    // Cancelling this is the one sign that the run is over; live() reads nothing else.
    std::shared_ptr<HttpCancelToken> token;
    std::shared_ptr<SpeedSample> sample;
    QString downloadsDir;
    quint64 serial = 0;
    // Coalesced writes of the task's progress.
    QElapsedTimer sinceWrite;
    // Status carried by the last write that was begun, empty before the first one. noteProgress
    // compares it with the task to decide whether a write can wait.
    std::optional<DownloadStatus> writtenStatus;
    // Child of the engine, not owned by the run. Null once endRun has released it, which is why
    // users test it first.
    QTimer *deferred = nullptr;
};

namespace {

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole string.
QString lastPathPart(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The Referer is the origin of the address being fetched, so it differs between a playlist and
// segments that live on another host.
QList<QPair<QByteArray, QByteArray>> browserHeaders(const QString &url)
{
    return {{"User-Agent", DownloadEngine::DesktopUserAgent}, {"Referer", hls::originOf(url).toUtf8()}};
}

// Makes the downloads folder when it is missing; false when it cannot be made.
bool ensureFolder(const QString &dir) { return QDir(dir).exists() || QDir().mkpath(dir); }

} // namespace

// A null store is replaced by a new TaskStore, so the other methods use m_store without testing
// it.
DownloadEngine::DownloadEngine(DownloadEngineOptions options, std::shared_ptr<TaskStore> store, QObject *parent)
    : QObject(parent), m_options(options), m_store(store ? std::move(store) : std::make_shared<TaskStore>())
{
}

DownloadEngine::~DownloadEngine()
{
    // Runs still in flight end quietly: they find the engine gone.
    for (const RunPtr &run : std::as_const(m_runs))
        run->token->cancel();
}

// May be null, so callers test the result before using it.
DownloadController *DownloadEngine::controller() const { return static_cast<DownloadController *>(m_controller.data()); }
void DownloadEngine::setController(DownloadController *controller) { m_controller = controller; }

// Stays false once the token is cancelled: a paused run is not revived, a resume makes a new Run
// with a new token.
bool DownloadEngine::live(const RunPtr &run) const { return !run->token->isCancelled(); }

// ---- startDownload ---------------------------------------------------------

QCoro::Task<void> DownloadEngine::startDownload(TaskPtr task, DownloadController *controller)
{
    // Goes null when the engine is destroyed while this coroutine waits. After each co_await below
    // it is tested before any member is touched. The run's timer is a child of the engine, so the
    // early returns need no endRun.
    QPointer<DownloadEngine> self(this);
    m_controller = static_cast<QObject *>(controller);
    const QString id = task->id;
    downloadLog(QStringLiteral("startDownload 被调用, task: ") + id);
    // One run per id. pauseDownloadTask takes the entry out at once, so a resume passes this test
    // even while the paused run is still winding down.
    if (m_runs.contains(id)) {
        downloadLog(QStringLiteral("任务已在下载中: ") + id);
        co_return;
    }
    downloadLog(QStringLiteral("开始下载任务: ") + id);
    downloadLog(QStringLiteral("下载URL: ") + task->url);

    auto run = std::make_shared<Run>();
    run->task = task;
    run->token = std::make_shared<HttpCancelToken>();
    run->sample = std::make_shared<SpeedSample>();
    run->sample->reset(WallClock::now());
    run->downloadsDir = paths::downloadsDir();
    run->serial = ++m_serial;
    run->deferred = new QTimer(this);
    run->deferred->setSingleShot(true);
    run->deferred->setTimerType(Qt::PreciseTimer);
    // The connection lives as long as the timer, so a strong pointer in the lambda would keep the
    // run alive with it.
    std::weak_ptr<Run> weak = run;
    connect(run->deferred, &QTimer::timeout, this, [this, weak] {
        if (RunPtr r = weak.lock())
            writeNow(r);
    });
    m_runs.insert(id, run);

    // The downloading status is stored before any network work, and an error left by an earlier
    // attempt goes with it. A pause can arrive during this write, hence the live test that
    // follows.
    task->status = DownloadStatus::downloading;
    task->errorMsg.reset();
    co_await writeNow(run);
    if (!self)
        co_return;

    // The kind is chosen from the address alone: ".mp4" anywhere in it, in any case, means a
    // single file, so "a.MP4?x=1" goes to runMp4. Everything else is read as a playlist.
    Outcome outcome;
    if (!live(run)) {
        outcome.kind = Outcome::Stopped;
    } else if (!task->url.toLower().contains(QLatin1String(".mp4"))) {
        downloadLog(QStringLiteral("检测到M3U8格式"));
        auto walk = std::make_shared<PlaylistWalk>();
        QList<TsSegment> segments = co_await walkPlaylist(task->url, 0, run->token, walk);
        if (!self)
            co_return;
        // The detailed reason, with the address, goes to the log only. The user sees the shorter
        // text chosen below.
        if (!walk->failure.isEmpty()) {
            downloadLog(walk->failure);
            segments.clear();
        }
        if (!live(run)) {
            outcome.kind = Outcome::Stopped;
        } else if (segments.isEmpty()) {
            // Why there is nothing to fetch: a playlist too large to take,
            // the network (in the client's words, as for an MP4), or the
            // playlist itself.
            QString why = walk->tooLarge;
            if (why.isEmpty())
                why = walk->networkFailure;
            if (why.isEmpty())
                why = QStringLiteral("Exception: M3U8解析失败，未找到任何TS片段");
            outcome = {Outcome::Failed, why};
        } else {
            downloadLog(QStringLiteral("成功解析M3U8，共%1个片段").arg(segments.size()));
            for (int i = 0; i < std::min<qsizetype>(3, segments.size()); ++i)
                downloadLog(QStringLiteral("片段%1 原始时长: %2秒").arg(i + 1).arg(segments[i].duration));
            outcome = co_await runHls(run, std::move(segments));
            if (!self)
                co_return;
        }
    } else {
        downloadLog(QStringLiteral("检测到MP4格式"));
        outcome = co_await runMp4(run);
        if (!self)
            co_return;
    }

    // Only a failure is written here. A finished download was already stored by runHls or runMp4,
    // and a stopped run must leave the row alone because whoever stopped it decides the status.
    if (outcome.kind == Outcome::Failed && live(run)) {
        downloadLog(QStringLiteral("下载失败: %1, 错误: %2").arg(id, outcome.error));
        task->status = DownloadStatus::failed;
        task->errorMsg = outcome.error;
        co_await writeNow(run);
        if (!self)
            co_return;
    }
    endRun(run);
}

void DownloadEngine::endRun(const RunPtr &run)
{
    // The timer goes first so that no deferred write fires for a finished run. The null pointer
    // then makes any later noteProgress return at once.
    run->deferred->stop();
    run->deferred->deleteLater();
    run->deferred = nullptr;
    // A newer run of the same task (a resume after a pause) keeps its entry.
    auto it = m_runs.find(run->task->id);
    if (it != m_runs.end() && it.value() == run)
        m_runs.erase(it);
}

// ---- writes ----------------------------------------------------------------

void DownloadEngine::noteProgress(const RunPtr &run)
{
    // Called for every piece of progress, so it has to be cheap: it either writes now or makes
    // sure that one write is scheduled.
    if (!live(run) || !run->deferred)
        return;
    const bool statusChanged = run->writtenStatus != run->task->status;
    // Before the first write the elapsed time counts as the largest value, so that write is never
    // held back.
    const qint64 since = run->sinceWrite.isValid() ? run->sinceWrite.elapsed() : std::numeric_limits<qint64>::max();
    // A status change does not wait for the interval. Otherwise, with an interval of 1000 ms and a
    // last write 300 ms ago, the timer below is set for the remaining 700 ms.
    if (statusChanged || since >= m_options.progressWriteIntervalMs) {
        // Not awaited: a QCoro task starts at once and runs on by itself, so progress callbacks do
        // not wait for the store.
        writeNow(run);
        return;
    }
    // A running timer is left as it is. Restarting it on every call would let steady progress push
    // the write off again and again. The write reads the task when it fires, so it carries the
    // newest values.
    if (!run->deferred->isActive())
        run->deferred->start(static_cast<int>(m_options.progressWriteIntervalMs - since));
}

// Takes the pointer by value so that the coroutine's frame keeps the run alive when the caller
// does not await it. Does nothing for a cancelled run, whose late values would overwrite the
// status set by a pause.
QCoro::Task<void> DownloadEngine::writeNow(RunPtr run)
{
    if (!live(run))
        co_return;
    // This write covers whatever the deferred one would have stored.
    if (run->deferred)
        run->deferred->stop();
    // Set before the wait, so progress arriving while the store is busy is measured against this
    // write and does not start another straight away.
    run->sinceWrite.start();
    run->writtenStatus = run->task->status;
    QPointer<DownloadEngine> self(this);
    // The run is tested again after the wait: if it was paused meanwhile, the controller's list
    // must not get this run's task back.
    const bool ok = co_await m_store->updateTask(*run->task);
    if (!self || !ok || !live(run))
        co_return;
    if (DownloadController *c = controller())
        c->replaceTaskInList(run->task);
}

// The counterpart of writeNow for a task without a run, used by pause and resume. True means the
// row was stored and the engine still exists; the list is refreshed only then.
QCoro::Task<bool> DownloadEngine::persistTaskProgress(TaskPtr task)
{
    QPointer<DownloadEngine> self(this);
    const bool ok = co_await m_store->updateTask(*task);
    if (!self || !ok)
        co_return false;
    if (DownloadController *c = controller())
        c->replaceTaskInList(task);
    co_return true;
}

// ---- playlists -------------------------------------------------------------

QCoro::Task<std::optional<QString>> DownloadEngine::fetchPlaylistText(QString address,
                                                                      std::shared_ptr<HttpCancelToken> token,
                                                                      std::shared_ptr<QString> failure)
{
    // Describes the last attempt only, as it is cleared after each unsuccessful reply. A reply
    // that carries no network failure but is empty or not a 200 leaves it empty, and startDownload
    // then falls back to its message about finding no segments.
    QString lastFailure;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // The first attempt goes out bare, the second with browser headers, for servers that
        // answer only one of the two.
        const bool withHeaders = attempt == 2;
        downloadLog((withHeaders ? QStringLiteral("第2次尝试（浏览器请求头）: ") : QStringLiteral("第1次尝试（无请求头）: "))
                    + address);
        HttpRequest r;
        r.url = address;
        r.connectTimeoutMs = m_options.connectTimeoutMs;
        r.receiveTimeoutMs = m_options.playlistTimeoutMs;
        r.responseType = HttpRequest::ResponseType::Text;
        if (withHeaders)
            r.headers = browserHeaders(address);
        // A raw pointer: the token parameter held in this coroutine's frame keeps the object alive
        // for the length of the request.
        r.cancel = token.get();
        const HttpResult result = co_await HttpClient::send(r);
        if (result.ok() && result.reply->status == 200 && !result.reply->raw.isEmpty())
            co_return result.reply->text;
        lastFailure.clear();
        if (result.failure) {
            lastFailure = describeNetworkError(*result.failure);
            downloadLog(QStringLiteral("第%1次尝试失败: %2").arg(attempt).arg(lastFailure));
            // A cancel ends the loop without a second attempt and without filling in the reason,
            // since a stopped run shows no error.
            if (result.failure->kind == FailureKind::Cancelled)
                co_return std::nullopt;
        }
    }
    if (failure)
        *failure = lastFailure;
    co_return std::nullopt;
}

QCoro::Task<QList<TsSegment>> DownloadEngine::parseM3u8Playlist(QString address, int depth,
                                                                std::shared_ptr<HttpCancelToken> token)
{
    QPointer<DownloadEngine> self(this);
    // A fresh walk for each call, so visited addresses and the limits do not carry over from an
    // earlier parse. Callers get an empty list for any failure; the reason for a broken limit is
    // only logged.
    auto walk = std::make_shared<PlaylistWalk>();
    QList<TsSegment> segments = co_await walkPlaylist(address, depth, token, walk);
    if (!self)
        co_return {};
    if (!walk->failure.isEmpty()) {
        downloadLog(walk->failure);
        co_return {};
    }
    co_return segments;
}

QCoro::Task<QList<TsSegment>> DownloadEngine::walkPlaylist(QString address, int depth,
                                                           std::shared_ptr<HttpCancelToken> token,
                                                           std::shared_ptr<PlaylistWalk> walk)
{
    downloadLog(QStringLiteral("解析M3U8 depth=%1: %2").arg(depth).arg(address));
    // Ends the recursion for lists nested too deep: they add no segments, but they are not an
    // error and their siblings still count.
    if (depth >= MaxPlaylistDepth)
        co_return {};
    // Recorded before the fetch, so a playlist that names itself is recognised as soon as its
    // items are read.
    walk->visited.insert(address);
    QPointer<DownloadEngine> self(this);
    auto why = std::make_shared<QString>();
    const std::optional<QString> text = co_await fetchPlaylistText(address, token, why);
    if (!self)
        co_return {};
    if (!text || text->isEmpty()) {
        downloadLog(QStringLiteral("获取M3U8内容失败"));
        // Keeps the first reason met in the walk. A nested list that cannot be loaded adds
        // nothing, and startDownload uses the reason only when the whole walk found no segment and
        // broke no limit.
        if (walk->networkFailure.isEmpty())
            walk->networkFailure = *why;
        co_return {};
    }
    QList<TsSegment> segments;
    // Items are handled in playlist order and a nested list's segments are put in where the list
    // was named. The local file names and the playback order both follow from this order.
    for (PlaylistItem &item : hls::scan(*text, address)) {
        if (item.segment) {
            // Counted over the whole walk, not per playlist, because the counter lives in the
            // shared walk object. Exactly MaxPlaylistSegments pass; the next one fails the entire
            // parse.
            if (++walk->segments > MaxPlaylistSegments) {
                // Two texts for two readers: failure goes to the log with the address, tooLarge
                // becomes the task's error message. A non-empty failure also tells the outer
                // levels to stop.
                walk->failure = QStringLiteral("TS片段数量超过上限(%1)，停止解析: ").arg(MaxPlaylistSegments) + address;
                walk->tooLarge = QStringLiteral("Exception: M3U8片段过多，超过%1个，无法下载").arg(MaxPlaylistSegments);
                co_return {};
            }
            segments.append(std::move(*item.segment));
            continue;
        }
        if (token && token->isCancelled())
            co_return {};
        // A playlist met again in the same walk adds nothing new (a list
        // that names itself would otherwise multiply at every level).
        if (walk->visited.contains(item.nestedUrl)) {
            downloadLog(QStringLiteral("跳过已解析的M3U8: ") + item.nestedUrl);
            continue;
        }
        // The depth test comes first so that only lists that will really be fetched are counted.
        // One at the depth limit returns empty without a request and does not use up the
        // allowance.
        if (depth + 1 < MaxPlaylistDepth && ++walk->nested > MaxNestedPlaylists) {
            walk->failure = QStringLiteral("嵌套M3U8数量超过上限(%1)，停止解析: ").arg(MaxNestedPlaylists) + item.nestedUrl;
            walk->tooLarge = QStringLiteral("Exception: 嵌套M3U8过多，超过%1个，无法下载").arg(MaxNestedPlaylists);
            co_return {};
        }
        const QList<TsSegment> nested = co_await walkPlaylist(item.nestedUrl, depth + 1, token, walk);
        // A limit broken at any depth ends every level above it as well, so no shortened list is
        // mistaken for a full one.
        if (!self || !walk->failure.isEmpty())
            co_return {};
        segments.append(nested);
    }
    downloadLog(QStringLiteral("解析到TS片段数量: %1").arg(segments.size()));
    co_return segments;
}

// ---- files -----------------------------------------------------------------

QCoro::Task<DownloadEngine::Transfer> DownloadEngine::fetchToFile(QString url, QString path,
                                                                   QList<QPair<QByteArray, QByteArray>> headers,
                                                                   std::shared_ptr<HttpCancelToken> token,
                                                                   std::function<void(qint64, qint64)> onProgress,
                                                                   Content content)
{
    // Each attempt has a name of its own: a stopped run winding down never
    // removes the file of a newer run.
    const QString temp = path + QStringLiteral(".%1.part").arg(++m_serial);
    // The body goes to the file on the download thread; this loop only
    // hands the pieces over.
    AsyncFileSink file(temp);
    // The stages below keep one rule: the final path is taken only by a body that was received in
    // full, closed, checked if asked for, and not cancelled. Until then the data sits under the
    // temporary name, which the failing branches remove.
    QPointer<DownloadEngine> self(this);
    if (!co_await file.start()) {
        downloadLog(QStringLiteral("文件写入失败: %1 (%2)").arg(temp, file.failure()));
        co_await file.discard();
        co_return Transfer{false, false, QStringLiteral("文件写入失败: ") + path};
    }

    HttpRequest r;
    r.url = url;
    r.headers = std::move(headers);
    r.connectTimeoutMs = m_options.connectTimeoutMs;
    r.receiveTimeoutMs = m_options.receiveTimeoutMs;
    r.responseType = HttpRequest::ResponseType::Bytes;
    r.maxBodyBytes = 0;
    r.sink = &file;
    // Bounded memory and short turns of the UI loop whatever the file's size.
    r.readBufferBytes = 1024 * 1024;
    // The transfer has a token of its own: a pause cancels it through the
    // run's token, a stall through the watch.
    auto transferToken = std::make_shared<HttpCancelToken>();
    // A token cancelled before the connection is made sends no further signal, so the transfer's
    // token has to be cancelled by hand in that case.
    if (token) {
        if (token->isCancelled())
            transferToken->cancel();
        connect(token.get(), &HttpCancelToken::cancelled, transferToken.get(), &HttpCancelToken::cancel);
    }
    const int stallWindowMs = m_options.stallWindowMs;
    // Shared because the progress callback holds it too. The watch learns of arriving bytes only
    // through that callback, so it must be fed before the caller's own function runs.
    auto watch = std::make_shared<TransferStallWatch>(stallWindowMs, m_options.stallMinBytesPerSecond);
    connect(watch.get(), &TransferStallWatch::stalled, transferToken.get(), &HttpCancelToken::cancel);
    r.onProgress = [watch, onProgress = std::move(onProgress)](qint64 received, qint64 total) {
        watch->setReceived(received);
        if (onProgress)
            onProgress(received, total);
    };
    r.cancel = transferToken.get();
    watch->start();
    const HttpResult result = co_await HttpClient::send(r);
    watch->stop();

    Transfer t;
    // A pause and a stall both cancel the same transfer token, so the result alone cannot tell
    // them apart. The run's token is asked first: when both happened, it counts as a pause.
    const bool cancelled = token && token->isCancelled();
    const bool stalled = watch->isStalled() && !cancelled;
    // A body that arrived in full is still dropped when the run was paused in the meantime.
    if (!result.ok() || cancelled) {
        co_await file.discard();
        const QString why = file.failure();
        if (!why.isEmpty() && !cancelled) {
            // The disk refused the body (full, too large): a write error.
            downloadLog(QStringLiteral("文件写入失败: %1 (%2)").arg(temp, why));
            t.error = QStringLiteral("文件写入失败: ") + path;
        } else if (stalled) {
            // A trickle fails like a peer that went silent.
            downloadLog(QStringLiteral("传输过慢，视为停滞: %1 (%2秒内仅收到 %3 字节)")
                            .arg(url)
                            .arg(stallWindowMs / 1000.0)
                            .arg(watch->received()));
            // Reported as a receive timeout with cancelled left false, so downloadSegment treats a
            // stall as an ordinary failure and tries again instead of giving up.
            t.error = describeNetworkError(HttpFailure{FailureKind::ReceiveTimeout, std::nullopt, {}, {}});
        } else {
            // The order matters: after a pause the result may be a success with no failure to look
            // at, and the left side then settles the question.
            t.cancelled = cancelled || result.failure->kind == FailureKind::Cancelled;
            if (result.failure)
                t.error = describeNetworkError(*result.failure);
        }
        co_return t;
    }
    const bool written = co_await file.finish();
    // A pause while the file was being closed: the run ends, nothing is named.
    if (!self || !written || (token && token->isCancelled())) {
        // The reason is read before the removal so that the log line below shows why closing
        // failed.
        const QString why = file.failure();
        auto removal = download_io::run([temp] { QFile::remove(temp); });
        co_await removal;
        t.cancelled = token && token->isCancelled();
        if (!written) {
            downloadLog(QStringLiteral("文件写入失败: %1 (%2)").arg(temp, why));
            t.error = QStringLiteral("文件写入失败: ") + path;
        }
        co_return t;
    }
    // What arrived must be what was asked for before it takes the name.
    if (content != Content::Any) {
        // The check reads the file, so it runs on the download thread, and on the temporary name:
        // a server's error page sent in place of the video never reaches the final path.
        auto checking = download_io::run([temp, content] {
            return content == Content::Mp4 ? media_check::checkMp4File(temp) : media_check::checkTsFile(temp);
        });
        const QString wrong = co_await checking;
        if (!wrong.isEmpty()) {
            auto removal = download_io::run([temp] { QFile::remove(temp); });
            co_await removal;
            downloadLog(QStringLiteral("下载内容无效: %1 (%2)").arg(url, wrong));
            t.cancelled = token && token->isCancelled();
            t.error = content == Content::Mp4 ? QStringLiteral("Exception: 下载内容") + wrong : wrong;
            co_return t;
        }
        // The check takes time, so a pause or the end of the engine may have come during it.
        if (!self || (token && token->isCancelled())) {
            auto removal = download_io::run([temp] { QFile::remove(temp); });
            co_await removal;
            t.cancelled = true;
            co_return t;
        }
    }
    // There is no co_await between the last token test and this rename, so a pause handled on this
    // thread cannot slip in between and find the file named afterwards.
    if (!download_io::renameOver(temp, path)) {
        auto removal = download_io::run([temp] { QFile::remove(temp); });
        co_await removal;
        t.error = QStringLiteral("文件写入失败: ") + path;
        co_return t;
    }
    t.ok = true;
    co_return t;
}

QCoro::Task<bool> DownloadEngine::downloadSegment(QString address, QString path, std::shared_ptr<HttpCancelToken> token,
                                                  bool dropHeaders, bool expectTs)
{
    QPointer<DownloadEngine> self(this);
    // At least one attempt, even when the option is zero or negative.
    const int attempts = std::max(1, m_options.segmentAttempts);
    for (int k = 1; k <= attempts; ++k) {
        // Locals, not temporaries, in the awaited call (GCC 12 destroys
        // temporaries of a co_await expression twice).
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!dropHeaders)
            headers = browserHeaders(address);
        std::function<void(qint64, qint64)> noProgress;
        // The TS check is asked for only where the caller expects plain TS. Keys and encrypted
        // segments have no recognisable form and would be refused.
        const Content content = expectTs ? Content::TsSegment : Content::Any;
        const Transfer t = co_await fetchToFile(address, path, std::move(headers), token, std::move(noProgress), content);
        if (!self)
            co_return false;
        if (t.ok)
            co_return true;
        downloadLog(QStringLiteral("TS下载失败 %1/%2: %3, 错误: %4").arg(k).arg(attempts).arg(address, t.error));
        // A cancel is final, unlike the other failures. It is tested before the delay so that a
        // paused run ends promptly.
        if (t.cancelled || (token && token->isCancelled()))
            co_return false;
        // The delay falls only between attempts: with three attempts there are two waits, and the
        // last failure returns at once.
        if (k < attempts) {
            co_await Clock::delay(m_options.retryDelayMs);
            if (!self || (token && token->isCancelled()))
                co_return false;
        }
    }
    co_return false;
}

QByteArray DownloadEngine::placeholderBytes()
{
    // One transport stream packet is 188 bytes and starts with the sync byte 0x47. Ten copies make
    // a file of 1880 bytes.
    QByteArray packet(188, char(0xFF));
    packet[0] = char(0x47);
    packet[1] = char(0x40);
    packet[2] = char(0x00);
    packet[3] = char(0x10);
    return packet.repeated(10);
}

// QSaveFile puts the file at its path only on commit. If opening or writing fails, or the write is
// short, commit is skipped and an existing file at that path stays as it was.
bool DownloadEngine::createPlaceholderSegment(const QString &path)
{
    QSaveFile file(path);
    const QByteArray bytes = placeholderBytes();
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (ok)
        downloadLog(QStringLiteral("创建最小有效TS文件: %1 (%2 bytes)").arg(path).arg(QFileInfo(path).size()));
    return ok;
}

// Writes through QSaveFile, so a reader finds either the previous playlist or the complete new
// one. It works on the calling thread; runHls has its own step for the download thread.
bool DownloadEngine::writeLocalPlaylist(const QString &folder, const QList<hls::LocalEntry> &entries)
{
    const QString path = folder + QStringLiteral("/index.m3u8");
    QSaveFile file(path);
    const QByteArray text = hls::localPlaylist(entries);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return false;
    logLocalPlaylist(path, entries);
    return true;
}

void DownloadEngine::logLocalPlaylist(const QString &path, const QList<hls::LocalEntry> &entries)
{
    double largest = 0, total = 0;
    for (const auto &e : entries) {
        largest = std::max(largest, e.duration);
        total += e.duration;
    }
    downloadLog(QStringLiteral("M3U8文件已生成: ") + path);
    downloadLog(QStringLiteral("总片段数: %1").arg(entries.size()));
    downloadLog(QStringLiteral("最大片段时长: %1秒").arg(largest));
    downloadLog(QStringLiteral("总时长: %1秒").arg(QString::number(total, 'f', 2)));
}

// ---- HLS -------------------------------------------------------------------

QCoro::Task<DownloadEngine::Outcome> DownloadEngine::runHls(RunPtr run, QList<TsSegment> segments)
{
    // Works in four stages: an empty folder, the keys, the segments, then the local playlist.
    // Expects at least one segment, which startDownload has checked, as the progress is divided by
    // the count.
    QPointer<DownloadEngine> self(this);
    const TaskPtr task = run->task;
    const QString id = task->id;
    const QString dir = run->downloadsDir;
    const QString folder = paths::taskFolder(dir, id);
    const auto fsFailure = [](const QString &what) { return Outcome{Outcome::Failed, what}; };

    // A new, empty task folder (an old one may hold hundreds of segments:
    // removed on the download thread).
    auto preparing = download_io::run([dir, folder]() -> QString {
        if (!ensureFolder(dir))
            return QStringLiteral("无法创建文件夹: ") + dir;
        if (!paths::isDirectChild(dir, folder))
            return QStringLiteral("路径不在下载文件夹内: ") + folder;
        if (QFileInfo::exists(folder) && !paths::removeChild(dir, folder))
            return QStringLiteral("无法删除: ") + folder;
        if (!QDir().mkpath(folder))
            return QStringLiteral("无法创建文件夹: ") + folder;
        return {};
    });
    const QString prepared = co_await preparing;
    if (!self || !live(run))
        co_return Outcome{Outcome::Stopped, {}};
    if (!prepared.isEmpty())
        co_return fsFailure(prepared);

    const qsizetype count = segments.size();
    // For a playlist the sizes count segments, not bytes as for an MP4. The path names the folder
    // for now and changes to the playlist once that exists.
    task->localFilePath = folder;
    task->isM3U8 = 1;
    task->totalSize = count;
    noteProgress(run);
    downloadLog(QStringLiteral("M3U8保存文件夹: ") + folder);
    downloadLog(QStringLiteral("开始下载 %1 个TS片段").arg(count));

    // AES-128 keys: one local file per distinct key address, fetched before
    // the segments; the player decrypts with them.
    QHash<QString, QString> keyFiles;
    for (const TsSegment &seg : std::as_const(segments)) {
        if (!seg.key || keyFiles.contains(seg.key->url))
            continue;
        if (!live(run))
            co_return Outcome{Outcome::Stopped, {}};
        // Numbered in order of first use. Segments with keys A, A, B give key0.key for A and
        // key1.key for B; the entry is inserted only after a successful fetch, so the size is
        // always the next free number.
        const QString name = QStringLiteral("key%1.key").arg(keyFiles.size());
        bool ok = co_await downloadSegment(seg.key->url, folder + QLatin1Char('/') + name, run->token, false);
        if (!self)
            co_return Outcome{Outcome::Stopped, {}};
        // A second round without the browser headers, for servers that refuse them. Segments below
        // get the same treatment, so segmentAttempts of 3 means up to 6 transfers for one address.
        if (!ok && live(run))
            ok = co_await downloadSegment(seg.key->url, folder + QLatin1Char('/') + name, run->token, true);
        if (!self || !live(run))
            co_return Outcome{Outcome::Stopped, {}};
        if (!ok) {
            // Nothing of the task can play without its key: no empty folder stays.
            auto removal = download_io::run([dir, folder] { paths::removeChild(dir, folder); });
            co_await removal;
            if (!self || !live(run))
                co_return Outcome{Outcome::Stopped, {}};
            co_return Outcome{Outcome::Failed, QStringLiteral("Exception: 密钥下载失败: ") + seg.key->url};
        }
        keyFiles.insert(seg.key->url, name);
    }

    // Restarted here so that the time spent preparing the folder and fetching keys does not weigh
    // on the segment speed.
    run->sample->reset(WallClock::now());
    qint64 successes = 0;
    qint64 failures = 0;
    // The latest segment that really arrived and its playlist entry. They are updated together,
    // since a copy of the file is only playable with the matching key and IV.
    QString lastGood;
    hls::LocalEntry lastGoodEntry;
    QList<hls::LocalEntry> entries;
    entries.reserve(count);

    for (qsizetype i = 0; i < count; ++i) {
        if (!live(run)) {
            downloadLog(QStringLiteral("下载被取消: ") + id);
            co_return Outcome{Outcome::Stopped, {}};
        }
        const TsSegment &seg = segments[i];
        // The index padded to five digits: segment 7 becomes 00007.ts. A longer index is not cut.
        const QString name = QString::number(i).rightJustified(5, QLatin1Char('0')) + QStringLiteral(".ts");
        const QString path = folder + QLatin1Char('/') + name;
        hls::LocalEntry entry{name, seg.duration, {}, {}};
        if (seg.key) {
            entry.keyFile = keyFiles.value(seg.key->url);
            // An explicit IV from the playlist wins. Without one, HLS derives it from the
            // segment's media sequence number, which is why the sequence of the source list is
            // used and not the local index.
            entry.iv = seg.key->iv.value_or(hls::sequenceIv(seg.sequence));
        }
        qInfo().noquote() << QStringLiteral("下载TS %1/%2, 原始时长: %3秒").arg(i + 1).arg(count).arg(seg.duration);

        // An encrypted segment is ciphertext: only a plain one shows its sync byte.
        const bool plain = !seg.key.has_value();
        bool ok = co_await downloadSegment(seg.url, path, run->token, false, plain);
        if (!self)
            co_return Outcome{Outcome::Stopped, {}};
        if (!ok && live(run)) {
            downloadLog(QStringLiteral("TS下载失败，尝试移除请求头重试: ") + seg.url);
            ok = co_await downloadSegment(seg.url, path, run->token, true, plain);
            if (!self)
                co_return Outcome{Outcome::Stopped, {}};
        }
        if (!live(run)) {
            downloadLog(QStringLiteral("下载被取消: ") + id);
            co_return Outcome{Outcome::Stopped, {}};
        }

        if (ok) {
            downloadLog(QStringLiteral("TS下载成功: ") + name);
            ++successes;
            lastGood = path;
            lastGoodEntry = entry;
        } else {
            // A copy plays with the key of the segment it copies; a
            // placeholder is plain.
            // Written under a temporary name on the download thread and named
            // here only while the run is live.
            const QString temp = path + QStringLiteral(".fill.part");
            const QByteArray placeholder = placeholderBytes();
            // The sign tells success from failure and the number tells the source: 1 or -1 for a
            // copy of the last good segment, 2 or -2 for the placeholder. The placeholder is used
            // while no segment has succeeded yet, or if the good file has vanished.
            auto filling = download_io::run([lastGood, temp, placeholder] {
                if (!lastGood.isEmpty() && QFileInfo::exists(lastGood))
                    return download_io::copyFile(lastGood, temp) ? 1 : -1;
                return download_io::writeWholeFile(temp, placeholder) ? 2 : -2;
            });
            const int made = co_await filling;
            if (!self)
                co_return Outcome{Outcome::Stopped, {}};
            // Evaluated from left to right: the rename happens only for a live run and a file that
            // was fully made. Otherwise the temporary file is removed, and only a live run reports
            // an error.
            if (!live(run) || made < 0 || !download_io::renameOver(temp, path)) {
                auto removal = download_io::run([temp] { QFile::remove(temp); });
                co_await removal;
                if (!self || !live(run)) {
                    downloadLog(QStringLiteral("下载被取消: ") + id);
                    co_return Outcome{Outcome::Stopped, {}};
                }
                co_return fsFailure(QStringLiteral("文件写入失败: ") + path);
            }
            if (made == 1) {
                downloadLog(QStringLiteral("TS下载失败，复制成功TS替代: %1 -> %2").arg(lastPathPart(lastGood), name));
                // Only the key and IV come from the copied segment. The entry keeps its own name
                // and duration, so the timeline of the playlist stays that of the source.
                entry.keyFile = lastGoodEntry.keyFile;
                entry.iv = lastGoodEntry.iv;
            } else {
                downloadLog(QStringLiteral("创建最小有效TS文件: %1 (%2 bytes)").arg(path).arg(placeholder.size()));
                downloadLog(QStringLiteral("TS下载失败，创建最小有效TS替代: ") + name);
                entry.keyFile.clear();
                entry.iv.clear();
            }
            ++failures;
        }
        // Every index adds one entry, replaced or not, so the local playlist has no gaps.
        entries.append(entry);

        // Replaced segments do not count as progress. With 100 segments and 5 replaced the loop
        // ends at 0.95, and completion sets it to 1.
        task->downloadedSize = successes;
        task->progress = static_cast<double>(successes) / static_cast<double>(count);
        if (const auto speed = run->sample->hlsUpdate(successes, WallClock::now()))
            task->speed = *speed;
        if (i % 10 == 0 || i == count - 1)
            downloadLog(QStringLiteral("TS下载进度: %1/%2, 失败: %3, 速度: %4KB/s")
                            .arg(successes)
                            .arg(count)
                            .arg(failures)
                            .arg(QString::number(task->speed, 'f', 2)));
        noteProgress(run);
    }

    if (!live(run))
        co_return Outcome{Outcome::Stopped, {}};
    // More than 20 %, compared in whole numbers.
    if (failures * 5 > count) {
        auto removal = download_io::run([dir, folder] { paths::removeChild(dir, folder); });
        co_await removal;
        if (!self || !live(run))
            co_return Outcome{Outcome::Stopped, {}};
        co_return Outcome{Outcome::Failed,
                          QStringLiteral("Exception: TS片段下载失败过多: %1/%2 (超过20%)").arg(failures).arg(count)};
    }
    // The playlist is written and flushed on the download thread, then named
    // here while the run is still live.
    const QString playlistPath = folder + QStringLiteral("/index.m3u8");
    const QString playlistTemp = playlistPath + QStringLiteral(".part");
    // Built from the finished entries and written last, so a playlist on disk means that every
    // file it names was put in place before it.
    const QByteArray playlistText = hls::localPlaylist(entries);
    auto writing = download_io::run(
        [playlistTemp, playlistText] { return download_io::writeWholeFile(playlistTemp, playlistText); });
    const bool playlistWritten = co_await writing;
    if (!self)
        co_return Outcome{Outcome::Stopped, {}};
    if (!live(run) || !playlistWritten || !download_io::renameOver(playlistTemp, playlistPath)) {
        auto removal = download_io::run([playlistTemp] { QFile::remove(playlistTemp); });
        co_await removal;
        if (!self || !live(run))
            co_return Outcome{Outcome::Stopped, {}};
        co_return fsFailure(QStringLiteral("文件写入失败: ") + playlistPath);
    }
    logLocalPlaylist(playlistPath, entries);

    // Set only now that the playlist has its final name, so a stored path to it does not point at
    // a missing file.
    task->localFilePath = folder + QStringLiteral("/index.m3u8");
    task->status = DownloadStatus::completed;
    task->progress = 1;
    task->speed = 0;
    if (failures > 0) {
        // On a completed task this text is a notice and not a failure: the status stays completed.
        task->errorMsg = QStringLiteral("下载完成，但有 %1 个片段使用了替代文件（可播放）").arg(failures);
        downloadLog(QStringLiteral("警告: %1 个TS片段下载失败，已用替代文件").arg(failures));
    }
    co_await writeNow(run);
    if (!self)
        co_return Outcome{Outcome::Stopped, {}};
    downloadLog(QStringLiteral("M3U8下载完成，成功: %1, 失败(已替代): %2").arg(successes).arg(failures));
    co_return Outcome{Outcome::Done, {}};
}

// ---- MP4 -------------------------------------------------------------------

QCoro::Task<DownloadEngine::Outcome> DownloadEngine::runMp4(RunPtr run)
{
    QPointer<DownloadEngine> self(this);
    const TaskPtr task = run->task;
    const QString dir = run->downloadsDir;
    const QString path = paths::mp4File(dir, task->id);
    const QString id = task->id;
    // Checks the target before the transfer, as runHls does for its folder: the path must lie
    // directly in the downloads folder. An empty string means that the download may begin.
    auto preparing = download_io::run([dir, path, id]() -> QString {
        if (!ensureFolder(dir))
            return QStringLiteral("无法创建文件夹: ") + dir;
        if (!paths::isDirectChild(dir, path))
            return QStringLiteral("路径不在下载文件夹内: ") + path;
        paths::removeStaleMp4Parts(dir, id);
        return {};
    });
    const QString prepared = co_await preparing;
    if (!self || !live(run))
        co_return Outcome{Outcome::Stopped, {}};
    if (!prepared.isEmpty())
        co_return Outcome{Outcome::Failed, prepared};

    task->localFilePath = path;
    task->isM3U8 = 0;
    noteProgress(run);
    downloadLog(QStringLiteral("MP4保存路径: ") + path);
    run->sample->reset(WallClock::now());

    std::weak_ptr<Run> weak = run;
    // The live test comes before anything else. The destructor cancels every registered run, so a
    // late call returns before it uses the engine's members, and a paused task is not changed by
    // bytes still arriving.
    auto onProgress = [this, weak](qint64 received, qint64 total) {
        RunPtr r = weak.lock();
        if (!r || !live(r))
            return;
        DownloadTask &t = *r->task;
        t.downloadedSize = received;
        t.totalSize = total;
        // A server that gives no length leaves a total below 1; progress then stays at 0 rather
        // than dividing by it.
        t.progress = total < 1 ? 0.0 : static_cast<double>(received) / static_cast<double>(total);
        // The sampler also paces the log: a line is written only when a new speed comes out, at
        // most every 500 ms.
        if (const auto speed = r->sample->mp4Update(received, WallClock::now())) {
            t.speed = *speed;
            downloadLog(QStringLiteral("下载进度: %1%, 速度: %2KB/s")
                            .arg(QString::number(t.progress * 100, 'f', 1), QString::number(t.speed, 'f', 1)));
        }
        noteProgress(r);
    };
    QList<QPair<QByteArray, QByteArray>> noHeaders;
    std::function<void(qint64, qint64)> progress = onProgress;
    // A single transfer without extra headers and without retries; a failure ends the run, and
    // resuming the failed task starts it over.
    const Transfer t =
        co_await fetchToFile(task->url, path, std::move(noHeaders), run->token, std::move(progress), Content::Mp4);
    // Stopping is tested before success, so a run paused at the last moment does not mark the task
    // completed over the paused status.
    if (!self || !live(run) || t.cancelled)
        co_return Outcome{Outcome::Stopped, {}};
    if (!t.ok)
        co_return Outcome{Outcome::Failed, t.error};

    task->status = DownloadStatus::completed;
    task->progress = 1;
    task->speed = 0;
    co_await writeNow(run);
    if (!self)
        co_return Outcome{Outcome::Stopped, {}};
    downloadLog(QStringLiteral("MP4下载完成: ") + task->id);
    co_return Outcome{Outcome::Done, {}};
}

// ---- pause, resume, delete -------------------------------------------------

QCoro::Task<void> DownloadEngine::pauseDownloadTask(QString id)
{
    QPointer<DownloadEngine> self(this);
    // Counted even when no run exists. A resume that is still removing old files has no run yet,
    // and this number is how it learns that it must not start.
    ++m_stops[id];
    // Taken out before the cancelled run has ended, which lets a resume register a new run at
    // once. The old run later finds that the entry is not its own and leaves it.
    if (const RunPtr run = m_runs.take(id)) {
        run->token->cancel();
        if (run->deferred)
            run->deferred->stop();
        downloadLog(QStringLiteral("暂停下载: ") + id);
    }
    std::optional<DownloadTask> row = co_await m_store->findTaskById(id);
    if (!self || !row)
        co_return;
    // Finished and failed tasks keep their status, so a pause that comes too late, or the one made
    // by a deletion, does not turn them into paused ones.
    if (row->status == DownloadStatus::downloading || row->status == DownloadStatus::pending) {
        row->status = DownloadStatus::paused;
        co_await persistTaskProgress(std::make_shared<DownloadTask>(std::move(*row)));
    }
}

QCoro::Task<void> DownloadEngine::resumeDownloadTask(QString id, DownloadController *controller)
{
    QPointer<DownloadEngine> self(this);
    QPointer<DownloadController> ctl(controller);
    // Only paused and failed rows go further. Any other status, such as downloading or completed,
    // is left untouched, so a repeated request does nothing.
    std::optional<DownloadTask> row = co_await m_store->findTaskById(id);
    if (!self || !row)
        co_return;
    const bool fromFailed = row->status == DownloadStatus::failed;
    if (row->status == DownloadStatus::paused)
        downloadLog(QStringLiteral("恢复下载: ") + id);
    else if (fromFailed)
        downloadLog(QStringLiteral("重试失败任务: ") + id);
    else
        co_return;

    // Both values are read before the row is moved into the new task.
    const bool hls = row->isM3U8 == 1;
    const QString stored = row->localFilePath.value_or(QString());
    auto task = std::make_shared<DownloadTask>(std::move(*row));
    task->status = DownloadStatus::pending;
    // A resume fetches everything again from the start; the files of the earlier attempt are
    // removed below.
    task->progress = 0;
    task->downloadedSize = 0;
    if (fromFailed)
        task->errorMsg.reset();
    // The row says pending at once (the page reloads right after a resume);
    // a pause or deletion from here on stops this resume.
    const quint64 stops = m_stops.value(id);
    m_resuming.insert(id);
    co_await persistTaskProgress(task);
    if (!self)
        co_return;

    // The old files go on the download thread (a folder of many segments).
    const QString dir = paths::downloadsDir();
    // For a playlist the folder is worked out from the id, because the stored path may name either
    // the folder or the index file in it. For an MP4 the stored path is the file itself.
    auto removing = download_io::run([dir, id, hls, stored]() -> QString {
        QString error;
        if (hls) {
            if (!paths::removeChild(dir, paths::taskFolder(dir, id), &error))
                return QStringLiteral("删除文件夹失败: ") + error;
        } else if (!stored.isEmpty() && QFileInfo::exists(stored)) {
            paths::removeStaleMp4Parts(dir, id);
            if (!paths::removeChild(dir, stored, &error))
                return QStringLiteral("删除文件失败: ") + error;
        }
        return {};
    });
    const QString error = co_await removing;
    if (!self)
        co_return;
    m_resuming.remove(id);
    // A failed removal does not stop the resume. For a playlist, runHls clears the folder again
    // and reports the error on the task if that fails too.
    if (!error.isEmpty())
        downloadLog(error);
    if (m_stops.value(id) != stops)
        co_return;
    // The caller's controller may have been destroyed during the waits; the engine's current one
    // then takes its place.
    DownloadController *target = ctl ? ctl.data() : this->controller();
    co_await startDownload(task, target);
}

QCoro::Task<bool> DownloadEngine::deleteDownloadTask(QString id)
{
    QPointer<DownloadEngine> self(this);
    downloadLog(QStringLiteral("删除下载: ") + id);
    // Comes first so that the run is cancelled, and a resume in progress is stopped through
    // m_stops, before the files go. Otherwise new files could appear in their place.
    co_await pauseDownloadTask(id);
    if (!self)
        co_return false;
    // Read after the pause, so the path and kind are the ones last stored. Without a row the file
    // step is skipped.
    const std::optional<DownloadTask> row = co_await m_store->findTaskById(id);
    if (!self)
        co_return false;
    if (row) {
        // Files go on the download thread; the lines come back in order.
        const QString dir = paths::downloadsDir();
        const bool hls = row->isM3U8 == 1;
        const QString stored = row->localFilePath.value_or(QString());
        // The log lines are collected in the worker and written after the wait, back in the
        // coroutine.
        auto removing = download_io::run([dir, id, hls, stored] {
            QStringList lines;
            QString error;
            // Done even when no path was stored, since a transfer can leave a partial file before
            // the row ever names one.
            if (!hls)
                paths::removeStaleMp4Parts(dir, id);
            if (stored.isEmpty())
                return lines;
            if (hls) {
                lines << QStringLiteral("删除M3U8文件夹: ") + stored;
                if (!paths::removeChild(dir, paths::taskFolder(dir, id), &error))
                    lines << QStringLiteral("删除文件夹失败: ") + error;
            } else if (QFileInfo::exists(stored)) {
                lines << QStringLiteral("删除MP4文件: ") + stored;
                if (!paths::removeChild(dir, stored, &error))
                    lines << QStringLiteral("删除文件失败: ") + error;
            }
            return lines;
        });
        const QStringList lines = co_await removing;
        if (!self)
            co_return false;
        for (const QString &line : lines)
            downloadLog(line);
    }
    // The row goes whether or not the files could be removed; such errors are only logged. The
    // result tells what the store did, not what happened on disk.
    const bool deleted = co_await m_store->deleteTaskRow(id);
    co_return deleted;
}

} // namespace yj
