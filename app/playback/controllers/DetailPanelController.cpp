/*
 * Drives the episode strip, the all-episodes grid and the line chips from the shared PlayerGlobals
 * state. Picks and line switches write the new index and list there first, then hand the address
 * to the active play session, and finally rebuild the button models, because a row's current
 * marking is fixed when it is built. The grid's visible rows are a slice of the grid model, so
 * that model has to be filled before a range is shown. Scrolls go out as signals, held back by a
 * timer or a queued call until the views can act on them.
 */
#include "playback/controllers/DetailPanelController.h"


#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/BottomSheetService.h"
#include "platform/overlays/DialogService.h"
#include "platform/time/Clock.h"
#include "playback/controllers/DanmakuController.h"
#include "playback/PlaySessionController.h"
#include "playback/state/PlayerGlobals.h"

#include <algorithm>

namespace yj {

namespace {
const bool declaredDetailPanelController = ControllerRegistry::declare<DetailPanelController>();


// A one-shot delay that is not cancelled; it dies with the controller.
template <typename F>
void after(int ms, QObject *owner, F f)
{
    // The timer is a child of owner and owner is also the connection's context, so destroying the
    // controller removes both and f cannot run on a dead object. Several calls in a row each keep
    // their own timer, so f has to check the current state when it runs.
    auto *timer = Clock::makeTimer(ms, owner, true);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, f = std::move(f)] {
        timer->deleteLater();
        f();
    });
    timer->start();
}
} // namespace

DetailPanelController::DetailPanelController(QObject *parent)
    : Controller(parent)
    , m_stripButtons(new EpisodeButtonModel(this))
    , m_gridButtons(new EpisodeButtonModel(this))
    , m_shownRangeButtons(new EpisodeButtonModel(this))
{
}

QCoro::Task<void> DetailPanelController::start()
{
    auto &g = PlayerGlobals::instance();
    // Connected before the first build, so a list change after this point reaches the chips. Only
    // the chips follow this signal; the episode buttons need an explicit rebuildEpisodeList.
    connect(&g, &PlayerGlobals::listsChanged, this, &DetailPanelController::rebuildLineChips);
    rebuildLineChips();
    if (!g.episodes().isEmpty())
        rebuildEpisodeList();
    if (g.episodes().isEmpty()) {
        // The detail is still loading: scroll to wherever the resume got to.
        m_firstScrollTimer = Clock::makeTimer(FirstScrollDelayMs, this, true);
        // The index is read when the timer fires, not here, because it may still change during the
        // two seconds. The other branch fixes its index at once.
        connect(m_firstScrollTimer, &QTimer::timeout, this,
                [this] { requestScroll(PlayerGlobals::instance().episodeIndex()); });
        m_firstScrollTimer->start();
    } else {
        // After the page has connected to the request.
        const int index = g.episodeIndex();
        QMetaObject::invokeMethod(this, [this, index] { requestScroll(index); }, Qt::QueuedConnection);
    }
    co_return;
}

void DetailPanelController::close()
{
    if (m_firstScrollTimer)
        m_firstScrollTimer->stop();
    closeSheet();
    // The delayed scrolls started through after() are not cancelled by a close. They test
    // m_gridAttached when they fire, so clearing the flag here keeps them from emitting;
    // followStrip tests the strip's flag in the same way.
    m_stripAttached = m_gridAttached = false;
}

void DetailPanelController::requestScroll(int index)
{
    if (isClosed())
        return;
    // Kept as well as emitted, so that a view created after the signal can still read the target.
    m_lastScrollIndex = index;
    emit scrollRequested(index, ScrollAnimationMs);
}

void DetailPanelController::setParseListVisible(bool on)
{
    if (m_parseListVisible == on)
        return;
    m_parseListVisible = on;
    emit parseListVisibleChanged();
}

void DetailPanelController::setBackToTopVisible(bool on)
{
    if (m_backToTopVisible == on)
        return;
    m_backToTopVisible = on;
    emit backToTopVisibleChanged();
}

void DetailPanelController::setStripOffset(double offset)
{
    // Offsets arrive continuously, but the signal goes out only when the threshold is crossed: 299
    // to 300 notifies, 300 to 450 does not.
    const bool far = offset >= FarOffset;
    if (far == m_stripScrolledFar)
        return;
    m_stripScrolledFar = far;
    emit stripScrolledFarChanged();
}

void DetailPanelController::setMainListOffset(double offset) { setBackToTopVisible(offset >= FarOffset); }

void DetailPanelController::setStripAttached(bool on)
{
    if (m_stripAttached == on)
        return;
    m_stripAttached = on;
    emit attachmentChanged();
}

void DetailPanelController::setGridAttached(bool on)
{
    if (m_gridAttached == on)
        return;
    m_gridAttached = on;
    emit attachmentChanged();
}

int DetailPanelController::shownPosition(int episodeIndex) const
{
    const int n = int(PlayerGlobals::instance().episodes().size());
    // With 10 episodes in reverse order, index 2 is shown at position 7. The formula is its own
    // inverse, so rebuildEpisodeList uses the same one to get from position back to index.
    return m_reverseOrder ? n - 1 - episodeIndex : episodeIndex;
}

double DetailPanelController::stripOffsetFor(int episodeIndex) const
{
    // Two buttons stay visible to the left of the target: position 9 gives (9 - 2) * 68 = 476.
    // Positions 0 to 2 clamp to 0.
    return std::max(0, (shownPosition(episodeIndex) - 2) * StripPitch);
}

EpisodeButton DetailPanelController::buildEpisodeButton(const QString &name, int episodeIndex) const
{
    return {name, episodeIndex, episodeIndex == PlayerGlobals::instance().episodeIndex()};
}

void DetailPanelController::rebuildEpisodeList()
{
    const auto &episodes = PlayerGlobals::instance().episodes();
    const int n = int(episodes.size());
    QList<EpisodeButton> buttons;
    buttons.reserve(n);
    for (int p = 0; p < n; ++p) {
        // The button keeps the real episode index i, not its position p, so a tap picks the right
        // episode in either order.
        const int i = m_reverseOrder ? n - p - 1 : p;
        buttons.append(buildEpisodeButton(episodes.at(i).name, i));
    }
    // Strip and grid hold buttons of their own kind; the rows are the same.
    m_stripButtons->setButtons(buttons);
    // The strip takes its rows first because this call moves the list away. The grid must be
    // filled before showRange below, which copies from it.
    m_gridButtons->setButtons(std::move(buttons));
    rebuildRanges();
    showRange(0);
    emit episodeListRebuilt();
    publish({QStringLiteral("xiangqing")});
    panelBuilt();
}

void DetailPanelController::rebuildRanges()
{
    const int n = int(PlayerGlobals::instance().episodes().size());
    m_rangeLabels.clear();
    m_ranges.clear();
    for (const auto &range : episodeRanges(n)) {
        const int b = range.start;
        const int e = range.end + 1;
        // Labels count episodes from 1. For positions 0 to 29 of 65 episodes, b is 0 and e is 30,
        // which gives "1-30", or "36-65" in reverse order.
        m_rangeLabels.append(m_reverseOrder ? QString::number(n - e + 1) + QLatin1Char('-') + QString::number(n - b)
                                            : QString::number(b + 1) + QLatin1Char('-') + QString::number(e));
        m_ranges.append(range);
    }
    emit rangesChanged();
}

void DetailPanelController::showRange(int index)
{
    m_rangeIndex = index;
    // Also reached through showRange(0) when there are no ranges. The index is stored even then,
    // so scrollGridToCurrent checks it again before using it.
    if (index < 0 || index >= m_ranges.size()) {
        m_shownRangeButtons->setButtons({});
        emit rangesChanged();
        return;
    }
    const auto &range = m_ranges.at(index);
    const auto &grid = m_gridButtons->buttons();
    QList<EpisodeButton> shown;
    // range.end is inclusive. The second bound matters because rebuildRanges counts the global
    // episode list, while the grid holds the rows of its last rebuild, and the two can differ in
    // length.
    for (int p = range.start; p <= range.end && p < grid.size(); ++p)
        shown.append(grid.at(p));
    m_shownRangeButtons->setButtons(std::move(shown));
    emit rangesChanged();
    publish({QStringLiteral("xiangqing")});
}

void DetailPanelController::pickEpisode(const QString &name, int episodeIndex, bool fromGrid)
{
    if (isClosed())
        return;
    auto &g = PlayerGlobals::instance();
    const auto &episodes = g.episodes();
    if (episodes.isEmpty())
        return;
    QString pickedName = name;
    if (episodeIndex < 0 || episodeIndex >= episodes.size()) {
        // A button built for the list before a line switch elsewhere.
        episodeIndex = 0;
        pickedName = episodes.first().name;
    }
    auto *session = PlaySessionController::active();
    // Compared before setEpisodeIndex below, which would make the two indexes equal. Picking the
    // current episode again keeps its position.
    if (episodeIndex != g.episodeIndex() && session)
        session->clearPositions(); // a saved or pending position belongs to the other episode
    g.setEpisodeIndex(episodeIndex);
    g.setEpisodeName(pickedName);
    if (session)
        session->playEpisodeUrl(g.episodes().at(episodeIndex).url);
    // Moves the current marking to the picked episode. It also sets the shown range back to the
    // first one.
    rebuildEpisodeList();
    if (fromGrid)
        closeSheet();
}

void DetailPanelController::toggleEpisodeOrder()
{
    m_reverseOrder = !m_reverseOrder;
    emit reverseOrderChanged();
    rebuildEpisodeList();
    publish({QStringLiteral("xiangqing")});
}

void DetailPanelController::showAllEpisodesSheet()
{
    if (isClosed())
        return;
    rebuildRanges();
    // The ranges cover shown positions, not episode indexes, so the current episode is converted
    // before the search. If no range holds it, the first one is shown.
    const int p = shownPosition(PlayerGlobals::instance().episodeIndex());
    int index = 0;
    for (int r = 0; r < m_ranges.size(); ++r) {
        if (m_ranges.at(r).start <= p && p <= m_ranges.at(r).end) {
            index = r;
            break;
        }
    }
    showRange(index);
    closeSheet();
    m_sheetRoute = BottomSheetService::instance().open(QUrl(QString::fromLatin1(SheetPage)),
                                                       {{QStringLiteral("dismissible"), true}});
    // Gives the sheet time to appear and attach its grid. The position is fixed now, while the
    // range it is measured against is read when the delay ends.
    after(SheetScrollDelayMs, this, [this, p] { scrollGridToCurrent(p); });
}

void DetailPanelController::scrollGridToCurrent(int position)
{
    const int shown = m_shownRangeButtons->rowCount();
    if (!m_gridAttached || shown == 0 || m_rangeIndex < 0 || m_rangeIndex >= m_ranges.size())
        return;
    const int q = position - m_ranges.at(m_rangeIndex).start;
    // The integer division gives the row. Position 47 in a range starting at 30 gives q = 17, row
    // 3 and offset 210. If another tab was chosen meanwhile, q falls outside the shown rows and
    // nothing scrolls.
    if (q >= 0 && q < shown)
        emit gridScrollRequested(double(q / GridColumns) * GridRowPitch, SheetScrollMs);
}

void DetailPanelController::toggleOrderInSheet()
{
    m_reverseOrder = !m_reverseOrder;
    emit reverseOrderChanged();
    rebuildEpisodeList();
    closeSheet();
    // Reopening searches for the range again, since the flip moves the current episode: index 4 of
    // 65 goes from position 4 to position 60.
    showAllEpisodesSheet();
}

void DetailPanelController::chooseRangeTab(int index)
{
    showRange(index);
    after(TabScrollDelayMs, this, [this] {
        if (m_gridAttached)
            emit gridScrollRequested(0, TabScrollMs);
    });
}

void DetailPanelController::closeSheet()
{
    if (m_sheetRoute < 0)
        return;
    const int route = m_sheetRoute;
    // Cleared before the service is called, so a sheetClosed that comes back during the close
    // finds no matching route.
    m_sheetRoute = -1;
    BottomSheetService::instance().close(route);
}

void DetailPanelController::sheetClosed(int routeId)
{
    // The comparison matters when a sheet is closed and reopened: a late notice for the old route
    // must not clear the new one.
    if (routeId == m_sheetRoute)
        m_sheetRoute = -1;
}

void DetailPanelController::switchLine(int index)
{
    if (isClosed())
        return;
    auto &g = PlayerGlobals::instance();
    const auto &lines = g.playbackLines();
    if (index < 0 || index >= lines.size() || lines.at(index).playurl.isEmpty())
        return; // nothing to play on a line without episodes
    g.setLineIndex(index);
    g.setEpisodes(lines.at(index).playurl);
    // The list is known not to be empty from the check above, so index 0 exists. With episode
    // index 11, a line of 8 episodes starts at 0 and a line of 20 stays at 11.
    if (g.episodeIndex() < 0 || g.episodeIndex() >= g.episodes().size())
        g.setEpisodeIndex(0);
    if (auto *session = PlaySessionController::active())
        session->playEpisodeUrl(g.episodes().at(g.episodeIndex()).url);
    publishLines();
    rebuildEpisodeList();
}

void DetailPanelController::rebuildLineChips()
{
    const auto &lines = PlayerGlobals::instance().playbackLines();
    QVariantList chips;
    for (int i = 0; i < lines.size(); ++i) {
        const auto &line = lines.at(i);
        const QString name = lineChipLabel(line, i); // as the fullscreen line panel labels it
        chips.append(QVariantMap{{QStringLiteral("label"), name + QLatin1Char('(') + QString::number(line.playurl.size()) + QLatin1Char(')')},
                                 {QStringLiteral("hasEpisodes"), !line.playurl.isEmpty()}});
    }
    // listsChanged can fire without altering a label or count; equal chips are dropped so that the
    // views are not rebuilt for nothing.
    if (chips == m_lineChips)
        return;
    m_lineChips = chips;
    emit lineChipsChanged();
}

void DetailPanelController::openHelp()
{
    DialogService::instance().open(QUrl(QString::fromLatin1(HelpDialogPage)), {{QStringLiteral("version"), 1}});
}

void DetailPanelController::openDanmakuComposer()
{
    if (auto *danmaku = ControllerRegistry::instance().find<DanmakuController>())
        danmaku->openDanmakuComposer();
}

void DetailPanelController::panelBuilt()
{
    // Several rebuilds before the event loop runs again share one queued call. The flag is cleared
    // before followStrip, so a later build can queue its own.
    if (m_followPending)
        return;
    m_followPending = true;
    // After the frame in which the panel was built.
    QMetaObject::invokeMethod(this, [this] {
        m_followPending = false;
        followStrip();
    }, Qt::QueuedConnection);
}

void DetailPanelController::followStrip()
{
    const int count = m_stripButtons->rowCount();
    if (isClosed() || count == 0 || !m_stripAttached)
        return;
    const int p = shownPosition(PlayerGlobals::instance().episodeIndex());
    // Position 0 asks for no scroll, positions 1 and 2 scroll to 0, and position 5 scrolls to 204.
    if (p > 0 && p < count)
        emit stripScrollRequested(std::max(0, (p - 2) * StripPitch), StripFollowMs);
}

void DetailPanelController::publishLines()
{
    rebuildLineChips();
    publish({QStringLiteral("xianlu")});
}

} // namespace yj
