/*
 * Callers take numbered tickets in call order; unlock moves on to the next ticket and queues its
 * waiter's resume, so no waiter runs inside unlock itself.
 */
#include "novels/search/AsyncFifoLock.h"

namespace yj::novels {

QCoro::Task<void> AsyncFifoLock::lock()
{
    const quint64 ticket = m_next++;
    Turn turn{this, ticket}; // (named: scripts/check-coawait-temporaries.py)
    co_await turn;
}

void AsyncFifoLock::unlock()
{
    ++m_serving;
    const std::coroutine_handle<> next = m_waiting.take(m_serving);
    if (next)
        QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace yj::novels
