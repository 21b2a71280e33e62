#pragma once

// Helpers to drive coroutines and the event loop from a test.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QCoroTask>
#include <functional>

namespace yj::test {

// Runs the coroutine on the event loop until it completes and returns its value.
template <typename T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<void> &&task) { QCoro::waitFor(std::move(task)); }

// The ceiling of a wait for an event that the fakes make instant: generous,
// so that a slow or busy machine (sanitizers, two cores, tests side by side)
// still passes. A passing wait returns as soon as the event is there; only a
// failing one waits this long.
inline constexpr int EventCeilingMs = 60000;

// Spins the event loop until the predicate holds or the time runs out.
// Returns the predicate's last value.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = EventCeilingMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace yj::test
