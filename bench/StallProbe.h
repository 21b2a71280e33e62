#pragma once

#include "ThreadCpuClock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <type_traits>
#include <utility>
#include <benchmark/benchmark.h>
#include <vector>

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
        m_wall = 0;
        m_busy = 0;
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

// The longest stalls of a benchmark's runs, one per run: reported as the
// median run ("stall_ms", "stall_busy_ms") and the worst ("stall_worst_ms").
// Each run is handed over as the iteration's work, and gives back what the
// work returns:
//
//     for (auto _ : state)
//         stalls.watch([&] { QCoro::waitFor(controller.load()); });
//
// `watch` runs work that turns the calling thread's loop (an awaited flow)
// with a probe on the loop; `whole` runs work that never turns it, as the UI
// thread would do it, so the whole call is one stall. `lastMs` is the last
// run's wall time (for manual iteration times).
class StallRuns {
public:
    template <typename Work>
    auto watch(Work &&work)
    {
        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        probe.start();
        return runThen(std::forward<Work>(work), [&] {
            probe.stop();
            m_lastMs = clock.nsecsElapsed() / 1e6;
            add(probe.wallMs(), probe.busyMs());
        });
    }
    template <typename Work>
    auto whole(Work &&work)
    {
        QElapsedTimer clock;
        clock.start();
        const qint64 cpu = threadCpuNs();
        return runThen(std::forward<Work>(work), [&] {
            m_lastMs = clock.nsecsElapsed() / 1e6;
            add(m_lastMs, (threadCpuNs() - cpu) / 1e6);
        });
    }
    double lastMs() const { return m_lastMs; }
    // A stall measured some other way.
    void add(const StallProbe &probe) { add(probe.wallMs(), probe.busyMs()); }
    void add(double wallMs, double busyMs)
    {
        m_wall.push_back(wallMs);
        m_busy.push_back(busyMs);
    }

    void report(benchmark::State &state) const
    {
        if (m_wall.empty())
            return;
        state.counters["stall_ms"] = median(m_wall);
        state.counters["stall_busy_ms"] = median(m_busy);
        state.counters["stall_worst_ms"] = *std::max_element(m_wall.begin(), m_wall.end());
    }

private:
    // Runs the work, then `done`, and gives back what the work returned.
    template <typename Work, typename Done>
    static auto runThen(Work &&work, Done &&done)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            std::forward<Work>(work)();
            done();
        } else {
            auto result = std::forward<Work>(work)();
            done();
            return result;
        }
    }

    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::vector<double> m_wall, m_busy;
    double m_lastMs = 0;
};

} // namespace yj::bench
