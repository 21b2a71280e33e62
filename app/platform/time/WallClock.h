#pragma once

#include <QDateTime>
#include <functional>

namespace yj {

// "Now" as the calendar sees it (stored times, task ids). Separate from Clock,
// which scales delays: tests replace this one with a fixed or stepping time.
class WallClock {
public:
    static QDateTime now();
    static qint64 nowMs();

    // Replaces the time source; an empty function restores the system clock.
    static void setSourceForTests(std::function<QDateTime()> source);
};

} // namespace yj
