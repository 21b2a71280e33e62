#pragma once

#include <QHash>
#include <QString>
#include <coroutine>
#include <deque>

namespace yj {

// Serialises asynchronous work per key on the UI event loop: holders of one
// key run one after the other, in the order they asked; other keys are not
// held up. Waiters are resumed from the event loop, never from inside the
// releasing call.
class KeyedAsyncLock {
public:
    class Guard {
    public:
        Guard() = default;
        Guard(KeyedAsyncLock *lock, QString key) : m_lock(lock), m_key(std::move(key)) {}
        Guard(Guard &&other) noexcept : m_lock(other.m_lock), m_key(std::move(other.m_key)) { other.m_lock = nullptr; }
        Guard &operator=(Guard &&other) noexcept
        {
            if (this != &other) {
                release();
                m_lock = other.m_lock;
                m_key = std::move(other.m_key);
                other.m_lock = nullptr;
            }
            return *this;
        }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { release(); }
        void release()
        {
            if (m_lock)
                m_lock->unlock(m_key);
            m_lock = nullptr;
        }

    private:
        KeyedAsyncLock *m_lock = nullptr;
        QString m_key;
    };

    class Awaiter {
    public:
        Awaiter(KeyedAsyncLock *lock, QString key) : m_lock(lock), m_key(std::move(key)) {}
        bool await_ready() { return m_lock->tryAcquire(m_key); }
        void await_suspend(std::coroutine_handle<> h) { m_lock->enqueue(m_key, h); }
        Guard await_resume() { return Guard(m_lock, m_key); }

    private:
        KeyedAsyncLock *m_lock;
        QString m_key;
    };

    // co_await lock.acquire(key) -> Guard; the key is held until the guard ends.
    Awaiter acquire(const QString &key) { return Awaiter(this, key); }

    bool isHeld(const QString &key) const { return m_slots.contains(key); }
    int waiting(const QString &key) const
    {
        const auto it = m_slots.constFind(key);
        return it == m_slots.constEnd() ? 0 : int(it->waiters.size());
    }

private:
    struct Slot {
        std::deque<std::coroutine_handle<>> waiters;
    };

    bool tryAcquire(const QString &key);
    void enqueue(const QString &key, std::coroutine_handle<> h);
    void unlock(const QString &key);

    // A key is present while held; its waiters queue in order.
    QHash<QString, Slot> m_slots;
};

} // namespace yj
