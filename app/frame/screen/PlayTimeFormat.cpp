#include "frame/screen/PlayTimeFormat.h"

namespace yj {

QString formatPlayTime(qint64 positionMs)
{
    const qint64 ms = positionMs < 0 ? 0 : positionMs;
    const qint64 s = ms / 1000 + (ms % 1000 >= 500 ? 1 : 0);
    const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return two(s / 3600) + QLatin1Char(':') + two((s / 60) % 60) + QLatin1Char(':') + two(s % 60);
}

} // namespace yj
