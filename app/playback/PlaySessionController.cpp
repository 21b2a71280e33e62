#include "playback/PlaySessionController.h"

#include "catalogue/records/WatchRecordLists.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/SystemUi.h"
#include "platform/navigation/Navigator.h"
#include "playback/state/PlayerGlobals.h"

#include <QPointer>
#include <QtDebug>

namespace yj {

namespace {

const bool declared = ControllerRegistry::declare<PlaySessionController>();

constexpr auto WatchRoute = "/kan";
const QStringList DetailUpdate{QStringLiteral("xiangqing")};

quint64 g_loadGeneration = 0;

void lockPhonesToPortrait()
{
    if (!isWideScreen())
        SystemUi::current().setPreferredOrientations({ScreenOrientation::PortraitUp, ScreenOrientation::PortraitDown});
}

} // namespace

PlaySessionController::PlaySessionController(QObject *parent) : Controller(parent)
{
    m_webFields.fill(QStringLiteral("1"));
    auto &globals = PlayerGlobals::instance();
    // The names keep their last values until this opening's load sets them.
    m_videoName = globals.currentVideoName();
    m_sourceName = globals.sourceName();
    m_episodeName = globals.episodeName();
    // The player publishes the position through the globals.
    connect(&globals, &PlayerGlobals::positionChanged, this, &PlaySessionController::takePublishedPosition);
}

void PlaySessionController::takePublishedPosition()
{
    if (m_syncing || m_closed)
        return;
    m_positionMs = PlayerGlobals::instance().positionMs();
    m_positionPublished = true;
}

void PlaySessionController::syncGlobals()
{
    if (m_closed)
        return;
    m_syncing = true;
    auto &g = PlayerGlobals::instance();
    g.setCurrentVideoName(m_videoName);
    g.setSourceName(m_sourceName);
    g.setEpisodeName(m_episodeName);
    g.posterUrl = m_posterUrl;
    g.detailUrl = m_detailUrl;
    g.detailUa = m_detailUa;
    g.webSearchUrl = m_webFields[0];
    g.webDetailList = m_webFields[1];
    g.webDetailXl = m_webFields[2];
    g.webDetailJs = m_webFields[3];
    g.webDetailJsUrl = m_webFields[4];
    g.lineIndex = m_lineIndex;
    g.episodeIndex = m_episodeIndex;
    g.resumePositionMs = m_resumePositionMs;
    g.lines = toVariantList(m_lines);
    g.currentEpisodes = toVariantList(m_currentEpisodes);
    g.playingDownloaded = m_playingDownloaded;
    g.currentPlayUrl = m_playAddress;
    g.setNoDataFlag(m_noData);
    m_syncing = false;
}

PlaySessionController::~PlaySessionController() = default;

quint64 PlaySessionController::currentLoadGeneration() { return g_loadGeneration; }

void PlaySessionController::setRouteArguments(const QVariantMap &arguments) { m_explicitArguments = arguments; }

QVariantMap PlaySessionController::routeArguments() const
{
    if (m_explicitArguments)
        return *m_explicitArguments;
    // The page that registered this controller is the newest "/kan".
    const auto &stack = Navigator::instance().stack();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        if (it->name == QLatin1String(WatchRoute))
            return it->arguments;
    }
    return {};
}

void PlaySessionController::changed()
{
    syncGlobals();
    emit stateChanged();
}

void PlaySessionController::setNoData(bool on)
{
    if (m_noData == on)
        return;
    m_noData = on;
    changed();
}

void PlaySessionController::resetPlayState()
{
    m_syncing = true;
    PlayerGlobals::instance().resetPlayState();
    PlayerGlobals::instance().setScreenLocked(false);
    m_syncing = false;
    m_noData = false;
    m_playingDownloaded = false;
    m_lineIndex = 0;
    m_episodeIndex = 0;
    m_positionMs = 0;
    m_resumePositionMs = 0;
    m_lines.clear();
    m_currentEpisodes.clear();
    m_webFields.fill(QStringLiteral("1"));
    m_playAddress.clear();
    m_resumed = false;
    m_positionPublished = false;
    changed();
}

QCoro::Task<void> PlaySessionController::start()
{
    resetPlayState();
    const QVariantMap args = routeArguments();
    const QVariant download = args.value(QStringLiteral("download"));
    if (download.typeId() == QMetaType::Bool && download.toBool()) {
        // A downloaded episode plays from its file; no detail is loaded.
        const QVariant name = args.value(QStringLiteral("name"));
        if (name.typeId() == QMetaType::QString) {
            m_videoName = name.toString();
            m_nameFromRoute = true;
        }
        m_episodeName = args.value(QStringLiteral("episode")).toString();
        m_playingDownloaded = true;
        m_playAddress = args.value(QStringLiteral("downloadurl")).toString();
        changed();
        publish(DetailUpdate);
        co_return;
    }
    lockPhonesToPortrait();
    SystemUi::current().setManualMode({QStringLiteral("top"), QStringLiteral("bottom")});
    loadVideoDetail(); // not awaited: the page shows its loading view meanwhile
    publish(DetailUpdate);
}

void PlaySessionController::close()
{
    if (m_closed)
        return;
    m_closed = true; // answers of loads still running are dropped from now on
    lockPhonesToPortrait();
    m_noData = false;
    PlayerGlobals::instance().setNoDataFlag(false);
    saveWatchRecord(); // not awaited; it copies what it writes first
}

QCoro::Task<void> PlaySessionController::loadVideoDetail()
{
    QPointer<PlaySessionController> self(this);
    const quint64 generation = ++g_loadGeneration;
    const DetailArguments args = DetailArguments::fromMap(routeArguments());

    // The names and addresses, in this order, as far as they are texts.
    const std::optional<QString> *texts[] = {&args.laiyuan, &args.imgurl, &args.name, &args.detailurl};
    QString *fields[] = {&m_sourceName, &m_posterUrl, &m_videoName, &m_detailUrl};
    for (size_t i = 0; i < std::size(texts); ++i) {
        if (!texts[i]->has_value())
            break;
        *fields[i] = **texts[i];
        if (fields[i] == &m_videoName)
            m_nameFromRoute = true;
    }
    m_detailUa = args.detailua;
    for (int i = 0; i < args.webFieldsCopied; ++i)
        m_webFields[size_t(i)] = args.webFields[size_t(i)];
    changed();

    if (!args.hasRequiredTexts() || !args.userAgentIsText()) {
        qWarning().noquote() << "======播放页参数不是文本:"
                             << (args.invalidKeys.isEmpty() ? QStringList{QStringLiteral("detailua")} : args.invalidKeys)
                                    .join(QLatin1Char(','));
        qInfo("======播放页无数据");
        setNoData(true);
        co_return;
    }

    PlaybackLines lines = co_await loadDetailLines(args);
    if (!self || self->m_closed || generation != g_loadGeneration)
        co_return; // overtaken by a newer load, or the page is gone

    self->m_lines = std::move(lines);
    if (self->m_lines.isEmpty()) {
        qInfo("======播放页无数据");
        self->setNoData(true);
        co_return;
    }
    self->m_noData = false;
    self->changed();
    self->publish(DetailUpdate);
    co_await self->resumeFromWatchHistory();
}

QCoro::Task<void> PlaySessionController::resumeFromWatchHistory()
{
    QPointer<PlaySessionController> self(this);
    const quint64 generation = g_loadGeneration;
    const auto rows = co_await m_history.findWatchRecordsByName(m_videoName);
    if (!self || self->m_closed || generation != g_loadGeneration)
        co_return;

    std::optional<WatchRecord> stored;
    if (rows && !rows->isEmpty())
        stored = rows->front();
    const ResumePoint point = resumePointFor(stored, self->m_lines);
    self->m_lineIndex = point.lineIndex;
    self->m_episodeIndex = point.episodeIndex;
    self->m_resumePositionMs = point.positionMs;
    self->m_currentEpisodes = point.episodes;
    self->m_resumed = true;
    if (!point.playable) {
        self->changed();
        co_return; // the chosen line has no episode: nothing plays
    }
    self->m_episodeName = point.episodeName;
    self->changed();
    co_await self->playEpisodeUrl(point.episodeUrl);
    if (self)
        self->publish(DetailUpdate);
}

QCoro::Task<void> PlaySessionController::playEpisodeUrl(QString url)
{
    m_playAddress = std::move(url);
    changed();
    co_return;
}

void PlaySessionController::setPositionMs(qint64 ms)
{
    m_positionMs = ms;
    m_positionPublished = true;
    m_syncing = true;
    PlayerGlobals::instance().setPositionMs(ms);
    m_syncing = false;
}

void PlaySessionController::retry()
{
    if (m_closed)
        return;
    setNoData(false);
    loadVideoDetail();
}

void PlaySessionController::selectLine(int index)
{
    if (index < 0 || index >= m_lines.size() || m_lines.at(index).playurl.isEmpty())
        return;
    m_lineIndex = index;
    m_currentEpisodes = m_lines.at(index).playurl;
    if (m_episodeIndex < 0 || m_episodeIndex >= m_currentEpisodes.size())
        m_episodeIndex = 0;
    selectEpisode(m_episodeIndex);
}

void PlaySessionController::selectEpisode(int index)
{
    if (index < 0 || index >= m_currentEpisodes.size())
        return;
    m_episodeIndex = index;
    m_episodeName = m_currentEpisodes.at(index).name;
    m_positionMs = 0;
    m_positionPublished = true;
    m_syncing = true;
    PlayerGlobals::instance().setPositionMs(0);
    m_syncing = false;
    playEpisodeUrl(m_currentEpisodes.at(index).url);
    publish(DetailUpdate);
}

QStringList PlaySessionController::lineLabels() const
{
    QStringList out;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        out << lineChipLabel(m_lines.at(i), int(i));
    return out;
}

QStringList PlaySessionController::episodeNames() const
{
    QStringList out;
    for (const EpisodeLink &e : m_currentEpisodes)
        out << e.name;
    return out;
}

WatchRecord PlaySessionController::currentRecord() const
{
    WatchRecord r;
    r.name = m_videoName;
    r.laiyuan = m_sourceName;
    r.imgurl = m_posterUrl;
    // Until the player publishes a position, the restored one still holds.
    r.time = m_positionPublished ? m_positionMs : m_resumePositionMs;
    r.detailurl = m_detailUrl;
    r.detailua = m_detailUa.toString();
    r.xianlu = m_lineIndex;
    r.jishu = m_episodeIndex;
    r.searchUrl = m_webFields[0];
    r.detaillist = m_webFields[1];
    r.detailxl = m_webFields[2];
    r.detailjs = m_webFields[3];
    r.detailjsurl = m_webFields[4];
    return r;
}

QCoro::Task<void> PlaySessionController::saveWatchRecord()
{
    // A downloaded item, or an opening whose arguments named no video, leaves
    // no row (the name would be that of the previous video).
    if (m_playingDownloaded || !m_nameFromRoute)
        co_return;
    // Before the resume ran, the stored place of the video is kept.
    const auto place = m_resumed ? WatchRecordTable::Place::FromRecord : WatchRecordTable::Place::KeepStored;
    co_await saveWatchRecordRow(currentRecord(), place);
}

QCoro::Task<void> PlaySessionController::saveFavourite()
{
    if (m_playingDownloaded || !m_nameFromRoute)
        co_return;
    co_await saveFavouriteRow(currentRecord());
}

} // namespace yj
