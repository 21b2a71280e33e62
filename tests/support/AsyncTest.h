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

// Spins the event loop until the predicate holds or the time runs out.
// Returns the predicate's last value.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 5000)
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
