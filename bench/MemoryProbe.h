#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace yj::bench {

// Bytes the allocator has handed out and not had back: small blocks of every
// arena plus the blocks it mapped on their own. Meaningless under a
// sanitizer, which has an allocator of its own.
inline double heapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// The process's resident set.
inline double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The kernel's high-water mark of the resident set (VmHWM), in bytes.
inline double residentPeakBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

// Starts the kernel's high-water mark of the resident set afresh.
inline void resetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The highest heap in use and resident set between start() and stop(),
// sampled every millisecond on a thread of its own (and at every note() the
// measured code adds), the resident peak also from the kernel's mark.
class MemoryPeak {
public:
    ~MemoryPeak() { stop(); }
    void start()
    {
        resetResidentPeak();
        m_heap = heapInUseBytes();
        m_rss = residentBytes();
        m_running = true;
        m_sampler = std::thread([this] {
            while (m_running.load()) {
                note();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void stop()
    {
        if (!m_sampler.joinable())
            return;
        m_running = false;
        m_sampler.join();
        note();
        raise(m_rss, residentPeakBytes());
    }
    void note()
    {
        raise(m_heap, heapInUseBytes());
        raise(m_rss, residentBytes());
    }
    double heapBytes() const { return m_heap.load(); }
    double residentBytes() const { return m_rss.load(); }

private:
    static void raise(std::atomic<double> &peak, double value)
    {
        double seen = peak.load();
        while (seen < value && !peak.compare_exchange_weak(seen, value)) {
        }
    }
    std::atomic<bool> m_running{false};
    std::atomic<double> m_heap{0}, m_rss{0};
    std::thread m_sampler;
};

// Heap in use and resident set before a run, at its peak and after it, in
// MB, as the counters heap_{before,peak,after}_mb and rss_{before,peak,after}_mb.
struct MemoryFigures {
    double heapBefore = 0, heapPeak = 0, heapAfter = 0;
    double rssBefore = 0, rssPeak = 0, rssAfter = 0;

    void report(benchmark::State &state) const
    {
        constexpr double MB = 1024.0 * 1024.0;
        state.counters["heap_before_mb"] = heapBefore / MB;
        state.counters["heap_peak_mb"] = heapPeak / MB;
        state.counters["heap_after_mb"] = heapAfter / MB;
        state.counters["rss_before_mb"] = rssBefore / MB;
        state.counters["rss_peak_mb"] = rssPeak / MB;
        state.counters["rss_after_mb"] = rssAfter / MB;
    }
};

} // namespace yj::bench
