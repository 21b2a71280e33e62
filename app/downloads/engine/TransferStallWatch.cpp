#include "downloads/engine/TransferStallWatch.h"

#include <algorithm>

namespace yj {

TransferStallWatch::TransferStallWatch(int windowMs, int minBytesPerSecond, QObject *parent)
    : QObject(parent), m_windowMs(windowMs), m_minBytesPerSecond(minBytesPerSecond)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TransferStallWatch::sample);
}

void TransferStallWatch::start()
{
    m_received = 0;
    m_stalled = false;
    m_samples = {{0, 0}};
    m_clock.start();
    if (m_windowMs > 0 && m_minBytesPerSecond > 0)
        m_timer.start(std::max(10, m_windowMs / 10));
}

void TransferStallWatch::sample()
{
    const qint64 now = m_clock.elapsed();
    m_samples.append({now, m_received});
    // Keep the newest sample that lies a whole window back, and all after it.
    while (m_samples.size() > 1 && m_samples.at(1).first <= now - m_windowMs)
        m_samples.removeFirst();
    const auto &[since, bytes] = m_samples.first();
    if (since > now - m_windowMs)
        return; // not a whole window yet
    // At least the bytes of a window at the lowest rate, over the (slightly
    // longer) stretch since that sample.
    const qint64 needed = qint64(m_minBytesPerSecond) * m_windowMs / 1000;
    if (m_received - bytes >= needed)
        return;
    m_stalled = true;
    m_timer.stop();
    emit stalled();
}

} // namespace yj
