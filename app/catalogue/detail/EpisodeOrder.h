#pragma once

#include <QDate>
#include <QDebug>
#include <QList>
#include <QString>

#include <algorithm>
#include <exception>
#include <optional>

namespace yj {

// The sort key read from an episode title: a number ("第12集", "EP03"), or a
// date ("2024年5月1日"), or neither; never both.
struct EpisodeSortKey {
    std::optional<qint64> number;
    std::optional<QDate> date;

    bool operator==(const EpisodeSortKey &) const = default;
};

// One item being ordered: its key and its place in the input list.
struct EpisodeSortItem {
    std::optional<qint64> number;
    std::optional<QDate> date;
    qsizetype position = 0;
};

// The number of the first Arabic pattern that matches; none when the digits
// of that match do not fit 64 bits (the later patterns are then not tried).
std::optional<qint64> parseEpisodeNumberArabic(const QString &title);
// The value of a run of Chinese numerals before 集/话/期/部, or after 第;
// only 0 .. 30 are read ("三十一" has none).
std::optional<qint64> parseEpisodeNumberChinese(const QString &title);
// yyyy-mm-dd, yyyymmdd or yyyy年m月d日; a month or day out of range rolls
// over (month 13 is January of the next year, day 0 the last of the month
// before).
std::optional<QDate> parseEpisodeDate(const QString &title);
// Arabic number, else Chinese number, else date, else nothing.
EpisodeSortKey parseEpisodeNumber(const QString &title);

// Negative, zero or positive. Numbers ascending, then dates ascending, then
// keyless items in input order. A number goes before a date, so this is a
// strict weak order.
int compareEpisodes(const EpisodeSortItem &a, const EpisodeSortItem &b);

void logEpisodeSortFailure(const QString &error);

// `items` in episode order of their titles (`titleOf(item)`); equal keys keep
// their input order. On any failure the input order is answered.
template <typename T, typename TitleOf>
QList<T> sortEpisodes(const QList<T> &items, TitleOf titleOf)
{
    if (items.isEmpty())
        return items;
    try {
        QList<EpisodeSortItem> keyed;
        keyed.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const EpisodeSortKey key = parseEpisodeNumber(titleOf(items.at(i)));
            keyed.append({key.number, key.date, i});
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const EpisodeSortItem &a, const EpisodeSortItem &b) { return compareEpisodes(a, b) < 0; });
        QList<T> sorted;
        sorted.reserve(items.size());
        for (const auto &item : keyed)
            sorted.append(items.at(item.position));
        return sorted;
    } catch (const std::exception &e) {
        logEpisodeSortFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        logEpisodeSortFailure(QStringLiteral("unknown error"));
    }
    return items;
}

} // namespace yj
