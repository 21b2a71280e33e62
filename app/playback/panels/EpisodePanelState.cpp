/*
 * Copies the episode list on construction, cuts it into groups and serves the shown group as model
 * rows. Showing another group swaps all rows through a model reset. A tap turns a place in the
 * group into an index in the whole list, checks it against the list PlayerGlobals holds by then,
 * updates the globals, starts playback and closes the panel.
 */
#include "playback/panels/EpisodePanelState.h"

#include "catalogue/detail/EpisodeRange.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/PlaySessionController.h"
#include "playback/state/PlayerGlobals.h"

namespace yj {

EpisodePanelState::EpisodePanelState(QObject *parent) : QAbstractListModel(parent) { buildGroups(); }

void EpisodePanelState::buildGroups()
{
    beginResetModel();
    const auto &g = PlayerGlobals::instance();
    const QList<EpisodeLink> &episodes = g.episodes();
    m_groups.clear();
    m_groupLabels.clear();
    m_groupIndex = 0;
    m_episodeCount = int(episodes.size());
    m_currentIndex = g.episodeIndex();
    const QList<EpisodeRange> ranges = episodeRanges(episodes.size());
    m_groups.reserve(ranges.size());
    m_groupLabels.reserve(ranges.size());
    for (const EpisodeRange &r : ranges) {
        m_groups.append(episodes.mid(r.start, r.count()));
        m_groupLabels.append(r.label());
    }
    // An index outside the list leaves the first group shown. Otherwise the group is found by
    // name, whereas data marks a row by index, so with repeated names the group shown need not
    // hold the marked row.
    if (m_currentIndex >= 0 && m_currentIndex < episodes.size()) {
        const QString &currentName = episodes.at(m_currentIndex).name;
        for (qsizetype r = 0; r < m_groups.size(); ++r) {
            for (const EpisodeLink &e : m_groups.at(r)) {
                if (e.name == currentName) {
                    m_groupIndex = int(r);
                    break; // the next group may hold one too: the last wins
                }
            }
        }
    }
    endResetModel();
}

void EpisodePanelState::tapEpisode(int place)
{
    // The empty check comes first because m_groupIndex is 0 even when there is no group to index.
    if (m_groups.isEmpty() || place < 0 || place >= m_groups.at(m_groupIndex).size())
        return;
    auto &g = PlayerGlobals::instance();
    const QList<EpisodeLink> &episodes = g.episodes();
    int index = globalEpisodeIndex(m_groups, m_groupIndex, place);
    QString name = m_groups.at(m_groupIndex).at(place).name;
    // An index of 65 from the copied groups, met by a list now 40 long, falls back to episode 0.
    if (index >= episodes.size()) {
        // The list changed under the panel (a line switch): the first
        // episode of the list in force, as the line switches do.
        if (episodes.isEmpty()) {
            Navigator::instance().closeTopOverlay();
            return;
        }
        index = 0;
        name = episodes.at(0).name;
    }
    // Must be compared before setEpisodeIndex below overwrites the old index. Tapping the current
    // episode again keeps its positions.
    if (index != g.episodeIndex()) {
        // Neither a position saved by a failure nor a pending resume belongs
        // to another episode.
        g.savedPositionMs = 0;
        g.setPositionMs(0);
    }
    // The globals are written before playback and the strip's rebuild, so whatever either reads
    // from them is already the new episode.
    g.setEpisodeName(name);
    g.setEpisodeIndex(index);
    const QString url = episodes.at(index).url;
    if (PlaySessionController *session = PlaySessionController::active())
        session->playEpisodeUrl(url);
    // The portrait strip marks the episode that plays, as after a pick of
    // its own, so leaving fullscreen shows the right one.
    if (auto *panel = ControllerRegistry::instance().find<DetailPanelController>())
        panel->rebuildEpisodeList();
    Navigator::instance().closeTopOverlay();
}

void EpisodePanelState::showGroup(int group)
{
    // Choosing the group already shown skips the reset and the signal but still scrolls the grid
    // to its top.
    if (group != m_groupIndex) {
        beginResetModel();
        m_groupIndex = group;
        endResetModel();
        emit groupIndexChanged();
    }
    emit gridScrollRequested(ScrollMs);
}

void EpisodePanelState::selectGroup(int group)
{
    // Group numbers from QML are checked here, as showGroup takes its argument unchecked.
    if (group < 0 || group >= m_groups.size())
        return;
    showGroup(group);
}

void EpisodePanelState::previousGroup()
{
    if (m_groupIndex > 0)
        showGroup(m_groupIndex - 1);
}

void EpisodePanelState::nextGroup()
{
    // Without groups the signed size gives 0 < -1, which is false, so nothing happens.
    if (m_groupIndex < m_groups.size() - 1)
        showGroup(m_groupIndex + 1);
}

int EpisodePanelState::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || m_groups.isEmpty())
        return 0;
    return int(m_groups.at(m_groupIndex).size());
}

QVariant EpisodePanelState::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || m_groups.isEmpty() || index.row() >= m_groups.at(m_groupIndex).size())
        return {};
    const EpisodeLink &e = m_groups.at(m_groupIndex).at(index.row());
    switch (role) {
    case NameRole:
        return e.name;
    case MarkedRole:
        // Compares places in the whole list, so equal names in other rows stay unmarked.
        // m_currentIndex is the index read when the groups were built, and a tap does not move it.
        return globalEpisodeIndex(m_groups, m_groupIndex, index.row()) == m_currentIndex;
    case PlaceRole:
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> EpisodePanelState::roleNames() const
{
    return {{NameRole, "name"}, {MarkedRole, "marked"}, {PlaceRole, "place"}};
}

} // namespace yj
