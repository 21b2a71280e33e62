/*
 * Keeps one slot per held key and, on release, either drops the slot or passes the key straight to
 * the longest waiting coroutine, which resumes on a later event loop turn.
 */
#include "catalogue/records/KeyedAsyncLock.h"

#include <QCoreApplication>
#include <QTimer>

namespace yj {

bool KeyedAsyncLock::tryAcquire(const QString &key)
{
    if (m_slots.contains(key))
        return false;
    m_slots.insert(key, Slot{});
    return true;
}

void KeyedAsyncLock::enqueue(const QString &key, std::coroutine_handle<> h)
{
    m_slots[key].waiters.push_back(h);
}

void KeyedAsyncLock::unlock(const QString &key)
{
    auto it = m_slots.find(key);
    if (it == m_slots.end())
        return;
    if (it->waiters.empty()) {
        // Presence means held, so a leftover slot would make tryAcquire refuse the key.
        m_slots.erase(it);
        return;
    }
    // Hand the key to the next waiter; it stays held in between.
    const std::coroutine_handle<> next = it->waiters.front();
    it->waiters.pop_front();
    QTimer::singleShot(0, QCoreApplication::instance(), [next] { next.resume(); });
}

} // namespace yj
