// The parse picker's side of ParseController: its rows and the manual choice
// of an interface.
#include "playback/controllers/ParseController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "playback/PlaySessionController.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/resolve/ParsePickerRow.h"
#include "playback/state/PlayerGlobals.h"

namespace yj {

// The rows are built afresh from the loaded entries on every call, so no entries give an empty
// list. The index counts from 0 and is the number pickParseInterface takes back, while the badge
// counts from 1: entry 0 shows as "1".
QVariantList ParseController::pickerRows() const
{
    QVariantList rows;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const ParsePickerRow row = parsePickerRow(m_entries.at(i).code, m_entries.at(i).parse);
        rows.append(QVariantMap{{QStringLiteral("index"), int(i)},
                                {QStringLiteral("badge"), QString::number(i + 1)},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("subtitle"), row.subtitle},
                                {QStringLiteral("selected"), int(i) == m_interfaceIndex}});
    }
    return rows;
}

// An index outside the entries changes nothing. The position is stored and the restored mark
// cleared before the replay, because PlayerController seeks a new player to the saved position
// only while that mark is false.
void ParseController::pickParseInterface(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    auto &g = PlayerGlobals::instance();
    setInterfaceIndex(index);
    g.savedPositionMs = g.positionMs();
    PlaySessionController *s = session();
    if (s)
        s->restoredPosition = false;
    const auto &episodes = g.episodes();
    // The episode list may be empty or its index unset, so the range is checked before at().
    if (!s || g.episodeIndex() < 0 || g.episodeIndex() >= episodes.size())
        return;
    s->playEpisodeUrl(episodes.at(g.episodeIndex()).url, index);
}

void ParseController::closeParsePicker()
{
    if (auto *panel = ControllerRegistry::instance().find<DetailPanelController>())
        panel->setParseListVisible(false);
}

} // namespace yj
