#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace yj {

// A run of at most 30 consecutive episodes of a list: the first and the last
// position (end included, from 0). A list of n episodes is cut in order into
// ceil(n / 30) ranges; only the last can be shorter. The player's episode
// panels and the download sheet cut episodes this way.
struct EpisodeRange {
    static constexpr int Size = 30;

    int start = 0;
    int end = 0;

    int count() const { return end - start + 1; }
    // The 1-based numbers of its first and last episode in natural order ("31-45").
    QString label() const;
    // {"start", "end"}
    QVariantMap toVariant() const;

    bool operator==(const EpisodeRange &) const = default;
};

// The ranges of a list of `count` episodes (none for 0).
QList<EpisodeRange> episodeRanges(qsizetype count);

// The episode index of place `place` in group `group`: the place plus the
// sizes of the groups before it. The group must lie within the list.
template <typename Groups>
int globalEpisodeIndex(const Groups &groups, int group, int place)
{
    qsizetype index = place;
    for (int g = 0; g < group; ++g)
        index += groups.at(g).size();
    return int(index);
}

} // namespace yj
