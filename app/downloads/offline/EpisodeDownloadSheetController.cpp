/*
 * Keeps the state behind a grid of episode tiles and turns a tap into a download. The constructor
 * copies the video, cover and episodes from PlayerGlobals and cuts the episodes into groups;
 * m_status, keyed by video and episode name, holds what is known of each episode. Changes to what
 * the grid shows end in changed(), from which the tile rows are rebuilt. tapAsync() marks a tile
 * pending and awaits the add, onAddRecorded() reports the outcome, and loadEpisodeDownloadStates()
 * replaces m_status from the controller's list. Both coroutines can outlive the object, so they
 * test a QPointer after awaiting.
 */
#include "downloads/offline/EpisodeDownloadSheetController.h"

#include "catalogue/detail/EpisodeRange.h"
#include "downloads/tasks/DownloadLog.h"
#include "frame/theme/ThemeState.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/SnackBarService.h"
#include "platform/time/Clock.h"
#include "playback/state/PlayerGlobals.h"

#include <QTimer>

namespace yj {

EpisodeDownloadSheetController::EpisodeDownloadSheetController(QObject *parent) : QObject(parent)
{
    const PlayerGlobals &g = PlayerGlobals::instance();
    m_video = g.videoName();
    m_cover = g.imgurl();
    m_episodes = g.episodes();
    // Range bounds count from 0 and `end` is inclusive, while labels count from 1: start 0 and end
    // 29 give "1-30".
    for (const EpisodeRange &r : episodeRanges(m_episodes.size())) {
        m_groups.append(m_episodes.mid(r.start, r.count()));
        m_labels.append(QStringLiteral("%1-%2").arg(r.start + 1).arg(r.end + 1));
    }
    setController(ControllerRegistry::instance().findOrCreate<DownloadController>());
    // Connected before the first emit below, so that emit already fills the tile model. Later
    // emits hand over all rows again, and update() works out which of them differ.
    connect(this, &EpisodeDownloadSheetController::changed, this, [this] {
        QList<QVariantMap> rows;
        for (const QVariant &tile : tiles())
            rows.append(tile.toMap());
        m_tileModel.update(rows);
    });
    emit changed();
    // Loaded on the next turn, so a test can hand in its own controller first.
    QTimer::singleShot(0, this, [this] { loadEpisodeDownloadStates(); });
}

// A coroutine resumed after this must not read m_closed, which is gone with the object; that is
// why `self` is tested first there.
EpisodeDownloadSheetController::~EpisodeDownloadSheetController() { m_closed = true; }

void EpisodeDownloadSheetController::setController(DownloadController *controller)
{
    // Drops the old controller's connections first, so addRecorded arrives from one controller at
    // a time.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &DownloadController::addRecorded, this, &EpisodeDownloadSheetController::onAddRecorded);
}

namespace {
// The sheet's snack bars: at the top, on the theme's background.
void sheetSnack(const QString &message, int ms)
{
    const bool dark = ThemeState::instance().isDark();
    SnackBarService::instance().showTitled(QString::fromUtf8("提示"), message, ms,
                                           dark ? QStringLiteral("#1E1E1E") : QStringLiteral("#FFFFFF"),
                                           dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#1B1C22"));
}
} // namespace

QString EpisodeDownloadSheetController::statusMessage(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::pending: return QStringLiteral("等待下载中");
    case DownloadStatus::downloading: return QStringLiteral("正在下载中");
    case DownloadStatus::paused: return QStringLiteral("已暂停");
    case DownloadStatus::completed: return QStringLiteral("已下载完成");
    case DownloadStatus::failed: return QStringLiteral("下载失败，请删除后重试");
    }
    return {};
}

void EpisodeDownloadSheetController::setCurrentGroup(int group)
{
    // An index out of range or the group already shown is ignored without a signal, so the tiles
    // are not rebuilt for nothing.
    if (group < 0 || group >= m_groups.size() || group == m_group)
        return;
    m_group = group;
    emit changed();
}

int EpisodeDownloadSheetController::globalIndex(int group, int place) const
{
    return globalEpisodeIndex(m_groups, group, place);
}

QVariantList EpisodeDownloadSheetController::tiles() const
{
    QVariantList list;
    // With no episodes there are no groups, yet m_group is still 0; this keeps at() below within
    // range.
    if (m_group >= m_groups.size())
        return list;
    for (const EpisodeLink &e : m_groups.at(m_group)) {
        const auto it = m_status.constFind(keyOf(e.name));
        list.append(QVariantMap{{QStringLiteral("key"), keyOf(e.name)},
                                {QStringLiteral("name"), e.name},
                                {QStringLiteral("status"), it == m_status.constEnd() ? -1 : int(*it)}});
    }
    return list;
}

QCoro::Task<void> EpisodeDownloadSheetController::loadEpisodeDownloadStates(bool refresh)
{
    QPointer<EpisodeDownloadSheetController> self(this);
    QPointer<DownloadController> controller = m_controller;
    if (!controller)
        co_return;
    co_await controller->loadDownloadTasks();
    // The sheet, the controller or both may have gone during the await. `self` comes first because
    // m_closed is a member.
    if (!self || !controller || m_closed)
        co_return;
    // Built from nothing rather than merged, so an episode whose task has left the controller's
    // list loses its state and can be tapped again.
    QHash<QString, DownloadStatus> map;
    for (const auto &t : controller->tasks()) {
        if (t->name != m_video)
            continue;
        map.insert(keyOf(t->episode), t->status);
        downloadLog((refresh ? QStringLiteral("刷新状态: ") : QStringLiteral("加载状态: ")) + t->episode
                    + QStringLiteral(" -> ") + downloadStatusText(t->status));
    }
    // An add still running keeps its tile pending: its own refresh follows.
    for (const QString &key : std::as_const(m_adding))
        if (!map.contains(key))
            map.insert(key, DownloadStatus::pending);
    m_status = map;
    emit changed();
}

void EpisodeDownloadSheetController::tap(int place) { tapAsync(place); }

QCoro::Task<void> EpisodeDownloadSheetController::tapAsync(int place)
{
    if (m_group >= m_groups.size() || place < 0 || place >= m_groups.at(m_group).size())
        co_return;
    const QString name = m_groups.at(m_group).at(place).name;
    const QString key = keyOf(name);
    // Any known state, failed included, only shows its message; a new add starts only for a tile
    // without an entry.
    if (const auto it = m_status.constFind(key); it != m_status.constEnd()) {
        sheetSnack(QString::fromUtf8("「") + name + QString::fromUtf8("」") + statusMessage(*it), 2000);
        co_return;
    }
    // The address comes from the flat episode list, so group and place are first turned into one
    // index.
    const QString address = m_episodes.value(globalIndex(m_group, place)).url;
    downloadLog(QString::fromUtf8("原始URL: ") + address);
    // Set before the await, so a second tap while the add is running finds an entry above and does
    // not add the episode twice.
    m_status.insert(key, DownloadStatus::pending);
    emit changed();
    // "已添加下载任务" comes when the controller has saved the task.

    QPointer<EpisodeDownloadSheetController> self(this);
    // Must be in place before the add starts: onAddRecorded() ignores ids that are not in this
    // set, and the signal can come before the await returns.
    m_adding.insert(key);
    if (m_adder)
        co_await m_adder(m_video, name, address, m_cover);
    else if (QPointer<DownloadController> c = m_controller)
        co_await c->addDownloadTask(m_video, name, address, m_cover);
    if (!self)
        co_return;
    m_adding.remove(key);
    // Refresh once soon and then every 2 s until the first tick after the
    // sheet has closed; each add has its own pair of timers.
    QTimer *first = Clock::makeTimer(FirstRefreshMs, this, true);
    connect(first, &QTimer::timeout, this, [this, first] {
        // This timer is done after one tick, so it is released whether or not the sheet is still
        // open.
        first->deleteLater();
        if (!m_closed)
            loadEpisodeDownloadStates(true);
    });
    first->start();
    QTimer *periodic = Clock::makeTimer(RefreshIntervalMs, this);
    connect(periodic, &QTimer::timeout, this, [this, periodic] {
        if (m_closed) {
            periodic->stop();
            periodic->deleteLater();
            return;
        }
        loadEpisodeDownloadStates(true);
    });
    periodic->start();
}

void EpisodeDownloadSheetController::onAddRecorded(const QString &id, bool stored)
{
    // The shared controller signals adds from elsewhere too; only those this sheet is waiting for
    // get a snack bar.
    if (!m_adding.contains(id) || !id.startsWith(m_video + '_'))
        return;
    if (stored) {
        // Cuts the video name and the "_" off the id, leaving the episode: "A_第3集" shows "第3集".
        sheetSnack(QString::fromUtf8("已添加下载任务: ") + id.mid(m_video.size() + 1), 1000);
        return;
    }
    // Nothing was added (the controller said why): the tile is free again.
    m_status.remove(id);
    emit changed();
}

} // namespace yj
