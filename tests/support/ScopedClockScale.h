#pragma once

// Time helper for tests of time-dependent chains (splash steps, toasts,
// periodic refreshes): while alive, every delay taken through yj::Clock runs
// `scale` times its real length, and the record of requested delays starts
// empty, so a test can check the real constants with Clock::requested().
//
//     yj::test::ScopedClockScale fast(0.01);   // 1 s of the product = 10 ms
//
// HTTP time-outs are not scaled: tests give requests short time-outs (1 s).

#include "platform/time/Clock.h"

namespace yj::test {

class ScopedClockScale {
public:
    explicit ScopedClockScale(double scale) : m_previous(Clock::scale())
    {
        Clock::setScale(scale);
        Clock::clearRequested();
    }
    ~ScopedClockScale() { Clock::setScale(m_previous); }
    ScopedClockScale(const ScopedClockScale &) = delete;
    ScopedClockScale &operator=(const ScopedClockScale &) = delete;

private:
    double m_previous;
};

} // namespace yj::test
