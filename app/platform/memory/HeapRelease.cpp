#include "platform/memory/HeapRelease.h"

#include "platform/threads/WorkerPriority.h"

#include <QCoreApplication>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace yj {

namespace {

bool g_queued = false; // UI thread only
std::atomic<int> g_releases{0};

void trim()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// On a worker: trimming a large heap takes longer than a frame.
void giveBackFreeMemory()
{
    g_releases.fetch_add(1);
    const auto done = runOnWorker(backgroundPool(), [] { trim(); });
    Q_UNUSED(done)
}

} // namespace

void releaseHeapAfterClose()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) { // no loop to wait for (nor, maybe, a worker pool any more)
        g_releases.fetch_add(1);
        trim();
        return;
    }
    if (g_queued)
        return;
    g_queued = true;
    // Two hops: the controllers of the closing page are deleted through
    // events posted after this call, and the second hop is posted after them.
    QMetaObject::invokeMethod(
        app,
        [app] {
            QMetaObject::invokeMethod(
                app,
                [] {
                    g_queued = false;
                    giveBackFreeMemory();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

int heapReleaseCount()
{
    return g_releases.load();
}

} // namespace yj
