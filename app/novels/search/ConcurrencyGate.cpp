/*
 * Hands out up to `capacity` slots to coroutines by counting holders and waiters together in one
 * number, so release() knows from that count alone when to wake waiters and when the gate is idle.
 */
#include "novels/search/ConcurrencyGate.h"

#include <QCoroSignal>

namespace yj::novels {

ConcurrencyGate::ConcurrencyGate(int capacity, QObject *parent) : QObject(parent), m_capacity(capacity) {}

QCoro::Task<int> ConcurrencyGate::acquire()
{
    ++m_running;
    if (m_running <= m_capacity)
        co_return m_running;
    m_slotPending = true;
    co_await qCoro(this, &ConcurrencyGate::slotOpened);
    co_return 0;
}

void ConcurrencyGate::release()
{
    --m_running;
    if (m_running <= m_capacity) {
        if (m_slotPending) {
            // Cleared before the emit, as a coroutine it resumes may call acquire() again and mark
            // a new wait.
            m_slotPending = false;
            emit slotOpened();
        }
        if (m_running == 0)
            emit becameIdle();
    }
}

QCoro::Task<void> ConcurrencyGate::whenIdle()
{
    if (m_running == 0)
        co_return;
    co_await qCoro(this, &ConcurrencyGate::becameIdle);
}

} // namespace yj::novels
