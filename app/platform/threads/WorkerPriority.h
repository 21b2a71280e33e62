#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace yj {

// Puts the calling thread below the UI thread: every worker the application
// starts (search lanes, the database, layout and download threads, the
// background pool) calls this first, so that on a machine with few cores the
// UI thread gets its core back as soon as it has something to do. Once per
// thread: a pool thread lowered for one job stays lowered, and threads it
// starts (a network client's own thread) begin lowered too. On Linux it is the
// thread's own nice value, ten above the UI thread's; QThread::setPriority
// changes nothing for ordinary threads there. Does nothing on the UI thread.
void lowerThreadPriority();

// The calling thread's nice value (for the tests: 0 where there is none).
int threadNiceValue();

// The pool for the application's own one-off work (reading a page, freeing
// rows), its threads below the UI thread. Qt's global pool stays as it is:
// Qt hands it slices of image scaling and conversion that the calling thread,
// the UI thread among them, waits for.
QThreadPool &backgroundPool();

// QtConcurrent::run of `work` on `pool`, on a thread lowered first.
template <typename F>
auto runOnWorker(QThreadPool &pool, F &&work)
{
    return QtConcurrent::run(&pool, [work = std::forward<F>(work)]() mutable {
        lowerThreadPriority();
        return work();
    });
}

} // namespace yj
