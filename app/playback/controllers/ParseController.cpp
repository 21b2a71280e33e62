/*
 * Turns an episode address into something playable by trying a list of parse entries in turn.
 * loadParseEntries reads the entries and resolveWithParseEntry tries the one at m_interfaceIndex,
 * either as a timed sniff or as an HTTP request whose answer holds the media address. A failure
 * steps to the next entry, and after the last one to the next line with episodes, whose play
 * request goes back to the session. Waits and the sniff timer remember the play generation, so
 * results that belong to an older play start are dropped.
 */
#include "playback/controllers/ParseController.h"

#include "frame/core/FrameSettings.h"
#include "frame/net/HttpHelpers.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/Clock.h"
#include "playback/PlaySessionController.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/controllers/PlaybackScope.h"
#include "playback/controllers/PlayerController.h"
#include "playback/resolve/PlayUrlRules.h"
#include "playback/state/PlayerGlobals.h"

#include <QtDebug>

namespace yj {

namespace {

const bool declaredParseController = ControllerRegistry::declare<ParseController>();

DetailPanelController *currentDetailPanel() { return ControllerRegistry::instance().find<DetailPanelController>(); }

void hideParseList()
{
    if (auto *panel = currentDetailPanel())
        panel->setParseListVisible(false);
}

} // namespace

ParseController::ParseController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> ParseController::start()
{
    clearParseEntries();
    co_return;
}

void ParseController::close()
{
    clearParseEntries();
    // clearParseEntries does not touch the timers, so a pending watchdog or picker scroll has to
    // be stopped separately.
    if (m_sniffTimer)
        m_sniffTimer->stop();
    if (m_pickerScrollTimer)
        m_pickerScrollTimer->stop();
}

QVariantList ParseController::parseEntriesVariant() const
{
    QVariantList out;
    for (const ParseEntry &e : m_entries)
        out << e.toVariant();
    return out;
}

void ParseController::clearParseEntries()
{
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    emit stateChanged();
}

void ParseController::setInterfaceIndex(int index)
{
    if (m_interfaceIndex == index)
        return;
    m_interfaceIndex = index;
    emit stateChanged();
}

PlaySessionController *ParseController::session() const
{
    // The session that asked for the parse is preferred until it closes; then the active one is
    // used. That can be null, so callers test the result.
    if (m_session && !m_session->isSessionClosed())
        return m_session;
    return PlaySessionController::active();
}

bool ParseController::isCurrent(quint64 generation) const
{
    // A changed generation means another play start has happened since the caller noted its
    // number. After a co_await, callers must test their QPointer first, because this call needs a
    // living controller.
    return !isClosed() && generation == PlayerGlobals::instance().playGeneration();
}

QCoro::Task<void> ParseController::loadParseEntries(PlaySessionController *session, std::optional<int> index,
                                                    QString code, QString address)
{
    // The controller can be destroyed while the coroutine is suspended, so everything after the
    // wait goes through self. The strings are taken by value, which keeps them alive in the
    // coroutine's frame.
    QPointer<ParseController> self(this);
    const quint64 generation = PlayerGlobals::instance().playGeneration();
    if (session)
        m_session = session;
    m_episodeAddress = address;
    qInfo().noquote() << QStringLiteral("======传过来的int:") + (index ? QString::number(*index) : QStringLiteral("null"));
    // Off line 0 the given entry (or the first) is tried. On line 0 the index
    // keeps its value, also when one is given: the entry used or picked last,
    // on whichever line, is tried first.
    if (PlayerGlobals::instance().lineIndex() != 0)
        m_interfaceIndex = index.value_or(0);
    m_lineCode = code;
    // Emptied before the wait, so the picker does not offer the previous line's entries while the
    // new ones are read.
    m_entries.clear();
    emit stateChanged();

    const auto entries = co_await readParseEntries(code);
    if (!self || !self->isCurrent(generation))
        co_return; // a newer play start took over
    if (!entries)
        showTextToast(QStringLiteral("无解析配置请重启APP或者自行添加"));
    // A failed read becomes an empty list, so it ends in the same error handling as a line without
    // entries, only with a toast first. The return on empty is also what keeps the clamp below
    // valid, since its upper bound would otherwise be -1.
    self->m_entries = entries.value_or(QList<ParseEntry>{});
    if (self->m_entries.isEmpty()) {
        emit self->stateChanged();
        qInfo("jiexiparse======网页嗅探");
        ensurePlaybackController<PlayerController>()->handlePlaybackError();
        co_return;
    }
    // The index used last may lie past the end of a shorter list.
    self->m_interfaceIndex = std::clamp(self->m_interfaceIndex, 0, int(self->m_entries.size()) - 1);
    emit self->stateChanged();
    qInfo("jiexiparse======官方解析");
    co_await self->resolveWithParseEntry();
}

QCoro::Task<void> ParseController::resolveWithParseEntry()
{
    QPointer<ParseController> self(this);
    auto &g = PlayerGlobals::instance();
    const quint64 generation = g.playGeneration();
    if (m_interfaceIndex < 0 || m_interfaceIndex >= m_entries.size()) {
        autoSwitchParseInterface();
        co_return;
    }
    // If the picker is already visible, it is hidden and shown again, so its visibility signal
    // fires twice; showParsePicker also restarts the scroll to the entry being tried.
    hideParseList();
    showParsePicker();
    // Copied, because m_entries may be replaced while the request is running.
    const QString parse = m_entries.at(m_interfaceIndex).parse;
    qInfo().noquote() << QStringLiteral("======当前JXURL: ") + parse;
    const QString lineNumber = QString::number(m_interfaceIndex + 1);
    if (ParseInterface::isWebSniffer(parse)) {
        startSniffing(parse + m_episodeAddress, QStringLiteral("线路") + lineNumber + QStringLiteral("嗅探中..."));
        co_return;
    }

    ensurePlaybackController<PlayerController>()->setStatusText(QStringLiteral("线路") + lineNumber
                                                                + QStringLiteral("解析中..."));
    g.setPlaybackStarted(false);
    const QString request = parseRequestUrl(parse, m_episodeAddress, FrameSettings::instance().parseSigningValue());
    const auto answer = co_await httpGetText(request, ParseTimeoutSeconds);
    if (!self || !self->isCurrent(generation))
        co_return; // the answer of an older play start
    // No answer and an answer without a playable address are treated alike: both move on to the
    // next entry.
    if (!answer) {
        self->autoSwitchParseInterface();
        co_return;
    }
    qInfo().noquote() << QStringLiteral("=========json1 ") + parseAnswerText(*answer);
    const std::optional<QString> media = playableUrlFromParseAnswer(*answer);
    if (!media) {
        self->autoSwitchParseInterface();
        co_return;
    }
    if (PlaySessionController *s = self->session())
        s->playResolvedUrl(*media);
}

void ParseController::autoSwitchParseInterface()
{
    const int next = m_interfaceIndex + 1;
    // With three entries, index 1 moves to 2, and index 2 gives next = 3, which ends the list. The
    // index then returns to 0 before the line changes.
    if (next >= m_entries.size()) {
        setInterfaceIndex(0);
        autoSwitchLine();
        return;
    }
    setInterfaceIndex(next);
    showTextToast(QStringLiteral("自动切换解析接口"));
    // The task is not awaited. A QCoro task starts at once and carries on by itself, so this
    // returns when the attempt first suspends or ends.
    resolveWithParseEntry();
}

void ParseController::autoSwitchLine()
{
    hideParseList();
    auto &g = PlayerGlobals::instance();
    const auto &lines = g.playbackLines();
    // The next line that has episodes; lines without any are passed over.
    int target = g.lineIndex() + 1;
    while (target < lines.size() && lines.at(target).playurl.isEmpty())
        ++target;
    if (target >= lines.size()) {
        g.setAllLinesFailed(true);
        return;
    }
    showTextToast(QStringLiteral("自动切换下一线路"));
    g.setLineIndex(target);
    g.setEpisodes(lines.at(target).playurl);
    if (g.episodeIndex() < 0 || g.episodeIndex() >= g.episodes().size())
        g.setEpisodeIndex(0);
    const QString url = g.episodes().at(g.episodeIndex()).url;
    if (PlaySessionController *s = session())
        s->playEpisodeUrl(url);
    if (auto *panel = currentDetailPanel()) {
        // Done after the indexes and the list are set, since both panel rebuilds read them from
        // PlayerGlobals.
        panel->publishLines();
        panel->rebuildEpisodeList();
    }
}

void ParseController::startSniffing(const QString &sniffAddress, const QString &statusText)
{
    Q_UNUSED(sniffAddress) // nothing loads the page here
    auto &g = PlayerGlobals::instance();
    g.setPlaybackStarted(false);
    if (m_sniffTimer) {
        // Without the stop, the earlier watchdog could fire during the new sniff and skip an entry
        // too soon.
        m_sniffTimer->stop();
        m_sniffTimer->deleteLater();
    }
    qInfo().noquote() << QStringLiteral("======webview状态:") + (g.sniffing() ? QStringLiteral("true") : QStringLiteral("false"));
    g.setSniffing(true);
    ensurePlaybackController<PlayerController>()->setStatusText(statusText);
    // Armed again for every sniff, also one that starts while sniffing.
    const quint64 generation = g.playGeneration();
    m_sniffTimer = Clock::makeTimer(SniffWatchdogMs, this, true);
    connect(m_sniffTimer, &QTimer::timeout, this, [this, generation] {
        // The generation was noted when the timer was armed, so a watchdog from an older play
        // start does nothing.
        if (isCurrent(generation))
            sniffWatchdog();
    });
    m_sniffTimer->start();
}

void ParseController::sniffWatchdog()
{
    auto &g = PlayerGlobals::instance();
    // Whether the current player plays: the play start disposed the previous
    // one, whose last report `isPlaying` may still hold.
    VideoPlayer *player = g.videoController();
    const bool playing = player && !player->isDisposed() && player->value().isPlaying;
    // Moves on only if playback has not started, the sniff is still marked as running and no live
    // player is playing. Any one of these failing leaves the current entry in place.
    if (!g.playbackStarted() && g.sniffing() && !playing)
        autoSwitchParseInterface();
}

void ParseController::showParsePicker()
{
    if (m_entries.isEmpty()) {
        showTextToast(QStringLiteral("当前线路无解析"));
        return;
    }
    if (auto *panel = currentDetailPanel())
        panel->setParseListVisible(true);
    // Only the newest request may scroll, so quick changes of entry do not set off a series of
    // scrolls.
    if (m_pickerScrollTimer) {
        m_pickerScrollTimer->stop();
        m_pickerScrollTimer->deleteLater();
    }
    m_pickerScrollTimer = Clock::makeTimer(PickerScrollDelayMs, this, true);
    // m_interfaceIndex is read when the timer fires, so the list scrolls to the entry in use at
    // that moment.
    connect(m_pickerScrollTimer, &QTimer::timeout, this,
            [this] { emit parseListScrollRequested(m_interfaceIndex, PickerScrollAnimationMs); });
    m_pickerScrollTimer->start();
}

} // namespace yj
