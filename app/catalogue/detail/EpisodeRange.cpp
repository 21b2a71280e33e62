/*
 * Cuts a list of episodes into ranges with inclusive ends: 65 episodes give 0 to 29, 30 to 59 and
 * 60 to 64, the last labelled "61-65".
 */
#include "catalogue/detail/EpisodeRange.h"

namespace yj {

QString EpisodeRange::label() const { return QString::number(start + 1) + QLatin1Char('-') + QString::number(end + 1); }

QVariantMap EpisodeRange::toVariant() const { return {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}}; }

QList<EpisodeRange> episodeRanges(qsizetype count)
{
    QList<EpisodeRange> ranges;
    for (qsizetype start = 0; start < count; start += EpisodeRange::Size)
        ranges.append({int(start), int(std::min<qsizetype>(start + EpisodeRange::Size, count) - 1)});
    return ranges;
}

} // namespace yj
