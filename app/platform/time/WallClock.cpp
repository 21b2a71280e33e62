/*
 * Answers the current time from one replaceable function, and from the system clock while that
 * function is empty.
 */
#include "platform/time/WallClock.h"

namespace yj {

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime WallClock::now()
{
    const auto &s = source();
    return s ? s() : QDateTime::currentDateTime();
}

qint64 WallClock::nowMs() { return now().toMSecsSinceEpoch(); }

void WallClock::setSourceForTests(std::function<QDateTime()> s) { source() = std::move(s); }

} // namespace yj
