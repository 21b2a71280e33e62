#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace yj {

// The sort key of an episode title: a number ("第12集", "EP3", "12") or a
// date ("2024-05-01", "20240501", "2024年5月1日"); at most one is set.
struct EpisodeSortKey {
    std::optional<int> number;
    std::optional<QDate> date;
    bool isEmpty() const { return !number && !date; }
};

std::optional<QDate> parseEpisodeDate(const QString &title);
EpisodeSortKey parseEpisodeNumber(const QString &title);

// Numbered entries by number, dated ones by date, both before entries without
// a key, which keep their input order (`index`). A numbered entry comes
// before a dated one, so the order is a strict weak ordering.
struct EpisodeSortEntry {
    EpisodeSortKey key;
    int index = 0;
};
int compareEpisodes(const EpisodeSortEntry &a, const EpisodeSortEntry &b);

// Stable sort of any list by the titles `titleOf` gives.
template <typename List, typename TitleOf>
List sortEpisodesBy(const List &items, TitleOf titleOf);

} // namespace yj

#include <QList>
#include <algorithm>

template <typename List, typename TitleOf>
List yj::sortEpisodesBy(const List &items, TitleOf titleOf)
{
    QList<EpisodeSortEntry> entries;
    entries.reserve(items.size());
    for (int i = 0; i < int(items.size()); ++i)
        entries.append({parseEpisodeNumber(titleOf(items.at(i))), i});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const EpisodeSortEntry &a, const EpisodeSortEntry &b) { return compareEpisodes(a, b) < 0; });
    List out;
    out.reserve(items.size());
    for (const auto &e : entries)
        out.append(items.at(e.index));
    return out;
}
