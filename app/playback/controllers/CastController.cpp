/*
 * Connects the cast sheet and the playback controls to device discovery and to the chosen
 * renderer. A search fills the device list from the manager's change signals; choosing a row
 * stores the device in CastState, and startCasting rebuilds a client from there, so casting needs
 * no running search. An address that still needs resolving is handed to the active play session
 * instead of being started on the renderer. Episode changes go through PlayerGlobals and the
 * session, not directly to the device.
 */
#include "playback/controllers/CastController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/Clock.h"
#include "playback/PlaySessionController.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/controllers/PlaybackScope.h"
#include "playback/controllers/PlayerController.h"
#include "playback/resolve/PlayUrlRules.h"
#include "playback/state/CastState.h"
#include "playback/state/PlayerGlobals.h"

#include <QJsonDocument>
#include <QTimer>
#include <QtDebug>

namespace yj {

namespace {
// Its initializer runs during static initialization and declares the controller type to the
// registry; the value itself is not needed.
const bool declaredCastController = ControllerRegistry::declare<CastController>();

// Gives an empty string when the index lies outside the list, for example with no episodes loaded.
QString currentEpisodeUrl()
{
    const auto &g = PlayerGlobals::instance();
    const auto &episodes = g.episodes();
    const int i = g.episodeIndex();
    return i >= 0 && i < episodes.size() ? episodes.at(i).url : QString();
}

QCoro::Task<void> runCastSheet()
{
    co_await DialogService::instance().open(QUrl(QString::fromLatin1(CastController::SheetPage)));
    // A controller registered by the sheet closed with its route; one that an
    // earlier cast registered for the watch page stays, its search stops.
    if (auto *c = ControllerRegistry::instance().find<CastController>())
        c->stopDeviceSearch();
}
} // namespace

CastController::CastController(QObject *parent) : Controller(parent), m_searcher(new SsdpSearcher(this)) {}

CastController::~CastController() = default;

// A coroutine that never suspends: local playback is paused before the call returns.
QCoro::Task<void> CastController::start()
{
    PlayerGlobals::instance().pauseVideoController();
    co_return;
}

void CastController::close() { stopDeviceSearch(); }

void CastController::setSearching(bool on)
{
    if (m_searching == on)
        return;
    m_searching = on;
    emit searchingChanged();
}

// Clearing the pointer makes a second call do nothing, so the paths that end a search can all call
// this.
void CastController::cancelStopTimer()
{
    if (m_stopTimer) {
        m_stopTimer->stop();
        m_stopTimer->deleteLater();
        m_stopTimer = nullptr;
    }
}

void CastController::startDeviceSearch()
{
    qInfo("=====查找TV");
    cancelStopTimer();
    setSearching(true);
    // The working rows and the list shown are both emptied, so devices of an earlier search do not
    // linger while the new one runs.
    m_rows.clear();
    m_devices.clear();
    emit devicesChanged();
    publish();

    m_searcher->stopSsdpSearch();
    QString error;
    DlnaManager *manager = m_searcher->startSsdpSearch(&error);
    if (!manager) {
        // The sheet keeps its spinner until it is closed.
        qWarning().noquote() << QStringLiteral("=====查找TV失败: ") + error;
        return;
    }
    // Remembers which manager belongs to this search; onManagerChanged compares the signal's
    // sender with it.
    m_listened = manager;
    connect(manager, &DlnaManager::devicesChanged, this, &CastController::onManagerChanged);

    m_stopTimer = Clock::makeTimer(StopSearchingMs, this, true);
    connect(m_stopTimer, &QTimer::timeout, this, [this] {
        // Running out of time just ends the searching display. The sockets stay open, and a device
        // that answers later is still added.
        if (m_searching) {
            setSearching(false);
            publish();
        }
    });
    m_stopTimer->start();
}

void CastController::stopDeviceSearch()
{
    cancelStopTimer();
    m_searcher->stopSsdpSearch();
}

void CastController::onManagerChanged()
{
    DlnaManager *manager = m_listened;
    // A signal from the manager of an earlier search is dropped here, so its devices cannot get
    // into the new list.
    if (!manager || manager != sender())
        return;
    // The signal does not say what changed, so all known devices are passed on again; the
    // duplicate check in onDevicesChanged absorbs the repeats.
    for (const QString &key : manager->keys())
        onDevicesChanged(key, manager->client(key));
}

void CastController::onDevicesChanged(const QString &urlBase, const MediaRendererClient &client)
{
    const QString name = client.description().friendlyName;
    // Such a device is left out before anything changes, so it neither ends the searching state
    // nor stops the timer.
    if (name.contains(QStringLiteral("Wireless")))
        return;
    qInfo().noquote() << QStringLiteral("==") + name;
    m_rows.append(QVariantMap{{"ip", urlBase}, {"name", name}, {"info", client.description().toVariant()}});
    // Names are the key and the earliest row wins: A, B and then A with another address leaves A
    // and B, with A keeping its first address.
    QVariantList unique;
    QStringList names;
    for (const QVariant &row : std::as_const(m_rows)) {
        const QString n = row.toMap().value("name").toString();
        if (names.contains(n))
            continue;
        names.append(n);
        unique.append(row);
    }
    m_rows = unique;
    m_devices = m_rows;
    emit devicesChanged();
    setSearching(false);
    cancelStopTimer();
    publish();
    QStringList texts;
    for (const QVariant &row : std::as_const(m_rows)) {
        const QVariantMap m = row.toMap();
        texts << QStringLiteral("{ip: %1, name: %2}").arg(m.value("ip").toString(), m.value("name").toString());
    }
    qInfo().noquote() << QStringLiteral("==[") + texts.join(", ") + ']';
}

// Casts the given address, or the current episode's if it is empty. With `resolved` set, the
// address is taken as final and the direct-media check is skipped.
void CastController::startCasting(const QString &given, bool resolved)
{
    const QString address = given.isEmpty() ? currentEpisodeUrl() : given;
    auto &cast = CastState::instance();
    cast.setIsCasting(true);
    qInfo().noquote() << QStringLiteral("===== 投屏URL: ") + address + QStringLiteral(" =====");
    // The client may go out of scope at the end of this method: its unawaited requests have
    // already taken their URL and body from it.
    const MediaRendererClient client(DeviceDescription::fromVariant(cast.castDevice()));
    client.sendSetAvTransportUri(address); // not awaited
    ensurePlaybackController<PlayerController>()->setStatusText(QStringLiteral("投屏中..."));
    if (auto *panel = ControllerRegistry::instance().find<DetailPanelController>())
        panel->setParseListVisible(false);

    // A resolved or direct address is cast as it is: sending it back to
    // resolution would resolve it again at every return.
    if (!resolved && !isDirectMediaAddress(address)) {
        qInfo("===== 投屏需要解析，重新加载当前选集 =====");
        if (PlaySessionController *s = PlaySessionController::active())
            s->playEpisodeUrl(currentEpisodeUrl());
        return;
    }
    client.sendPlay(); // not awaited
}

void CastController::chooseDevice(int row)
{
    if (row < 0 || row >= m_devices.size())
        return;
    const QVariantMap device = m_devices.at(row).toMap();
    auto &cast = CastState::instance();
    // The device has to be stored before startCasting, which takes no device argument and reads it
    // back from CastState.
    cast.setCastDevice(device.value("info").toMap());
    const QString name = device.value("name").toString();
    cast.setCastDeviceName(name);
    startCasting();
    showTextToast(QStringLiteral("正在投屏到 ") + name);
}

void CastController::castToCurrentDevice()
{
    startCasting();
    showTextToast(QStringLiteral("正在投屏到 ") + CastState::instance().castDeviceName());
}

// Uses the active session; the overload takes the session as an argument and accepts null.
void CastController::previousEpisode() { previousEpisode(PlaySessionController::active()); }

void CastController::previousEpisode(PlaySessionController *s)
{
    auto &g = PlayerGlobals::instance();
    // Local playback is paused even when there turns out to be no earlier episode.
    g.pauseVideoController();
    if (g.episodeIndex() <= 0) {
        showTextToast(QStringLiteral("已经是第一集了"));
        return;
    }
    const auto &episodes = g.episodes();
    // Clamps an index beyond the list: index 5 with 3 episodes gives 2, the last one, while index
    // 2 gives 1. An empty list gives -1 and ends the method below.
    const int previous = std::min(g.episodeIndex(), int(episodes.size())) - 1;
    if (previous < 0)
        return;
    g.setEpisodeIndex(previous);
    g.setEpisodeName(episodes.at(previous).name);
    // Position and intro flag belong to the episode being left, so they are reset before the
    // session is asked to play the next URL.
    g.savedPositionMs = 0;
    g.setPositionMs(0);
    ensurePlaybackController<PlayerController>()->introSkipped = false;
    const QString url = episodes.at(previous).url;
    // Without a session the selection still moves and the list is rebuilt, but nothing is loaded.
    if (s)
        s->playEpisodeUrl(url);
    if (auto *panel = ControllerRegistry::instance().find<DetailPanelController>())
        panel->rebuildEpisodeList();
}

void CastController::nextEpisode() { ensurePlaybackController<PlayerController>()->nextEpisode(); }

void CastController::exitCasting()
{
    // The cast flag is cleared before the episode is played again, so the session starts it with
    // casting already off.
    CastState::instance().setIsCasting(false);
    if (PlaySessionController *s = PlaySessionController::active())
        s->playEpisodeUrl(currentEpisodeUrl());
}

void CastController::switchDevice() { openCastDeviceSheet(); }

void CastController::openCastDeviceSheet()
{
    // While casting, the sheet may open even if local playback has not started, which is what lets
    // switchDevice work.
    if (!CastState::instance().isCasting() && !PlayerGlobals::instance().playbackStarted()) {
        showTextToast(QStringLiteral("请正常播放后再使用投屏功能"));
        return;
    }
    runCastSheet(); // completes when the sheet closes
}

} // namespace yj
