#pragma once

#include "platform/threads/WorkerPriority.h"

#include <QFuture>
#include <QThreadPool>

#include <utility>

namespace yj {

// Lets go of `value` on a worker of `pool` instead of the calling thread:
// freeing thousands of rows or records takes longer than a frame. Whatever
// `value` holds must not be used by the caller after this.
template <typename T>
void freeOffThread(T value, QThreadPool &pool = backgroundPool())
{
    const QFuture<void> freed = runOnWorker(pool, [value = std::move(value)]() mutable {
        const T gone = std::move(value); // freed here, on the worker
    });
    Q_UNUSED(freed)
}

} // namespace yj
