#include "frame/net/TransferStallWatch.h"

#include "platform/time/Clock.h"

#include <algorithm>

namespace yj {

bool StallWindow::stalledAt(qint64 nowMs, qint64 bytes)
{
    if (m_span <= 0 || m_bytes <= 0)
        return false;
    m_samples.append({nowMs, bytes});
    // Keep the newest sample that lies a whole span back, and all after it.
    while (m_samples.size() > 1 && m_samples.at(1).first <= nowMs - m_span)
        m_samples.removeFirst();
    const auto &[since, then] = m_samples.first();
    if (since > nowMs - m_span)
        return false; // not a whole span yet
    // The stretch since that sample is a span or a little longer: it must
    // still bring the bytes of one span.
    return bytes - then < m_bytes;
}

TransferStallWatch::TransferStallWatch(StallRule rule, QObject *parent) : QObject(parent), m_rule(rule)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TransferStallWatch::look);
}

void TransferStallWatch::start(qint64 bytes)
{
    m_timer.stop();
    m_stalled = false;
    m_received = bytes;
    if (!m_rule.watches())
        return;
    if (m_probe)
        m_received = m_probe();
    const int span = std::max(1, Clock::scaled(m_rule.windowMs));
    m_window = StallWindow(span, m_rule.bytesPerWindow());
    m_clock.start();
    m_window.reset(0, m_received);
    // Ten looks a window, at most one a second.
    m_timer.start(std::clamp(span / 10, 10, 1000));
}

void TransferStallWatch::stop() { m_timer.stop(); }

void TransferStallWatch::look()
{
    if (m_probe)
        m_received = m_probe();
    if (!m_window.stalledAt(m_clock.elapsed(), m_received))
        return;
    m_stalled = true;
    m_timer.stop();
    // Last: a receiver may end the transfer, and with it this watch.
    emit stalled();
}

} // namespace yj
