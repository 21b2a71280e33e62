/*
 * Serves a list of prebuilt episode buttons to a view as rows with three named roles, replacing
 * the whole list at once.
 */
#include "playback/detail/EpisodeButtonModel.h"

namespace yj {

int EpisodeButtonModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_buttons.size());
}

QVariant EpisodeButtonModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_buttons.size())
        return {};
    const auto &b = m_buttons.at(index.row());
    switch (role) {
    case NameRole:
        return b.name;
    case EpisodeIndexRole:
        return b.episodeIndex;
    case CurrentRole:
        return b.current;
    default:
        return {};
    }
}

QHash<int, QByteArray> EpisodeButtonModel::roleNames() const
{
    return {{NameRole, "name"}, {EpisodeIndexRole, "episodeIndex"}, {CurrentRole, "current"}};
}

void EpisodeButtonModel::setButtons(QList<EpisodeButton> buttons)
{
    // Compared before the move replaces the old list; the signal waits until after the reset, so
    // its handlers read the new count.
    const bool countChanges = buttons.size() != m_buttons.size();
    beginResetModel();
    m_buttons = std::move(buttons);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

} // namespace yj
