/*
 * Drives one libmpv instance and turns its events into published player values. Initialisation may
 * check a playlist first, then configures a new core, waits a limited time for a render context if
 * there is a surface, starts the load and awaits a gate that load, failure, time-out or disposal
 * settles. Wakeups lead to drainEvents(), which copies observed properties into members;
 * stateValue() builds a value from these and publishState() sends it, holding back changes of
 * position alone. Commands go to mpv first and are published without waiting for its events.
 */
#include "playback/player/MpvVideoPlayer.h"

#include "playback/player/MpvCore.h"
#include "playback/player/PlaylistCheck.h"
#include "frame/net/HttpClient.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <QCoroSignal>
#include <algorithm>
#include <cmath>
#include <mpv/client.h>

Q_LOGGING_CATEGORY(lcVideo, "yj.video", QtWarningMsg)

namespace yj {

namespace {

// Passed to mpv with each observed property and returned as reply_userdata, so drainEvents() can
// switch on a number instead of comparing names.
enum ObservedProperty : uint64_t {
    PropPause = 1,
    PropDuration,
    PropTimePos,
    PropPausedForCache,
    PropEofReached,
    PropDisplayWidth,
    PropDisplayHeight,
};

// Position-only changes reach listeners at most this often.
constexpr int kPositionIntervalMs = 250;
// Older lines are dropped, so the details of a failure hold at most the last 8.
constexpr int kLogLines = 8;
// An end of file this far before the known duration is a broken stream (a
// dropped connection, segments that stopped answering), not the episode's
// end: at least this many seconds, and this share of the duration.
constexpr double kEarlyEndSeconds = 2.0;
constexpr double kEarlyEndShare = 0.1;

// Keeps a header on one line: "a\r\nX: b" becomes "aX: b", one value instead of a value and a
// second header.
QString cleanHeaderPart(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(0));
    return text;
}

// Accepts the token characters that HTTP allows in a field name. An empty name, or one with a
// space or colon, is refused.
bool isHeaderName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        const bool token = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
                           || QByteArrayView("!#$%&'*+-.^_`|~").contains(static_cast<char>(u & 0x7f));
        // Masking to 7 bits can make a foreign character look like a token: U+0121 becomes 0x21,
        // "!". The range test on the unmasked value is what refuses it.
        if (u > 0x7e || !token)
            return false;
    }
    return true;
}

} // namespace

// The first result wins, so load, time-out and dispose may all call this in any order. The signal
// is queued so that the waiting coroutine resumes from the event loop and not inside the caller,
// which may be a destructor.
void MpvInitGate::settle(const VideoInitResult &result)
{
    if (m_settled)
        return;
    m_settled = true;
    m_result = result;
    QMetaObject::invokeMethod(this, [this] { emit settled(); }, Qt::QueuedConnection);
}

MpvVideoPlayer::MpvVideoPlayer(const VideoSource &source, const VideoPlayerOptions &options, QObject *parent)
    : VideoPlayer(source, parent), m_output(options.resolvedOutput()), m_options(options)
{
    m_initTimer.setSingleShot(true);
    m_surfaceTimer.setSingleShot(true);
    m_positionTimer.setSingleShot(true);
    connect(&m_initTimer, &QTimer::timeout, this, [this] { failInit(QStringLiteral("视频加载超时")); });
    // Without a render context in time, loading starts anyway; onRenderContextReady() handles one
    // that turns up after the file has loaded.
    connect(&m_surfaceTimer, &QTimer::timeout, this, [this] {
        if (!m_loadStarted)
            startLoading();
    });
    connect(&m_positionTimer, &QTimer::timeout, this, [this] { publishState(true); });
    // Samples about four times per window within fixed bounds: a window of 2000 ms gives 500,
    // 10000 gives 2500 cut to 1000, and 120 gives 30 raised to 50.
    m_stallTimer.setInterval(std::clamp(m_options.stallWindowMs / 4, 50, 1000));
    connect(&m_stallTimer, &QTimer::timeout, this, &MpvVideoPlayer::checkStall);
}

MpvVideoPlayer::~MpvVideoPlayer()
{
    // A suspended doInitialize() must still be able to finish: it holds its own reference to the
    // gate, which therefore outlives the player.
    cancelCheck();
    if (m_gate)
        m_gate->settle(VideoInitResult::failure(QStringLiteral("播放器已释放")));
    if (m_core) {
        QObject::disconnect(m_core->relay(), nullptr, this, nullptr);
        // A renderer may share the core, and reset() drops only this player's reference, so
        // playback is stopped explicitly.
        mpv_command_string(m_core->handle(), "stop");
        m_core.reset();
    }
}

QStringList MpvVideoPlayer::headerLines(const QList<VideoHeader> &headers)
{
    QStringList lines;
    for (const auto &h : headers) {
        const QString name = cleanHeaderPart(h.first).trimmed();
        // A header with an unusable name is left out whole; the rest are still sent.
        if (!isHeaderName(name))
            continue;
        lines << name + QStringLiteral(": ") + cleanHeaderPart(h.second).trimmed();
    }
    return lines;
}

bool MpvVideoPlayer::isPlayableAddress(const QString &url)
{
    // Tolerant, as players and sites are (a space, "|", "{", "^", a lone
    // "%"); control characters would end the request line.
    for (const QChar c : url)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void MpvVideoPlayer::setCropToFill(bool crop)
{
    // Remembered even without a core, as doInitialize() passes it on as the panscan option.
    m_crop = crop;
    if (m_core)
        setDouble("panscan", crop ? 1.0 : 0.0);
}

QCoro::Task<VideoInitResult> MpvVideoPlayer::doInitialize()
{
    // Held by this coroutine as well as by the player, so the gate survives if the player is
    // deleted during the wait.
    auto gate = std::make_shared<MpvInitGate>();
    m_gate = gate;

    const QString url = source().url;
    // A file address counts only when the options allow it; otherwise it goes to
    // isPlayableAddress(), which refuses its scheme.
    const bool localFile = m_options.localFile && QUrl(url).isLocalFile();
    if (!localFile && !isPlayableAddress(url))
        co_return VideoInitResult::failure(QStringLiteral("不支持的视频地址"), url);

    // The load's time-out covers the check too.
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (!localFile && PlaylistCheck::isPlaylistAddress(url)) {
        PlaylistCheckOptions check;
        check.deadlineMs = std::max(1, m_options.initTimeoutMs);
        check.timeoutSeconds = std::max(1, m_options.networkTimeoutSeconds);
        check.stallWindowMs = m_options.stallWindowMs;
        check.minBytesPerSecond = m_options.stallMinBytesPerSecond;
        // The player may be deleted during the check, so the address and headers are local copies
        // and no member is read afterwards until self has been tested.
        QPointer<MpvVideoPlayer> self(this);
        auto cancel = std::make_shared<HttpCancelToken>();
        // Shared with the member so that cancelCheck() can end the check from dispose or the
        // destructor.
        m_checkCancel = cancel;
        const QList<VideoHeader> headers = source().headers;
        const QString refused = co_await PlaylistCheck::run(url, headers, check, cancel);
        if (!self || isDisposed())
            co_return VideoInitResult::failure(QStringLiteral("播放器已释放"));
        if (!refused.isEmpty())
            co_return VideoInitResult::failure(refused, url);
    }

    m_core = MpvCore::create();
    if (!m_core)
        co_return VideoInitResult::failure(QStringLiteral("视频引擎启动失败"));
    mpv_handle *h = m_core->handle();
    // mpv wakes us only when its queue was empty: listen before it can fill,
    // and drain once in case it already did.
    connect(m_core->relay(), &MpvRelay::wakeup, this, &MpvVideoPlayer::drainEvents, Qt::QueuedConnection);
    connect(m_core->relay(), &MpvRelay::renderContextReady, this, &MpvVideoPlayer::onRenderContextReady,
            Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &MpvVideoPlayer::drainEvents, Qt::QueuedConnection);

    auto option = [h](const char *name, const char *value) {
        const int rc = mpv_set_option_string(h, name, value);
        if (rc < 0)
            qCDebug(lcVideo) << "option" << name << "not taken:" << mpv_error_string(rc);
    };
    // Nothing of the user's own mpv set-up (config, scripts) and no
    // downloader helpers: this player only plays what it is given.
    option("config", "no");
    option("load-scripts", "no");
    option("ytdl", "no");
    option("input-default-bindings", "no");
    option("input-vo-keyboard", "no");
    option("osc", "no");
    // "idle" keeps the engine running before a file is given, "keep-open" holds the file open at
    // its end so that it can be replayed, and "pause" lets it load without starting until
    // onFileLoaded() applies the wanted state.
    option("idle", "yes");
    option("keep-open", "yes");
    option("pause", "yes");
    // Headless playback uses null outputs for picture and sound; otherwise frames go to the render
    // context that the surface provides.
    option("vo", isHeadless() ? "null" : "libmpv");
    if (isHeadless())
        option("ao", "null");
    option("network-timeout", QByteArray::number(std::max(1, m_options.networkTimeoutSeconds)).constData());
    option("panscan", m_crop ? "1.0" : "0.0");
    // mpv counts volume in percent, so 0.5 is passed as "50.0".
    option("volume", QByteArray::number(value().volume * 100.0, 'f', 1).constData());
    option("speed", QByteArray::number(value().playbackSpeed, 'f', 3).constData());

    // Request headers as a list: a value may hold commas.
    const QStringList lines = headerLines(source().headers);
    // The nodes below point into these byte arrays. The list must be complete before the pointers
    // are taken and must stay alive through the mpv_set_option() call.
    QList<QByteArray> lineBytes;
    for (const auto &line : lines)
        lineBytes << line.toUtf8();
    std::vector<mpv_node> items(lineBytes.size());
    for (qsizetype i = 0; i < lineBytes.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = const_cast<char *>(lineBytes[i].constData());
    }
    mpv_node_list list{static_cast<int>(items.size()), items.data(), nullptr};
    mpv_node headerNode;
    headerNode.format = MPV_FORMAT_NODE_ARRAY;
    headerNode.u.list = &list;
    mpv_set_option(h, "http-header-fields", MPV_FORMAT_NODE, &headerNode);

    // Playlists from the network may name further addresses: only network
    // protocols, never local files or libavformat's special ones.
    char key[] = "protocol_whitelist";
    // A local file player reads its one file.
    char whitelist[] = "http,https,tls,tcp,crypto,httpproxy";
    char fileOnly[] = "file";
    char *keys[] = {key};
    mpv_node wlValue;
    wlValue.format = MPV_FORMAT_STRING;
    wlValue.u.string = localFile ? fileOnly : whitelist;
    // A map node pairs keys[i] with values[i]; this one has a single entry.
    mpv_node_list wlList{1, &wlValue, keys};
    mpv_node wlNode;
    wlNode.format = MPV_FORMAT_NODE_MAP;
    wlNode.u.list = &wlList;
    mpv_set_option(h, "demuxer-lavf-o", MPV_FORMAT_NODE, &wlNode);

    const int rc = mpv_initialize(h);
    if (rc < 0) {
        // The drainEvents() call queued above will find no core and return.
        m_core.reset();
        co_return VideoInitResult::failure(QStringLiteral("视频引擎启动失败"), QString::fromUtf8(mpv_error_string(rc)));
    }
    // YJ_MPV_LOG=v (with QT_LOGGING_RULES="yj.video.debug=true") shows more of mpv's log.
    const QByteArray logLevel = qEnvironmentVariableIsEmpty("YJ_MPV_LOG") ? QByteArray("warn") : qgetenv("YJ_MPV_LOG");
    mpv_request_log_messages(h, logLevel.constData());
    mpv_observe_property(h, PropPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PropDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PropEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PropDisplayWidth, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(h, PropDisplayHeight, "dheight", MPV_FORMAT_INT64);

    // The load gets what the check and set-up left over: with a limit of 15000 ms and 4000 spent,
    // 11000. The minimum of 1 ms makes a used-up budget time out almost at once instead of giving
    // a negative interval.
    m_initTimer.start(std::max(1, m_options.initTimeoutMs - int(sinceStart.elapsed())));
    emit renderTargetChanged();

    // With a surface, mpv must have its render context before the video
    // output starts (vo=libmpv), or it plays without a picture.
    if (isHeadless() || m_core->hasRenderContext())
        startLoading();
    else
        m_surfaceTimer.start(std::max(0, m_options.surfaceWaitMs));

    // startLoading() may have failed on the spot and settled the gate, in which case there is
    // nothing to wait for.
    if (!gate->isSettled())
        co_await qCoro(gate.get(), &MpvInitGate::settled);
    // The player may be gone by now: only the gate is used from here.
    co_return gate->result();
}

void MpvVideoPlayer::startLoading()
{
    // Reached from doInitialize(), the surface timer and the render context signal. The first call
    // wins and later ones do nothing.
    if (m_loadStarted || !m_core)
        return;
    m_loadStarted = true;
    m_surfaceTimer.stop();
    const QByteArray url = source().url.toUtf8();
    const char *args[] = {"loadfile", url.constData(), "replace", nullptr};
    // Success here means only that the load was accepted. Whether the file opens is learned in
    // drainEvents(), from a file-loaded or end-file event.
    const int rc = mpv_command(m_core->handle(), args);
    if (rc < 0)
        failInit(QStringLiteral("视频加载失败: ") + QString::fromUtf8(mpv_error_string(rc)));
}

void MpvVideoPlayer::onRenderContextReady()
{
    // The signal arrives queued, so the core or its render context may be gone by now.
    if (!m_core || isHeadless() || !m_core->hasRenderContext())
        return;
    if (!m_loadStarted) {
        startLoading();
    } else if (m_loaded) {
        // The picture was started without a surface: restart the video chain.
        mpv_set_property_string(m_core->handle(), "vid", "no");
        mpv_set_property_string(m_core->handle(), "vid", "auto");
    }
}

void MpvVideoPlayer::drainEvents()
{
    // A queued call can still arrive after releaseCore().
    if (!m_core)
        return;
    mpv_handle *h = m_core->handle();
    bool loadedNow = false;
    // Lets a new end of file be told from one already handled, so checkEarlyEnd() runs once for
    // each.
    const bool wasAtEnd = m_eof;
    QString initError;
    // The queue must be emptied, since a new wakeup is not sure to come for events left behind.
    // Load and failure are only noted here and acted on after the loop, because failInit() can
    // destroy the engine that h belongs to.
    for (;;) {
        mpv_event *ev = mpv_wait_event(h, 0);
        if (ev->event_id == MPV_EVENT_NONE)
            break;
        switch (ev->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            auto *p = static_cast<mpv_event_property *>(ev->data);
            // A property that is unavailable comes without data. Pause and position then keep
            // their last value, while the others fall back to 0 or false.
            const bool has = p->data && p->format != MPV_FORMAT_NONE;
            switch (ev->reply_userdata) {
            case PropPause:
                if (has)
                    m_paused = *static_cast<int *>(p->data) != 0;
                break;
            case PropDuration:
                m_duration = has ? *static_cast<double *>(p->data) : 0.0;
                break;
            case PropTimePos:
                if (has)
                    m_timePos = *static_cast<double *>(p->data);
                break;
            case PropPausedForCache:
                m_cacheStall = has && *static_cast<int *>(p->data) != 0;
                break;
            case PropEofReached:
                m_eof = has && *static_cast<int *>(p->data) != 0;
                break;
            case PropDisplayWidth:
                m_displayWidth = has ? *static_cast<int64_t *>(p->data) : 0;
                break;
            case PropDisplayHeight:
                m_displayHeight = has ? *static_cast<int64_t *>(p->data) : 0;
                break;
            default:
                break;
            }
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            if (!m_loaded)
                loadedNow = true;
            break;
        case MPV_EVENT_END_FILE: {
            auto *end = static_cast<mpv_event_end_file *>(ev->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                const QString why = QString::fromUtf8(mpv_error_string(end->error));
                // loadedNow counts as loaded for the rest of this pass, so an error drained right
                // after the file-loaded event is a playback error and does not fail the
                // initialisation.
                if (!m_loaded && !loadedNow)
                    initError = QStringLiteral("视频加载失败: ") + why;
                else
                    m_playError = QStringLiteral("视频播放出错: ") + why;
            } else if (end->reason == MPV_END_FILE_REASON_EOF && (m_loaded || loadedNow)) {
                m_eof = true;
            } else if (end->reason == MPV_END_FILE_REASON_EOF) {
                initError = QStringLiteral("视频加载失败: 没有可播放的内容");
            }
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            auto *msg = static_cast<mpv_event_log_message *>(ev->data);
            const QString line = QStringLiteral("[%1] %2").arg(QString::fromUtf8(msg->prefix),
                                                                QString::fromUtf8(msg->text).trimmed());
            m_log << line;
            while (m_log.size() > kLogLines)
                m_log.removeFirst();
            qCDebug(lcVideo) << line;
            break;
        }
        default:
            break;
        }
    }

    if (loadedNow) {
        onFileLoaded();
        return;
    }
    if (!initError.isEmpty()) {
        failInit(initError);
        return;
    }
    // Runs before publishing, so that a broken stream is not first reported to listeners as
    // completed.
    if (m_loaded && m_eof && !wasAtEnd)
        checkEarlyEnd();
    if (m_loaded)
        publishState(false);
}

void MpvVideoPlayer::checkEarlyEnd()
{
    // The last time-pos event may lag behind, so mpv is asked directly; if that fails, the last
    // known position serves.
    double position = m_timePos;
    if (mpv_get_property(m_core->handle(), "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0)
        m_timePos = position;
    // Tolerates the larger of 2 s and a tenth of the duration. For 1200 s that is 120 s: stopping
    // at 1100 s is a normal end, at 900 s a broken stream. For a 10 s clip it is 2 s. With no
    // known duration the end is accepted.
    if (m_duration <= 0 || m_duration - position <= std::max(kEarlyEndSeconds, m_duration * kEarlyEndShare))
        return;
    // With the flag left set, stateValue() would report completion and move the position to the
    // full duration.
    m_eof = false;
    m_playError = QStringLiteral("视频播放出错: 播放在 %1 秒处中断（全长 %2 秒）")
                      .arg(QString::number(position, 'f', 1), QString::number(m_duration, 'f', 1));
    qCWarning(lcVideo).noquote() << m_playError << logTail();
}

void MpvVideoPlayer::cancelCheck()
{
    // From the event loop: the read it ends resumes the initialisation,
    // which must not run inside dispose() or the destructor.
    if (m_checkCancel)
        QMetaObject::invokeMethod(m_checkCancel.get(), &HttpCancelToken::cancel, Qt::QueuedConnection);
}

void MpvVideoPlayer::checkStall()
{
    // A window covers one continuous cache stall: a tick that finds playback running, ended or
    // already failed discards the measurement.
    if (!m_core || !m_loaded || m_eof || !m_cacheStall || !m_playError.isEmpty()) {
        m_stallSince.invalidate();
        return;
    }
    const qint64 bytes = cachedBytesAhead();
    // The first tick of a stall only records the starting point, so a verdict takes at least one
    // full window.
    if (!m_stallSince.isValid()) {
        m_stallSince.start();
        m_stallBytes = bytes;
        return;
    }
    const int window = std::max(1, m_options.stallWindowMs);
    if (m_stallSince.elapsed() < window)
        return;
    // The minimum rate is scaled to the window: 1000 bytes per second over 10000 ms asks for 10000
    // new bytes.
    if (bytes - m_stallBytes >= m_options.stallMinBytesPerSecond * window / 1000) {
        // Slow, but moving: judge the next window.
        m_stallSince.start();
        m_stallBytes = bytes;
        return;
    }
    m_playError = QStringLiteral("视频播放出错: 传输停滞");
    qCWarning(lcVideo).noquote() << m_playError << logTail();
    m_stallTimer.stop();
    publishState(true);
}

// Reads the "fw-bytes" entry of mpv's cache state, or gives 0 when the state cannot be read or
// lacks that entry.
qint64 MpvVideoPlayer::cachedBytesAhead() const
{
    mpv_node state;
    if (mpv_get_property(m_core->handle(), "demuxer-cache-state", MPV_FORMAT_NODE, &state) < 0)
        return 0;
    qint64 bytes = 0;
    if (state.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < state.u.list->num; ++i) {
            const mpv_node &v = state.u.list->values[i];
            if (qstrcmp(state.u.list->keys[i], "fw-bytes") == 0 && v.format == MPV_FORMAT_INT64)
                bytes = v.u.int64;
        }
    }
    // mpv allocated the node's contents on the successful read, so they must be freed here.
    mpv_free_node_contents(&state);
    return bytes;
}

void MpvVideoPlayer::onFileLoaded()
{
    // From here on failInit() does nothing, so a late time-out cannot tear down a loaded player.
    m_loaded = true;
    m_initTimer.stop();
    m_stallTimer.start();
    mpv_handle *h = m_core->handle();
    double duration = 0;
    if (mpv_get_property(h, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0)
        m_duration = duration;
    // The stream's own size is kept only when both sides are positive; stateValue() uses it until
    // the display size is known.
    int64_t w = 0, hgt = 0;
    if (mpv_get_property(h, "current-tracks/video/demux-w", MPV_FORMAT_INT64, &w) >= 0
        && mpv_get_property(h, "current-tracks/video/demux-h", MPV_FORMAT_INT64, &hgt) >= 0 && w > 0 && hgt > 0)
        m_streamSize = QSizeF(static_cast<double>(w), static_cast<double>(hgt));
    // Apply what was asked for before the player was ready.
    const bool wantPlay = value().isPlaying;
    // The engine was started paused, so an earlier play request takes effect here. m_paused is set
    // by hand so that the value published below is right before mpv's own event arrives.
    setFlag("pause", !wantPlay);
    m_paused = !wantPlay;
    if (m_gate)
        m_gate->settle(VideoInitResult::success());
    // settle() only queues its signal, so listeners get this value before the waiting coroutine
    // resumes.
    publishState(true);
}

void MpvVideoPlayer::failInit(const QString &error)
{
    // Only an initialisation that is still open can fail; after a load or an earlier result the
    // call is ignored.
    if (m_loaded || !m_gate || m_gate->isSettled())
        return;
    m_initTimer.stop();
    m_surfaceTimer.stop();
    const QString details = logTail();
    releaseCore();
    m_gate->settle(VideoInitResult::failure(error, details));
}

void MpvVideoPlayer::releaseCore()
{
    m_positionTimer.stop();
    m_stallTimer.stop();
    // A repeated release ends here, so a dispose after a failed load does not emit
    // renderTargetChanged() again.
    if (!m_core)
        return;
    QObject::disconnect(m_core->relay(), nullptr, this, nullptr);
    mpv_command_string(m_core->handle(), "stop");
    // A surface may still hold the core; it frees its render context and
    // then lets go, which destroys the engine.
    m_core.reset();
    emit renderTargetChanged();
}

VideoPlayerValue MpvVideoPlayer::stateValue() const
{
    // Starts from the last published value, so volume and speed, which are not observed from mpv,
    // carry over.
    VideoPlayerValue next = value();
    next.isInitialized = m_loaded;
    next.durationUs = m_duration > 0 ? std::llround(m_duration * 1e6) : 0;
    // The last reported position may fall slightly short, so at the end 1199.96 s of 1200 s is
    // given as the full 1200 s.
    if (m_eof && next.durationUs > 0)
        next.positionUs = next.durationUs;
    else
        next.positionUs = std::max<qint64>(0, std::llround(m_timePos * 1e6));
    next.isCompleted = m_eof;
    next.isPlaying = !m_paused && !m_eof;
    next.isBuffering = m_cacheStall && !m_eof;
    // The display size has the aspect ratio applied, so it takes precedence over the stream's
    // size.
    if (m_displayWidth > 0 && m_displayHeight > 0)
        next.size = QSizeF(static_cast<double>(m_displayWidth), static_cast<double>(m_displayHeight));
    else if (!m_streamSize.isEmpty())
        next.size = m_streamSize;
    // Comes last so that an error overrides the playing and buffering states worked out above.
    if (!m_playError.isEmpty()) {
        next.errorDescription = m_playError;
        next.isPlaying = false;
        next.isBuffering = false;
    }
    return next;
}

void MpvVideoPlayer::publishState(bool immediately)
{
    const VideoPlayerValue next = stateValue();
    if (!immediately) {
        // Comparing with the old position filled in shows whether anything else changed; if so,
        // the update goes out at once.
        VideoPlayerValue samePosition = next;
        samePosition.positionUs = value().positionUs;
        const bool onlyPosition = samePosition == value();
        if (onlyPosition && m_sincePublish.isValid() && m_sincePublish.elapsed() < kPositionIntervalMs) {
            // If the last publish was 100 ms ago, the timer runs for the remaining 150 ms and then
            // publishes the state of that moment. A running timer is left alone, or steady
            // position events would keep postponing it.
            if (!m_positionTimer.isActive())
                m_positionTimer.start(kPositionIntervalMs - static_cast<int>(m_sincePublish.elapsed()));
            return;
        }
    }
    // This value replaces any position update still waiting.
    m_positionTimer.stop();
    m_sincePublish.start();
    publishValue(next);
}

bool MpvVideoPlayer::setFlag(const char *name, bool on)
{
    // MPV_FORMAT_FLAG expects the address of an int, not of a bool.
    int flag = on ? 1 : 0;
    return m_core && mpv_set_property(m_core->handle(), name, MPV_FORMAT_FLAG, &flag) >= 0;
}

bool MpvVideoPlayer::setDouble(const char *name, double v)
{
    return m_core && mpv_set_property(m_core->handle(), name, MPV_FORMAT_DOUBLE, &v) >= 0;
}

QString MpvVideoPlayer::logTail() const { return m_log.join(QLatin1Char('\n')); }

bool MpvVideoPlayer::doPlay()
{
    if (!m_core)
        return false;
    // The file is held open at its end, so unpausing alone would not replay it. The members are
    // reset by hand so that the value published below already starts from 0.
    if (m_eof) {
        const char *args[] = {"seek", "0", "absolute", nullptr};
        mpv_command(m_core->handle(), args);
        m_eof = false;
        m_timePos = 0;
    }
    if (!setFlag("pause", false))
        return false;
    m_paused = false;
    publishState(true);
    return true;
}

bool MpvVideoPlayer::doPause()
{
    if (!m_core)
        return false;
    if (!setFlag("pause", true))
        return false;
    // Set without waiting for mpv's pause event, so the value published next is already right.
    m_paused = true;
    publishState(true);
    return true;
}

bool MpvVideoPlayer::doSeek(qint64 positionUs)
{
    if (!m_core)
        return false;
    // Microseconds become seconds with three decimals: 3001000 gives "3.001". "exact" asks for
    // that time instead of a nearby keyframe.
    const QByteArray seconds = QByteArray::number(static_cast<double>(positionUs) / 1e6, 'f', 3);
    const char *args[] = {"seek", seconds.constData(), "absolute+exact", nullptr};
    // Asynchronous, so the calling thread does not wait for the seek.
    if (mpv_command_async(m_core->handle(), 0, args) < 0)
        return false;
    // The target is shown at once; later time-pos events replace it with mpv's own position.
    m_timePos = static_cast<double>(positionUs) / 1e6;
    // A seek to the end or beyond leaves the end flag as it was, while an unknown duration clears
    // it.
    if (m_duration <= 0 || m_timePos < m_duration)
        m_eof = false;
    publishState(true);
    return true;
}

bool MpvVideoPlayer::doSetVolume(double volume)
{
    if (!setDouble("volume", volume * 100.0))
        return false;
    // stateValue() carries over the old volume, so the new one is put in here and published
    // directly.
    VideoPlayerValue next = stateValue();
    next.volume = volume;
    publishValue(next);
    return true;
}

bool MpvVideoPlayer::doSetSpeed(double speed)
{
    // mpv takes speed as a plain factor, so unlike volume it is not scaled. Without a core this
    // fails and nothing is published.
    if (!setDouble("speed", speed))
        return false;
    VideoPlayerValue next = stateValue();
    next.playbackSpeed = speed;
    publishValue(next);
    return true;
}

bool MpvVideoPlayer::doDispose()
{
    cancelCheck();
    m_initTimer.stop();
    m_surfaceTimer.stop();
    // Ends an initialisation that is still waiting; once the gate is settled this has no effect.
    if (m_gate)
        m_gate->settle(VideoInitResult::failure(QStringLiteral("播放器已释放"), logTail()));
    releaseCore();
    return true;
}

} // namespace yj
