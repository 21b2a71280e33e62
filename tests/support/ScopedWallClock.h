#pragma once

// Fixes yj::WallClock's "now" for as long as it lives; advance() moves it.
//
//     yj::test::ScopedWallClock clock(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
//     clock.advance(3000);   // three seconds later, without sleeping

#include "platform/time/WallClock.h"

namespace yj::test {

class ScopedWallClock {
public:
    explicit ScopedWallClock(const QDateTime &start = QDateTime(QDate(2026, 1, 1), QTime(8, 0)))
    {
        WallClock::setFixed(start);
    }
    ~ScopedWallClock() { WallClock::setFixed(std::nullopt); }
    ScopedWallClock(const ScopedWallClock &) = delete;
    ScopedWallClock &operator=(const ScopedWallClock &) = delete;

    void advance(qint64 ms) { WallClock::advance(ms); }
    QDateTime now() const { return WallClock::now(); }
};

} // namespace yj::test
