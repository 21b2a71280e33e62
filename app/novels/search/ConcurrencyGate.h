#pragma once

#include <QCoroTask>
#include <QObject>

namespace yj::novels {

// A counting gate for concurrent tasks. `running` counts the tasks holding the
// gate and the acquirers waiting for it. A waiting acquirer waits on the one
// shared slot signal, which fires (waking every waiter at once) only when a
// release brings `running` down to `capacity`; the idle signal fires when
// `running` returns to 0. Each user awaits one acquire before it asks for the
// next, so at most one acquirer per user waits at a time.
class ConcurrencyGate : public QObject {
    Q_OBJECT
public:
    explicit ConcurrencyGate(int capacity, QObject *parent = nullptr);

    int capacity() const { return m_capacity; }
    int running() const { return m_running; }
    bool hasWaiters() const { return m_slotPending; }

    // Completes when the caller may start its task; the value is the new
    // running count when no wait was needed, 0 after a wait.
    QCoro::Task<int> acquire();
    // Called once per completed acquire when the task ends.
    void release();
    // Completes when running is 0 (at once when it already is).
    QCoro::Task<void> whenIdle();

signals:
    void slotOpened();
    void becameIdle();

private:
    int m_capacity;
    int m_running = 0;
    bool m_slotPending = false;
};

} // namespace yj::novels
