#pragma once

#include <QtGlobal>
#include <ctime>

namespace yj::bench {

// CPU time of the calling thread: a gap between two loop turns that the UI
// thread spent working, as opposed to waiting for a core on a busy machine.
inline qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// CPU time of the whole process (every thread): the work a run costs,
// which a loaded machine does not inflate as much as its wall time.
inline qint64 processCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace yj::bench
