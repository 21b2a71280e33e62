#pragma once

#include <QCoreApplication>
#include <QList>
#include <QThreadPool>

namespace yj {

// A pool of one thread that never expires, so its jobs run in the order they
// were queued. A job still running when the application goes ends first: it
// may use what the application tears down (fonts, the database driver).
// Queue its jobs with runOnWorker, which puts the thread below the UI thread.
inline QThreadPool *makeSerialPool()
{
    static auto *pools = new QList<QThreadPool *>; // kept to the end of the process
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    if (pools->isEmpty())
        qAddPostRoutine([] {
            for (QThreadPool *p : *pools)
                p->waitForDone();
        });
    pools->append(pool);
    return pool;
}

} // namespace yj
