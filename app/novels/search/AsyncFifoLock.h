#pragma once

#include <QCoroTask>
#include <QObject>

namespace yj::novels {

// A lock for coroutines on one event loop, granted in the order asked.
class AsyncFifoLock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes when the caller holds the lock.
    QCoro::Task<void> lock();
    void unlock();
    bool isLocked() const { return m_next != m_serving; }

signals:
    void turnChanged();

private:
    quint64 m_next = 0;    // ticket of the next caller
    quint64 m_serving = 0; // ticket that holds (or may take) the lock
};

} // namespace yj::novels
