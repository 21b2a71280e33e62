#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <coroutine>

namespace yj::novels {

// A lock for coroutines on one event loop, granted in the order asked. A
// waiter whose turn comes resumes on a later turn of the loop.
class AsyncFifoLock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes when the caller holds the lock.
    QCoro::Task<void> lock();
    void unlock();
    bool isLocked() const { return m_next != m_serving; }

private:
    struct Turn {
        AsyncFifoLock *lock;
        quint64 ticket;
        bool await_ready() const noexcept { return lock->m_serving == ticket; }
        void await_suspend(std::coroutine_handle<> waiter) { lock->m_waiting.insert(ticket, waiter); }
        void await_resume() const noexcept {}
    };

    quint64 m_next = 0;    // ticket of the next caller
    quint64 m_serving = 0; // ticket that holds (or may take) the lock
    // One waiting coroutine per ticket, resumed when its ticket is served.
    QHash<quint64, std::coroutine_handle<>> m_waiting;
};

} // namespace yj::novels
