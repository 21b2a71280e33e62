/*
 * Drives offline playback from a list of downloaded tasks to a running player. A list enters
 * through open() or loadOfflinePlayback(), which sorts it, picks the episode to resume and hands
 * over to startOfflinePlayback(); that finds an address, creates the player, seeks to the stored
 * position and plays. The player reports back through onPlayerChanged() into cached fields, which
 * the page reads again on changed(). A switch saves the old position, resets the per-episode state
 * and runs the same start path again. Coroutines can resume after the page has gone or moved on,
 * so the start path checks a QPointer, m_disposed and m_generation after its awaits.
 */
#include "downloads/offline/OfflinePlayerController.h"

#include "downloads/engine/DownloadPaths.h"
#include "catalogue/detail/EpisodeOrder.h"
#include "downloads/offline/LocalMediaServer.h"
#include "downloads/offline/VideoHistoryDatabase.h"
#include "downloads/tasks/DownloadLog.h"
#include "frame/net/HttpClient.h"
#include "platform/device/SystemUi.h"
#include "platform/media/PlaybackFocus.h"
#include "platform/overlays/SnackBarService.h"
#include "platform/time/Clock.h"
#include "playback/player/VideoPlayer.h"
#include "playback/player/VideoPlayerFactory.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace yj {

namespace {

// The choices speedItems() offers, in the order shown. setSpeed() does not check against them, so
// it takes other values too.
constexpr double Speeds[] = {0.75, 1.0, 1.25, 1.5, 2.0};

void snack(const QString &title, const QString &message, int ms)
{
    SnackBarService::instance().showTitled(title, message, ms);
}

// Turns a task map from QML back into a DownloadTask by way of JSON text, because fromMap() takes
// nlohmann JSON. Gives nullopt when the text does not parse or fromMap() refuses the result.
std::optional<DownloadTask> taskFromVariant(const QVariant &value)
{
    QVariantMap map = value.toMap();
    map.remove(QStringLiteral("statusText"));
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
    // The last argument turns exceptions off: text that does not parse gives a discarded value,
    // tested next, instead of a throw.
    const auto parsed = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    // The map form keeps the column order; a QVariantMap sorts its keys.
    nlohmann::ordered_json ordered = nlohmann::ordered_json::object();
    // Walking Keys fixes the column order and fills a key the map lacks with null, so fromMap()
    // finds each of them present.
    for (const char *key : DownloadTask::Keys)
        ordered[key] = parsed.contains(key) ? parsed[key] : nlohmann::ordered_json(nullptr);
    // JSON text does not keep a whole double apart from an integer: a progress of 1.0 is written
    // as 1 and parsed as an integer, while 0.5 stays a double. Both fields are turned back into
    // doubles so that the type does not depend on the value.
    if (ordered["progress"].is_number_integer())
        ordered["progress"] = ordered["progress"].get<double>();
    if (ordered["speed"].is_number_integer())
        ordered["speed"] = ordered["speed"].get<double>();
    return DownloadTask::fromMap(ordered);
}

} // namespace

OfflinePlayerController::OfflinePlayerController(QObject *parent) : QObject(parent)
{
    m_hideTimer = Clock::makeTimer(ControlsHideMs, this, true);
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        // The controls stay while the episode panel is open. setEpisodePanelOpen() starts the
        // countdown again when the panel closes.
        if (!m_disposed && !m_episodePanelOpen) {
            m_controlsVisible = false;
            emit changed();
        }
    });
    // Another player takes over: ours stops where it is.
    connect(&PlaybackFocus::instance(), &PlaybackFocus::focusTaken, this, [this](QObject *holder) {
        // The holder is compared because this controller takes the focus too, and must not pause
        // its own player when it does.
        if (holder != this && m_player)
            m_player->pause();
    });
}

// The page may have called dispose() already; the second call returns at once.
OfflinePlayerController::~OfflinePlayerController() { dispose(); }

QList<DownloadTask> OfflinePlayerController::sortEpisodes(const QList<DownloadTask> &tasks)
{
    if (tasks.isEmpty())
        return tasks;
    // The qualifier is needed: inside the class the plain name finds this static member, which
    // hides the free function in the namespace.
    return yj::sortEpisodes(tasks, [](const DownloadTask &t) { return t.episode; });
}

// The hours are dropped: 3725000 ms is 3725 s, which is 62 min 5 s, and 62 % 60 leaves "02:05".
QString OfflinePlayerController::formatMinutesSeconds(qint64 ms)
{
    if (ms < 0)
        return QStringLiteral("00:00");
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString OfflinePlayerController::speedLabel(double speed)
{
    // The 'g' format drops trailing zeros, so 1.0 comes out as "1" and gets its ".0" back below,
    // while 1.25 already has its point and is kept.
    QString text = QString::number(speed, 'g', 6);
    if (!text.contains('.'))
        text += QStringLiteral(".0");
    return text + 'x';
}

// Maps that do not convert are skipped without a message. If none converts, the empty list ends in
// the "no video file" failure of loadOfflinePlayback().
void OfflinePlayerController::open(const QVariantList &tasks, const QString &dramaName)
{
    QList<DownloadTask> list;
    for (const QVariant &v : tasks)
        if (auto t = taskFromVariant(v))
            list << *t;
    loadOfflinePlayback(list, dramaName);
}

QCoro::Task<void> OfflinePlayerController::loadOfflinePlayback(QList<DownloadTask> tasks, QString dramaName)
{
    // The object can be destroyed while an await is pending. The QPointer lives in the coroutine
    // frame and turns null then, so it must be tested before a member is touched.
    QPointer<OfflinePlayerController> self(this);
    // The user starts watching here: the watch page under us stops.
    PlaybackFocus::instance().take(this);
    m_dramaName = dramaName;
    m_episodes = sortEpisodes(tasks);
    m_loading = true;
    emit changed();
    emit episodesChanged();
    // findResumeEpisode() calls first() on the list, which needs at least one episode, so an empty
    // list must end here.
    if (m_episodes.isEmpty()) {
        m_loading = false;
        fail(QStringLiteral("无法找到视频文件"));
        co_return;
    }
    const DownloadTask resume = co_await findResumeEpisode();
    if (!self || m_disposed)
        co_return;
    m_current = resume;
    m_loading = false;
    emit changed();
    emit episodesChanged();
    // The marks are loaded before the start, so the episode list is complete while the player is
    // still being set up.
    co_await refreshMarks();
    if (!self || m_disposed)
        co_return;
    co_await startOfflinePlayback();
}

// Looks up each episode of this list by name and keeps the resumable record with the latest
// last_play_time. With episode 1 played at 100 and episode 3 at 200, episode 3 is chosen. With
// equal times the earlier one in the sorted order stays, because the comparison is strict. The
// first episode is the answer when nothing is resumable, and also when a single read fails, even
// if a candidate was found before it.
QCoro::Task<DownloadTask> OfflinePlayerController::findResumeEpisode()
{
    auto &db = VideoHistoryDatabase::instance();
    std::optional<PlaybackPositionRecord> latest;
    for (const DownloadTask &episode : m_episodes) {
        const auto found = co_await db.findPlaybackPosition(m_dramaName, episode.episode);
        if (!found.ok) {
            // A store that cannot be read must not keep the page loading.
            downloadLog(QStringLiteral("读取播放历史失败，从第一集开始播放"));
            co_return DownloadTask(m_episodes.first()); // a copy: co_return moves from what it is given
        }
        if (found.record && found.record->isResumable()
            && (!latest || found.record->last_play_time > latest->last_play_time))
            latest = found.record;
    }
    if (!latest) {
        downloadLog(QStringLiteral("无播放历史，从第一集开始播放"));
        co_return DownloadTask(m_episodes.first()); // a copy: co_return moves from what it is given
    }
    for (const DownloadTask &episode : m_episodes) {
        if (episode.episode == latest->episode_name) {
            downloadLog(QStringLiteral("找到最近播放的剧集: ") + episode.episode);
            co_return episode;
        }
    }
    co_return DownloadTask(m_episodes.first()); // a copy: co_return moves from what it is given
}

// Rebuilds the set of episode names that have a stored position. When the store cannot be read the
// set ends up empty, so no marks are shown rather than old ones. The signal goes out in both
// cases, which also makes the page read the "current" flags again after a switch.
QCoro::Task<void> OfflinePlayerController::refreshMarks()
{
    QPointer<OfflinePlayerController> self(this);
    const auto list = co_await VideoHistoryDatabase::instance().listPlaybackPositions(m_dramaName);
    if (!self)
        co_return;
    m_marked.clear();
    if (list)
        for (const auto &r : *list)
            if (r.position_seconds >= 1)
                m_marked.insert(r.episode_name);
    emit episodesChanged();
}

// Maps a task to something the player can open, by its isM3U8 value: 0 is a single file, 1 an HLS
// folder, and another value gives nullopt. A nullopt alone means there is no usable file; with
// serverError filled it means the file was there but the server did not start. For HLS the server
// is left running on the task's folder.
QCoro::Task<std::optional<QString>> OfflinePlayerController::resolveOfflinePlayUrl(DownloadTask task,
                                                                                   QString *serverError)
{
    if (!task.localFilePath || task.localFilePath->isEmpty())
        co_return std::nullopt;
    const QString path = *task.localFilePath;
    downloadLog(QStringLiteral("task.isM3U8: ") + QString::number(task.isM3U8));
    downloadLog(QStringLiteral("localPath: ") + path);
    const QString downloads = download_paths::downloadsDir();
    if (task.isM3U8 == 0) {
        // Only a file that the downloads made: a direct child of downloads/.
        if (download_paths::isDirectChild(downloads, path) && QFileInfo(path).isFile()) {
            downloadLog(QStringLiteral("MP4 文件存在: ") + path);
            co_return path;
        }
        co_return std::nullopt;
    }
    if (task.isM3U8 != 1)
        co_return std::nullopt;
    // The stored path may name the playlist or its folder. "downloads/a" becomes
    // "downloads/a/index.m3u8", and "downloads/a/x.m3u8" is kept; in both cases the folder to
    // serve is "downloads/a".
    const QString playlist = path.endsWith(QLatin1String(".m3u8")) ? path : path + QStringLiteral("/index.m3u8");
    downloadLog(QStringLiteral("M3U8 文件路径: ") + playlist);
    const QString folder = playlist.left(playlist.lastIndexOf('/'));
    QFile file(playlist);
    // The tests run left to right, so a folder that is not a direct child of downloads/ is refused
    // before the file is opened.
    if (!download_paths::isDirectChild(downloads, folder) || !QFileInfo(playlist).isFile()
        || !file.open(QIODevice::ReadOnly)) {
        downloadLog(QStringLiteral("M3U8 文件不存在"));
        co_return std::nullopt;
    }
    downloadLog(QStringLiteral("原始 M3U8 内容前500字符: "));
    // UTF-8 needs at most four bytes for a character, so 4000 bytes are enough for the 500
    // characters logged, and a long playlist is not read whole.
    qInfo().noquote() << QString::fromUtf8(file.read(4000)).left(500);
    QPointer<OfflinePlayerController> self(this);
    const auto started = LocalMediaServer::instance().startServing(folder);
    if (!started.ok()) {
        downloadLog(QStringLiteral("本地服务器启动失败: ") + started.error);
        if (serverError)
            *serverError = started.error;
        co_return std::nullopt;
    }
    // Waits ServerSettleMs after the start before the address is handed out. The page may go
    // during the wait, hence the check after it; the caller tests m_disposed and the generation.
    co_await Clock::delay(ServerSettleMs);
    if (!self)
        co_return std::nullopt;
    const QString address = LocalMediaServer::instance().playlistUrl();
    downloadLog(QStringLiteral("iOS HTTP 播放 URL: ") + address);
    co_return address;
}

// Starts m_current from the beginning of the chain: address, server check for HLS, player,
// initialisation, stored position, play. Expects that an earlier player has been dropped already,
// as switchOfflineEpisode() does. Each way out with an error goes through fail(), while a start
// that has been overtaken ends silently.
QCoro::Task<void> OfflinePlayerController::startOfflinePlayback()
{
    QPointer<OfflinePlayerController> self(this);
    if (!m_current)
        co_return;
    // Numbers this start so that a later one can overtake it. If start 4 is waiting when a switch
    // begins start 5, start 4 resumes, sees 4 != 5 and returns without touching the new episode's
    // state. dispose() raises the number too.
    const int generation = ++m_generation;
    // A copy, because m_current can change to another episode during the awaits below.
    const DownloadTask task = *m_current;
    if (m_failed) {
        m_failed = false;
        emit changed();
    }
    QString serverError;
    const auto address = co_await resolveOfflinePlayUrl(task, &serverError);
    if (!self || m_disposed || generation != m_generation)
        co_return;
    // Tested before the missing address: a server that did not start also gives no address, and
    // would otherwise be reported as a missing file.
    if (!serverError.isEmpty()) {
        fail(QStringLiteral("无法连接到本地服务器: ") + serverError);
        co_return;
    }
    if (!address) {
        fail(QStringLiteral("无法找到视频文件"));
        co_return;
    }
    downloadLog(QStringLiteral("播放 URL: ") + *address);

    VideoPlayer *player = nullptr;
    if (task.isM3U8 == 1) {
        downloadLog(QStringLiteral("测试服务器连接..."));
        // Asks the server for the playlist once before a player is built, so a connection problem
        // is reported as such and not as a video that failed to load.
        const HttpResult result = co_await HttpClient::send(HttpRequest::get(*address, 10));
        if (!self || m_disposed || generation != m_generation)
            co_return;
        // Only for the log, with 0 when the failure carries no status. Whether to go on is decided
        // by result.ok().
        const int status = result.ok() ? result.reply->status : result.failure->status.value_or(0);
        downloadLog(QStringLiteral("服务器响应状态码: ") + QString::number(status));
        if (!result.ok()) {
            const QString error = describeNetworkError(*result.failure);
            downloadLog(QStringLiteral("服务器连接失败: ") + error);
            fail(QStringLiteral("无法连接到本地服务器: ") + error);
            co_return;
        }
        player = VideoPlayerFactory::create(VideoSource{*address, {}, VideoFormatHint::Hls}, this);
    } else {
        player = VideoPlayerFactory::createLocalFile(*address, this);
    }
    m_player = player;
    // Connected before initialize(), so that values reported during initialisation reach the page
    // as well.
    connect(player, &VideoPlayer::valueChanged, this, &OfflinePlayerController::onPlayerChanged);
    // A new player knows nothing of a speed set while there was none; m_speed has kept it.
    player->setPlaybackSpeed(m_speed);
    emit playerChanged();

    const VideoInitResult init = co_await player->initialize();
    if (!self || m_disposed || generation != m_generation)
        co_return;
    if (!init.ok) {
        downloadLog(QStringLiteral("视频初始化失败: ") + init.error);
        // The player's own description may already begin so.
        const QString prefix = QStringLiteral("视频加载失败: ");
        fail(init.error.startsWith(prefix) ? init.error : prefix + init.error);
        co_return;
    }
    downloadLog(QStringLiteral("视频初始化成功"));
    // From here on saveOfflinePosition() may write. Before this point there is no real position,
    // and a save would overwrite the stored one with zero.
    m_initialised = true;
    m_durationUs = player->value().durationUs;
    emit changed();
    // Awaited before play(), so that playback begins at the stored position and not at the start
    // of the video. The player can be dropped meanwhile, hence the test of m_player after it.
    co_await restoreOfflinePosition(generation);
    if (!self || m_disposed || generation != m_generation || !m_player)
        co_return;
    m_player->play();
    showControls();
}

void OfflinePlayerController::fail(const QString &message)
{
    snack(QStringLiteral("错误"), message, 3000);
    // Flag and text are both set before the signal, because failureText() returns an empty string
    // while m_failed is false.
    m_failed = true;
    m_failureText = message;
    emit changed();
}

// Seeks the new player to the stored position. A failed read carries no record and is treated like
// an episode without history: playback starts at the beginning.
QCoro::Task<void> OfflinePlayerController::restoreOfflinePosition(int generation)
{
    QPointer<OfflinePlayerController> self(this);
    const QString episode = m_current->episode;
    const auto found = co_await VideoHistoryDatabase::instance().findPlaybackPosition(m_dramaName, episode);
    if (!self || m_disposed || generation != m_generation || !m_player)
        co_return;
    const auto &record = found.record;
    downloadLog(QStringLiteral("加载历史: ") + m_dramaName + QStringLiteral(" - ") + episode
                + QStringLiteral(", 位置: ")
                + (record ? QString::number(record->position_seconds) : QStringLiteral("null")) + 's');
    if (!record || !record->isResumable())
        co_return;
    // The record counts in seconds, the cached field in microseconds and the player in
    // milliseconds: 75 s becomes 75000000 here and 75000 in the seek. Setting the field directly
    // lets the page show the target without waiting for the player's next report.
    m_positionUs = record->position_seconds * 1000000;
    m_player->seekTo(record->position_seconds * 1000);
    emit changed();
    downloadLog(QStringLiteral("恢复历史位置: ") + QString::number(record->position_seconds) + 's');
    snack(QStringLiteral("继续播放"), episode + QStringLiteral(" - ") + formatMinutesSeconds(positionMs()), 2000);
}

// Copies the player's values into the cached fields. The position kept here is also the one
// saveOfflinePosition() stores.
void OfflinePlayerController::onPlayerChanged()
{
    if (m_disposed || !m_player)
        return;
    const VideoPlayerValue &v = m_player->value();
    m_positionUs = v.positionUs;
    m_durationUs = v.durationUs;
    m_playing = v.isPlaying;
    emit changed();
}

QCoro::Task<void> OfflinePlayerController::saveOfflinePosition()
{
    if (!m_initialised || !m_player || !m_current)
        co_return;
    // The record is built before the await, so later changes to the current episode or the
    // position do not reach it.
    const auto record = makePlaybackPosition(m_dramaName, m_current->episode, m_positionUs, m_durationUs);
    co_await VideoHistoryDatabase::instance().upsertPlaybackPosition(record);
    downloadLog(QStringLiteral("保存历史: ") + record.drama_name + QStringLiteral(" - ") + record.episode_name
                + QStringLiteral(", 位置: ") + QString::number(record.position_seconds) + 's');
}

void OfflinePlayerController::switchEpisode(int index)
{
    if (index >= 0 && index < m_episodes.size())
        switchOfflineEpisode(m_episodes.at(index));
}

QCoro::Task<void> OfflinePlayerController::switchOfflineEpisode(DownloadTask task)
{
    // Choosing the episode that is already current does nothing, so its player keeps running.
    if (m_disposed || (m_current && m_current->id == task.id))
        co_return;
    QPointer<OfflinePlayerController> self(this);
    // Must come before the resets below: the save reads m_current, m_positionUs and m_initialised,
    // which still describe the old episode here.
    co_await saveOfflinePosition();
    if (!self || m_disposed)
        co_return;
    m_current = task;
    m_initialised = false;
    m_speed = 1.0;
    m_longPressing = false;
    m_positionUs = 0;
    m_durationUs = 0;
    m_playing = false;
    dropPlayer();
    emit changed();
    co_await refreshMarks();
    if (!self || m_disposed)
        co_return;
    co_await startOfflinePlayback();
}

// Lets go of the current player in a fixed order. The signals are cut first, so nothing the old
// player emits while closing reaches the state of the next episode. m_player is cleared and
// announced before dispose(), so the page can unbind from a player that still works. deleteLater()
// puts the deletion off to the event loop, for calls still running inside the player.
void OfflinePlayerController::dropPlayer()
{
    if (!m_player)
        return;
    VideoPlayer *old = m_player;
    disconnect(old, nullptr, this, nullptr);
    m_player = nullptr;
    emit playerChanged();
    old->dispose();
    old->deleteLater();
}

void OfflinePlayerController::toggleFullscreen()
{
    if (m_disposed)
        return;
    m_fullscreen = !m_fullscreen;
    m_episodePanelOpen = false;
    emit changed();
    SystemUi &ui = SystemUi::current();
    if (m_fullscreen) {
        ui.setImmersiveSticky();
        ui.setPreferredOrientations({ScreenOrientation::LandscapeLeft, ScreenOrientation::LandscapeRight});
    } else {
        ui.setManualMode({QStringLiteral("top"), QStringLiteral("bottom")});
        ui.setPreferredOrientations({ScreenOrientation::PortraitUp, ScreenOrientation::PortraitDown});
    }
}

void OfflinePlayerController::setEpisodePanelOpen(bool open)
{
    if (m_episodePanelOpen == open || m_disposed)
        return;
    m_episodePanelOpen = open;
    emit changed();
    // The hide timer may have fired without effect while the panel was open; showing the controls
    // again gives them a fresh countdown.
    if (!open && m_controlsVisible)
        showControls();
}

void OfflinePlayerController::showControls()
{
    if (m_disposed)
        return;
    m_controlsVisible = true;
    emit changed();
    // start() on a running timer begins again, so each call keeps the controls for another full
    // ControlsHideMs.
    m_hideTimer->start();
}

void OfflinePlayerController::hideControls()
{
    m_controlsVisible = false;
    // Without the stop, an old countdown would fire later and announce a change that is none.
    m_hideTimer->stop();
    emit changed();
}

void OfflinePlayerController::tapVideo()
{
    if (m_controlsVisible)
        hideControls();
    else
        showControls();
}

// Keeps the target within the video: with a duration of 60000 ms, 70000 becomes 60000 and -5000
// becomes 0. While the duration is still 0, each target becomes 0.
void OfflinePlayerController::seekTo(qint64 ms)
{
    if (!m_player)
        return;
    const qint64 target = std::clamp<qint64>(ms, 0, durationMs());
    m_player->seekTo(target);
    showControls();
}

// Counts from the last reported position and leaves the limits to seekTo(): 4000 - 10000 gives
// -6000, which ends at 0.
void OfflinePlayerController::seekBy(qint64 deltaMs) { seekTo(positionMs() + deltaMs); }

void OfflinePlayerController::togglePlayPause()
{
    if (!m_player)
        return;
    // Asks the player itself and not m_playing, which only follows its reports.
    if (!m_player->value().isPlaying) {
        // Taken again on each resume, because another player may have taken the focus since and
        // paused this one.
        PlaybackFocus::instance().take(this);
        m_player->play();
        showControls();
    } else {
        m_player->pause();
    }
}

void OfflinePlayerController::setSpeed(double speed)
{
    // Kept even without a player; startOfflinePlayback() applies it to the one it creates.
    m_speed = speed;
    if (m_player)
        m_player->setPlaybackSpeed(speed);
    emit changed();
    showControls();
    snack(QStringLiteral("倍速"), speedLabel(speed), 1000);
}

void OfflinePlayerController::showSpeedSheet() { emit speedSheetRequested(); }

void OfflinePlayerController::startLongPress()
{
    // Repeated calls during one press are ignored, so the vibration and the message come once.
    if (m_longPressing || m_disposed)
        return;
    m_longPressing = true;
    if (m_player)
        m_player->setPlaybackSpeed(2.0);
    m_speed = 2.0;
    emit changed();
    SystemUi::current().heavyImpact();
    snack(QStringLiteral("长按倍速"), QStringLiteral("2.0x"), 1000);
}

void OfflinePlayerController::endLongPress()
{
    // A switch clears m_longPressing, so a finger lifted after it does not change the speed of the
    // new episode's player.
    if (!m_longPressing)
        return;
    m_longPressing = false;
    if (m_player)
        m_player->setPlaybackSpeed(1.0);
    m_speed = 1.0;
    emit changed();
}

void OfflinePlayerController::dispose()
{
    if (m_disposed)
        return;
    // Has to run before dropPlayer(), since the save returns early without a player. A QCoro task
    // starts running at the call, so the record is already taken from the members when the lines
    // below change them.
    saveOfflinePosition(); // not awaited: the write itself needs no page
    m_disposed = true;
    // Start chains still waiting see another number when they resume and give up.
    ++m_generation;
    PlaybackFocus::instance().release(this);
    m_hideTimer->stop();
    LocalMediaServer::instance().stopServing();
    dropPlayer();
    SystemUi &ui = SystemUi::current();
    ui.setManualMode({QStringLiteral("top"), QStringLiteral("bottom")});
    ui.setPreferredOrientations({ScreenOrientation::PortraitUp, ScreenOrientation::PortraitDown});
}

// Compares ids, not names. Gives -1 when no episode is chosen yet or the current one is not in the
// list.
int OfflinePlayerController::currentIndex() const
{
    if (!m_current)
        return -1;
    for (int i = 0; i < m_episodes.size(); ++i)
        if (m_episodes.at(i).id == m_current->id)
            return i;
    return -1;
}

// Builds the list anew at each read. The current episode is never marked, even when it has a
// stored position. The page reads this again on episodesChanged(), not on changed().
QVariantList OfflinePlayerController::episodeItems() const
{
    QVariantList list;
    const int current = currentIndex();
    for (int i = 0; i < m_episodes.size(); ++i) {
        const DownloadTask &t = m_episodes.at(i);
        list.append(QVariantMap{{QStringLiteral("name"), t.episode},
                                {QStringLiteral("id"), t.id},
                                {QStringLiteral("current"), i == current},
                                {QStringLiteral("marked"), i != current && m_marked.contains(t.episode)}});
    }
    return list;
}

QVariantList OfflinePlayerController::speedItems() const
{
    QVariantList list;
    for (double s : Speeds)
        list.append(QVariantMap{{QStringLiteral("value"), s}, {QStringLiteral("label"), speedLabel(s)}});
    return list;
}

} // namespace yj
