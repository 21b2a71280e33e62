#pragma once

#include <QString>
#include <QtGlobal>

namespace yj {

// A playback position in milliseconds as "hours:minutes:seconds": rounded to
// the nearest whole second (halves up: 499 ms is 0 s, 500 ms is 1 s), each
// part at least two digits, hours always shown and never reduced
// ("100:00:00"). A negative position shows as "00:00:00".
QString formatPlayTime(qint64 positionMs);

} // namespace yj
