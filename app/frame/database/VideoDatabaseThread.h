#pragma once

#include "platform/threads/WorkerPriority.h"

#include <QCoroFuture>
#include <QCoroTask>

#include <atomic>
#include <memory>
#include <type_traits>

class QThreadPool;

namespace yj {

// The database thread of mydb.sql, for long reads and writes. There
// VideoDatabase::handle() gives that thread's own connection to the same file,
// opened on first use, so the stores and the table access work there
// unchanged. Jobs run one at a time in the order queued; SQLite's locks (and
// the driver's busy wait) keep the two connections' transactions apart.
QThreadPool &videoDatabasePool();

namespace detail {
// The box a database thread's result travels in: a type of this program's
// own, so the shared pointer's control block is never one that another
// library exports (the web engine exports the one of a shared bool, built
// without type information).
template <typename T>
struct DatabaseAnswer {
    T value;
};
} // namespace detail

// Jobs handed to the database thread whose result has not yet been taken
// back on the caller's loop: a coroutine waits on each of them.
inline std::atomic<int> &videoDatabaseResultsPending()
{
    static std::atomic<int> pending{0};
    return pending;
}

// Runs `work` on the database thread and gives its result back on the
// caller's loop, after every job queued there before it.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> videoDatabaseOffThread(F work)
{
    ++videoDatabaseResultsPending();
    struct Taken {
        ~Taken() { --videoDatabaseResultsPending(); }
    } taken;
    using T = std::invoke_result_t<F>;
    using Box = detail::DatabaseAnswer<T>;
    // The result travels in a shared box: a future hands out copies, and a
    // copy of thousands of rows on this thread is what the move avoids.
    QFuture<std::shared_ptr<Box>> done
        = runOnWorker(videoDatabasePool(), [work = std::move(work)] { return std::make_shared<Box>(Box{work()}); });
    const std::shared_ptr<Box> box = co_await done;
    co_return std::move(box->value);
}

} // namespace yj
