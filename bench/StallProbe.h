#pragma once

#include "ThreadCpuClock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace yj::bench {

// The longest stall of the calling thread's event loop between start() and
// stop(): a 1 ms timer notes each turn. `wallMs` is the longest gap between two
// turns; `busyMs` the most CPU time the thread spent in one gap, which a loaded
// machine (the thread waiting for a core) does not inflate.
class StallProbe {
public:
    StallProbe()
    {
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_tick.start();
    }
    void stop()
    {
        note(); // the stretch up to now counts too
        m_tick.stop();
    }
    double wallMs() const { return m_wall / 1e6; }
    double busyMs() const { return m_busy / 1e6; }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        m_wall = std::max(m_wall, now - m_last);
        m_busy = std::max(m_busy, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }

    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_lastCpu = 0, m_wall = 0, m_busy = 0;
};

} // namespace yj::bench
