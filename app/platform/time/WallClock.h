#pragma once

#include <QDateTime>

#include <optional>

namespace yj {

// The one source of "now" (the local date-time) beside Clock's delays: task
// creation times, speed samples, and anything else that stamps or measures
// wall-clock time. The application reads the system clock; a test fixes the
// time and moves it by hand instead of sleeping.
class WallClock {
public:
    // The fixed time when one is set, else the system's local time.
    static QDateTime now();
    // Milliseconds since 1970 of now().
    static qint64 nowMs();

    // Fixes now() at `time` (nullopt: back to the system clock).
    static void setFixed(std::optional<QDateTime> time);
    // Moves a fixed time forward; no effect on the system clock.
    static void advance(qint64 ms);
    static bool isFixed();
};

} // namespace yj
