/*
 * Carries one viewing from the route's arguments to a playing episode and a saved record. start()
 * resets the shared globals and launches loadVideoDetail(), which fills the lines and hands over
 * to resumeFromWatchHistory(), which picks the place and calls playEpisodeUrl(). That either
 * starts the player or a cast at once, or asks the parse interfaces, whose answer enters through
 * playResolvedUrl(). The coroutines can outlive their page, so after a wait they check that the
 * controller exists, is open and still belongs to the newest load. The private flags mainly decide
 * what a save may write.
 */
#include "playback/PlaySessionController.h"

#include "catalogue/records/WatchRecordLists.h"
#include "catalogue/search/VideoSearchState.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/memory/HeapRelease.h"
#include "platform/device/SystemUi.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "playback/controllers/CastController.h"
#include "playback/controllers/DanmakuController.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/controllers/LineListController.h"
#include "playback/controllers/ParseController.h"
#include "playback/controllers/PlaybackScope.h"
#include "playback/controllers/PlayerController.h"
#include "playback/resolve/PlayUrlRules.h"
#include "playback/state/CastState.h"
#include "playback/state/PlayerGlobals.h"

#include <QPointer>
#include <QtDebug>

namespace yj {

namespace {

// The initialiser is run for its side effect, the declaration to the registry; the value itself is
// not read.
const bool declaredPlaySessionController = ControllerRegistry::declare<PlaySessionController>();

constexpr auto WatchRoute = "/kan";
constexpr auto SearchRoute = "/sousuo";
const QStringList DetailUpdate{QStringLiteral("xiangqing")};

// Only loadVideoDetail() advances this. resumeFromWatchHistory() merely reads it, because a resume
// belongs to the load that led to it.
quint64 g_loadGeneration = 0;
// A QPointer, so active() turns null by itself if the controller is destroyed without close().
QPointer<PlaySessionController> g_active;

void lockPhonesToPortrait()
{
    if (!isWideScreen())
        SystemUi::current().setPreferredOrientations({ScreenOrientation::PortraitUp, ScreenOrientation::PortraitDown});
}

// May be null when no panel is registered, so the result is tested before use. Results of
// ensurePlaybackController are used without such a test.
DetailPanelController *detailPanel() { return ControllerRegistry::instance().find<DetailPanelController>(); }

} // namespace

PlaySessionController::PlaySessionController(QObject *parent) : Controller(parent)
{
    auto &g = PlayerGlobals::instance();
    // The play state lives in the globals; this page's bindings follow it.
    for (auto signal : {&PlayerGlobals::videoNameChanged, &PlayerGlobals::sourceNameChanged,
                        &PlayerGlobals::episodeNameChanged, &PlayerGlobals::imgurlChanged,
                        &PlayerGlobals::noDetailDataChanged, &PlayerGlobals::lineIndexChanged,
                        &PlayerGlobals::episodeIndexChanged, &PlayerGlobals::listsChanged})
        connect(&g, signal, this, &PlaySessionController::stateChanged);
    // A position published by the player (or a choice) is what the record
    // saves from then on.
    connect(&g, &PlayerGlobals::positionMsChanged, this, [this] {
        // A reset also moves the position, and so can stopping the player during close(). Neither
        // is a place the viewer reached, so neither may replace the restored position in the
        // record.
        if (!m_resetting && !m_closed)
            m_positionPublished = true;
    });
}

PlaySessionController::~PlaySessionController() = default;

PlaySessionController *PlaySessionController::active() { return g_active.data(); }

quint64 PlaySessionController::currentLoadGeneration() { return g_loadGeneration; }

void PlaySessionController::becomeActive()
{
    // A closed session cannot become active again, so a late call cannot displace the session of a
    // newer page.
    if (!m_closed)
        g_active = this;
}

void PlaySessionController::setRouteArguments(const QVariantMap &arguments) { m_explicitArguments = arguments; }

QVariantMap PlaySessionController::routeArguments() const
{
    // Tests whether arguments were set, not whether they hold anything: an empty map set
    // explicitly still wins over the route.
    if (m_explicitArguments)
        return *m_explicitArguments;
    // The page that registered this controller is the newest "/kan".
    const auto &stack = Navigator::instance().stack();
    // Searched from the top of the stack down, so with two watch pages open the upper one's
    // arguments are found.
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        if (it->name == QLatin1String(WatchRoute))
            return it->arguments;
    }
    return {};
}

// ---- reads of the play state ------------------------------------------------

QString PlaySessionController::videoName() const { return PlayerGlobals::instance().videoName(); }
QString PlaySessionController::sourceName() const { return PlayerGlobals::instance().sourceName(); }
QString PlaySessionController::posterUrl() const { return PlayerGlobals::instance().imgurl(); }
QString PlaySessionController::episodeName() const { return PlayerGlobals::instance().episodeName(); }
// The address is a plain field of the globals without a change signal, so start() and
// playEpisodeUrl() emit stateChanged themselves after setting it.
QString PlaySessionController::playAddress() const { return PlayerGlobals::instance().currentPlayUrl; }
bool PlaySessionController::noData() const { return PlayerGlobals::instance().noDetailData(); }
bool PlaySessionController::playingDownloaded() const { return PlayerGlobals::instance().playingDownloaded; }
int PlaySessionController::lineCount() const { return int(PlayerGlobals::instance().playbackLines().size()); }
int PlaySessionController::lineIndex() const { return PlayerGlobals::instance().lineIndex(); }
int PlaySessionController::episodeIndex() const { return PlayerGlobals::instance().episodeIndex(); }
qint64 PlaySessionController::positionMs() const { return PlayerGlobals::instance().positionMs(); }
qint64 PlaySessionController::resumePositionMs() const { return PlayerGlobals::instance().savedPositionMs; }
// A reference into the globals, not a copy: the next setPlaybackLines() changes what the caller
// sees.
const PlaybackLines &PlaySessionController::lines() const { return PlayerGlobals::instance().playbackLines(); }
const QList<EpisodeLink> &PlaySessionController::currentEpisodes() const { return PlayerGlobals::instance().episodes(); }
QStringList PlaySessionController::lineLabels() const { return PlayerGlobals::instance().lineLabels(); }
QStringList PlaySessionController::episodeNames() const { return PlayerGlobals::instance().episodeNames(); }
QString PlaySessionController::detailUrl() const { return PlayerGlobals::instance().detailurl; }
QVariant PlaySessionController::detailUa() const { return PlayerGlobals::instance().detailua; }

std::array<QString, 5> PlaySessionController::webFields() const
{
    const auto &g = PlayerGlobals::instance();
    // The order is the one loadVideoDetail() uses when it fills these fields; callers tell them
    // apart by index alone.
    return {g.searchUrl, g.detaillist, g.detailxl, g.detailjs, g.detailjsurl};
}

void PlaySessionController::setNoData(bool on) { PlayerGlobals::instance().setNoDetailData(on); }

void PlaySessionController::setPositionMs(qint64 ms)
{
    // Set here directly, so the position counts as published even when the globals signal no
    // change.
    m_positionPublished = true;
    PlayerGlobals::instance().setPositionMs(ms);
}

// ---- viewing start and end --------------------------------------------------

void PlaySessionController::resetPlayerState()
{
    // Brackets the reset so that the position handler in the constructor ignores the change it
    // causes.
    m_resetting = true;
    PlayerGlobals::instance().resetForViewing();
    m_resetting = false;
    // Leaves the saved position to be applied at the next player initialisation. The flags below
    // make a save keep the stored place until a resume has run.
    restoredPosition = false;
    m_resumed = false;
    m_positionPublished = false;
    PlayerGlobals::instance().currentPlayUrl.clear();
    PlayerGlobals::instance().savedPositionMs = 0;
}

QCoro::Task<void> PlaySessionController::start()
{
    becomeActive();
    // Has to come before the arguments are read into the globals, since the reset would wipe them.
    // It also ends a previous downloaded viewing, whose flag would otherwise block the saves.
    resetPlayerState();
    auto &g = PlayerGlobals::instance();
    SystemUi::current().setDarkBarStyle();
    g.setScreenLocked(false);
    const QVariantMap args = routeArguments();
    const QVariant download = args.value(QStringLiteral("download"));
    // Only a real bool selects this branch. The text "true" would pass toBool() too, but fails the
    // type test and goes on to the normal detail load.
    if (download.typeId() == QMetaType::Bool && download.toBool()) {
        // A downloaded episode plays from its file; no detail is loaded.
        const QVariant name = args.value(QStringLiteral("name"));
        if (name.typeId() == QMetaType::QString) {
            g.setVideoName(name.toString());
            m_nameFromRoute = true;
        }
        g.setEpisodeName(args.value(QStringLiteral("episode")).toString());
        // This flag makes saveWatchRecord() and saveFavourite() return without writing. No player
        // is started here: the address is only stored and announced.
        g.playingDownloaded = true;
        g.currentPlayUrl = args.value(QStringLiteral("downloadurl")).toString();
        emit stateChanged();
        publish(DetailUpdate);
        co_return;
    }
    lockPhonesToPortrait();
    SystemUi::current().setManualMode({QStringLiteral("top"), QStringLiteral("bottom")});
    // The coroutine runs at once up to its first real wait, so the names from the arguments are
    // already in the globals when the update below is published.
    loadVideoDetail(); // not awaited: the page shows its loading view meanwhile
    publish(DetailUpdate);
}

void PlaySessionController::close()
{
    if (m_closed)
        return;
    // Set before the player is stopped below, so that a position change caused by the stop is not
    // taken as published. The save at the end does not test this flag and still runs.
    m_closed = true; // answers of loads still running are dropped from now on
    // A newer page may already have become active; its entry must stay.
    if (g_active == this)
        g_active = nullptr;
    auto &g = PlayerGlobals::instance();
    g.nextPlayGeneration(); // parse answers and initialisations in flight are dropped
    CastState::instance().setIsCasting(false);
    SystemUi::current().setDarkBarStyle();
    lockPhonesToPortrait();
    g.stopVideoController();
    g.setSniffing(false);
    g.setAdGateUp(false);
    g.setNoDetailData(false);
    g.setAllLinesFailed(false);
    // Follows stopVideoController(), and relies on m_resumed and m_positionPublished, which
    // close() leaves as the viewing set them.
    saveWatchRecord(); // not awaited; it copies what it writes first
    releaseHeapAfterClose(); // the viewing's player, lists and danmaku go with the page
}

// ---- detail load and resume -------------------------------------------------

QCoro::Task<void> PlaySessionController::loadVideoDetail()
{
    // The page can go away while the coroutine waits. After each wait members are reached through
    // this pointer once it has been tested.
    QPointer<PlaySessionController> self(this);
    becomeActive();
    // Advancing the number outdates a load still waiting: if load 4 waits and retry() starts load
    // 5, the answer of load 4 finds 4 != 5 and is dropped.
    const quint64 generation = ++g_loadGeneration;
    const DetailArguments args = DetailArguments::fromMap(routeArguments());
    auto &g = PlayerGlobals::instance();

    // The names and addresses, in this order, as far as they are texts.
    if (args.laiyuan) {
        // Nested on purpose of order: the first missing text stops the copying. With a source and
        // a name but no poster, only the source is taken, m_nameFromRoute stays false and no
        // record is saved.
        g.setSourceName(*args.laiyuan);
        if (args.imgurl) {
            g.setImgurl(*args.imgurl);
            if (args.name) {
                g.setVideoName(*args.name);
                m_nameFromRoute = true;
                if (args.detailurl)
                    g.detailurl = *args.detailurl;
            }
        }
    }
    g.detailua = args.detailua;
    // The web fields up to the first one that is not a text; the rest keep
    // the "1" of the viewing start.
    QString *web[] = {&g.searchUrl, &g.detaillist, &g.detailxl, &g.detailjs, &g.detailjsurl};
    // With webFieldsCopied at 2, searchUrl and detaillist come from the arguments and the other
    // three become "1". The array above must keep the order of args.webFields.
    for (int i = 0; i < 5; ++i)
        *web[i] = i < args.webFieldsCopied ? args.webFields[size_t(i)] : QStringLiteral("1");
    emit stateChanged();

    // Unusable arguments end here without a request. The generation has already advanced, so an
    // older load cannot fill the page afterwards either.
    if (!args.hasRequiredTexts() || !args.userAgentIsText()) {
        qWarning().noquote() << "======播放页参数不是文本:"
                             << (args.invalidKeys.isEmpty() ? QStringList{QStringLiteral("detailua")} : args.invalidKeys)
                                    .join(QLatin1Char(','));
        qInfo("======播放页无数据");
        setNoData(true);
        co_return;
    }

    PlaybackLines lines = co_await loadDetailLines(args);
    // The pointer is tested first because m_closed can only be read from a live object.
    if (!self || self->m_closed || generation != g_loadGeneration)
        co_return; // overtaken by a newer load, or the page is gone

    g.setPlaybackLines(std::move(lines));
    if (g.playbackLines().isEmpty()) {
        qInfo("======播放页无数据");
        self->setNoData(true);
        co_return;
    }
    // Lowers the flag an earlier failed load may have left up, before the resume begins to play.
    self->setNoData(false);
    self->publish(DetailUpdate);
    co_await self->resumeFromWatchHistory();
}

QCoro::Task<void> PlaySessionController::resumeFromWatchHistory()
{
    QPointer<PlaySessionController> self(this);
    // Taken without advancing it: a load started during the database read makes this resume stale,
    // and that load brings its own.
    const quint64 generation = g_loadGeneration;
    const auto rows = co_await m_history.findWatchRecordsByName(videoName());
    if (!self || self->m_closed || generation != g_loadGeneration)
        co_return;

    auto &g = PlayerGlobals::instance();
    std::optional<WatchRecord> stored;
    // A failed read and an empty result are treated alike: nothing is stored, and resumePointFor()
    // gets an empty record. Of several rows only the first counts.
    if (rows && !rows->isEmpty())
        stored = rows->front();
    const ResumePoint point = resumePointFor(stored, g.playbackLines());
    if (point.unreadable) {
        qWarning().noquote() << "播放记录的线路、集数或进度不是整数，不恢复:" << videoName();
        co_return;
    }
    // Indices, saved position and episodes must be in the globals before playEpisodeUrl() below,
    // which builds the danmaku request from the episode index and starts the player.
    g.setLineIndex(point.lineIndex);
    g.setEpisodeIndex(point.episodeIndex);
    g.savedPositionMs = point.positionMs;
    // Uses find(), so no player is created merely to clear this flag.
    if (auto *player = ControllerRegistry::instance().find<PlayerController>())
        player->introSkipped = false;
    g.setEpisodes(point.episodes);
    if (auto *panel = detailPanel())
        panel->rebuildEpisodeList();
    // From here on a save writes the line, episode and position of this viewing. Set before the
    // test below, so it holds also when the chosen line has nothing to play.
    self->m_resumed = true;
    if (!point.playable)
        co_return; // the chosen line has no episode: nothing plays
    g.setEpisodeName(point.episodeName);
    self->playEpisodeUrl(point.episodeUrl);
    self->publish(DetailUpdate);
}

// ---- play starts --------------------------------------------------------------

void PlaySessionController::playEpisodeUrl(const QString &address, std::optional<int> interfaceIndex)
{
    if (m_closed)
        return;
    becomeActive();
    auto &g = PlayerGlobals::instance();
    // Advanced before anything of the new episode starts, so that a parse answer for the previous
    // one cannot replace it.
    g.nextPlayGeneration();
    g.currentPlayUrl = address;
    auto *player = ensurePlaybackController<PlayerController>();
    player->resetPlayback();
    player->introSkipped = false;

    // The episode number counts from 1: a video named "Abc" at index 0 asks for "Abc1". Callers
    // therefore have to set the episode index before they call this method.
    ensurePlaybackController<DanmakuController>()->loadDanmaku(g.videoName() + QString::number(g.episodeIndex() + 1));

    player->setResolutionText(QString::fromUtf8(PlayerController::ResolutionPending));
    player->setStatusText(QStringLiteral("视频加载中..."));
    emit stateChanged();

    auto *parse = ensurePlaybackController<ParseController>();
    // A direct address needs no parse interface, so the entries of the previous episode are
    // cleared. While casting, the address goes to the cast and the local player is not started.
    if (isDirectMediaAddress(address)) {
        parse->clearParseEntries();
        if (CastState::instance().isCasting()) {
            ensurePlaybackController<CastController>()->startCasting(address);
            return;
        }
        qInfo().noquote() << QStringLiteral("======准备URL ") + address;
        player->startPlayer(this, address);
        return;
    }
    // The previous video is paused while the interfaces work. Playing goes on in playResolvedUrl()
    // once one of them delivers an address.
    g.pauseVideoController();
    parse->loadParseEntries(this, interfaceIndex, g.currentLineCode(), address);
}

void PlaySessionController::playResolvedUrl(const QString &address)
{
    if (m_closed)
        return;
    auto &g = PlayerGlobals::instance();
    // Replaces the episode's own address with the resolved one. The play generation is not
    // advanced, because this continues the play that playEpisodeUrl() began.
    g.currentPlayUrl = address;
    g.setSniffing(false);
    auto *player = ensurePlaybackController<PlayerController>();
    player->resetPlayback();
    // Asked again here, since casting may have started or ended while the address was being
    // resolved.
    if (CastState::instance().isCasting()) {
        ensurePlaybackController<CastController>()->startCasting(address, /*resolved=*/true);
        return;
    }
    qInfo().noquote() << QStringLiteral("======准备URL ") + address;
    player->startPlayer(this, address);
}

// ---- choices of the page ------------------------------------------------------

void PlaySessionController::retry()
{
    if (m_closed)
        return;
    // Lowered before the load, not after: with bad arguments loadVideoDetail() raises the flag
    // again before it returns.
    setNoData(false);
    loadVideoDetail();
}

void PlaySessionController::clearPositions()
{
    // Both have to go. The saved position is what the next player would resume from and what a
    // record holds until one is published; the other is what it holds afterwards.
    PlayerGlobals::instance().savedPositionMs = 0;
    setPositionMs(0);
}

void PlaySessionController::retryEpisode()
{
    const auto &g = PlayerGlobals::instance();
    const int index = g.episodeIndex();
    // Also covers an empty episode list, where index 0 is already out of range.
    if (index < 0 || index >= g.episodes().size())
        return;
    // Takes the address from the episode list, not from currentPlayUrl, which may hold a resolved
    // media address. The parse interfaces are thus asked afresh.
    playEpisodeUrl(g.episodes().at(index).url);
}

void PlaySessionController::switchSourceAction()
{
    if (m_closed)
        return;
    auto &g = PlayerGlobals::instance();
    // With three lines, indices 0 and 1 still have a line after them and index 2 goes to the
    // search. With no lines the signed size gives -1, so index 0 goes to the search too.
    if (g.lineIndex() < g.playbackLines().size() - 1) {
        // In fullscreen the choice opens as a dialog; otherwise a toast points to the one below
        // the video.
        if (g.isFullscreen())
            chooseLineInDialog();
        else
            showTextToast(QStringLiteral("请在视频下方换源"));
        return;
    }
    leaveForSearch();
}

QCoro::Task<void> PlaySessionController::chooseLineInDialog()
{
    // The dialog lists the line chips; a chip switches by its index and
    // closes the dialog.
    ensurePlaybackController<LineListController>()->rebuildLineChips();
    QVariantMap arguments;
    arguments.insert(QStringLiteral("title"), QString::fromUtf8("选择线路"));
    const QUrl page(QStringLiteral("qrc:/Yunjian/Playback/panels/LineChooserDialog.qml"));
    // Nothing after this wait touches the controller, so it may go away while the dialog is open.
    co_await DialogService::instance().open(page, arguments);
}

void PlaySessionController::openSourceSearch()
{
    if (m_closed)
        return;
    leaveForSearch();
}

void PlaySessionController::leaveForSearch()
{
    auto &g = PlayerGlobals::instance();
    g.pauseVideoController();
    // The name and the search state are read before the page is removed, because removing it
    // closes this controller. The code after the removal uses only locals.
    const QString name = g.videoName();
    const bool searchAgain = !VideoSearchState::instance().hasResults();
    // The page and whatever is open above it (dialogs, sheets) close; this
    // controller closes with its page.
    auto &nav = Navigator::instance();
    const auto &stack = nav.stack();
    int pageId = 0;
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        if (it->name == QLatin1String(WatchRoute)) {
            // The id is copied out because remove() changes the stack being walked. 0 stands for
            // no watch page found, and then nothing is removed.
            pageId = int(it->id);
            break;
        }
    }
    if (pageId != 0)
        nav.remove(pageId);
    // With results present, leaving the page is enough to return to them; otherwise a search for
    // the title is opened.
    if (searchAgain)
        nav.push(QString::fromLatin1(SearchRoute), {{QStringLiteral("name"), name}});
}

// ---- records ------------------------------------------------------------------

WatchRecord PlaySessionController::currentRecord() const
{
    // Reads the globals as they are now and returns a copy. With a saved position of 90000 and
    // none published the time is 90000; once the player publishes 95000, it is 95000.
    const auto &g = PlayerGlobals::instance();
    WatchRecord r;
    r.name = g.videoName();
    r.laiyuan = g.sourceName();
    r.imgurl = g.imgurl();
    // Until the player publishes a position, the restored one still holds.
    r.time = m_positionPublished ? g.positionMs() : g.savedPositionMs;
    r.detailurl = g.detailurl;
    r.detailua = g.detailua.toString();
    r.xianlu = g.lineIndex();
    r.jishu = g.episodeIndex();
    r.searchUrl = g.searchUrl;
    r.detaillist = g.detaillist;
    r.detailxl = g.detailxl;
    r.detailjs = g.detailjs;
    r.detailjsurl = g.detailjsurl;
    return r;
}

QCoro::Task<void> PlaySessionController::saveWatchRecord()
{
    // A downloaded item, or an opening whose arguments named no video, leaves
    // no row (the name would be that of the previous video).
    if (PlayerGlobals::instance().playingDownloaded || !m_nameFromRoute)
        co_return;
    // Before the resume ran, the stored place of the video is kept.
    const auto place = m_resumed ? WatchRecordTable::Place::FromRecord : WatchRecordTable::Place::KeepStored;
    // The record is built before the coroutine can wait, so a later reset of the globals does not
    // alter what is written.
    co_await saveWatchRecordRow(currentRecord(), place);
}

QCoro::Task<void> PlaySessionController::saveFavourite()
{
    if (PlayerGlobals::instance().playingDownloaded || !m_nameFromRoute)
        co_return;
    // No place is passed here, so unlike the watch record this row does not depend on whether the
    // resume has run.
    co_await saveFavouriteRow(currentRecord());
}

} // namespace yj
