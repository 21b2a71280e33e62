/*
 * Builds one chip per playback line from PlayerGlobals and switches lines when a chip is tapped. A
 * switch writes the line index, the episode list and, if needed, the episode index before it asks
 * the active session to play, then closes the top overlay and rebuilds the chips.
 */
#include "playback/controllers/LineListController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "playback/PlaySessionController.h"
#include "playback/state/PlayerGlobals.h"

namespace yj {

namespace {
const bool declaredLineListController = ControllerRegistry::declare<LineListController>();
} // namespace

LineListController::LineListController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> LineListController::start()
{
    rebuildLineChips();
    co_return;
}

QString LineListController::chipLabel(const PlaybackLine &line, int index)
{
    return lineChipLabel(line, index); // the detail panel's label too
}

void LineListController::rebuildLineChips()
{
    const auto &g = PlayerGlobals::instance();
    const auto &lines = g.playbackLines();
    // Listeners are told after the clear and after each append, so three lines give four signals
    // and the list is seen growing.
    m_chips.clear();
    emit lineChipsChanged();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        m_chips.append(QVariantMap{{QStringLiteral("label"), chipLabel(lines.at(i), int(i))},
                                   {QStringLiteral("selected"), g.lineIndex() == int(i)},
                                   {QStringLiteral("playable"), !lines.at(i).playurl.isEmpty()}});
        emit lineChipsChanged();
    }
}

void LineListController::switchLine(int index)
{
    auto &g = PlayerGlobals::instance();
    const auto &lines = g.playbackLines();
    if (index < 0 || index >= lines.size() || lines.at(index).playurl.isEmpty())
        return;
    g.setLineIndex(index);
    g.setEpisodes(lines.at(index).playurl);
    if (g.episodeIndex() < 0 || g.episodeIndex() >= g.episodes().size())
        g.setEpisodeIndex(0);
    // Read after setEpisodes, so the address comes from the new line.
    const QString url = g.episodes().at(g.episodeIndex()).url;
    if (PlaySessionController *session = PlaySessionController::active())
        session->playEpisodeUrl(url);
    Navigator::instance().closeTopOverlay();
    // Each chip stores its selected flag as a plain value, so the mark moves only with a rebuild.
    rebuildLineChips();
}

} // namespace yj
