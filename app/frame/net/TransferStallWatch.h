#pragma once

// The rule for a transfer that trickles. A peer that sends a byte now and
// then never trips a time-out between bytes, but it never finishes either:
// a transfer that brings fewer than `minBytesPerSecond` on average over any
// stretch of `windowMs` has stalled, and its user fails it like a silent one.
//
// The watch is fed byte counts (a request's progress, or a count it reads
// itself, such as a player's buffered bytes) and judges them on a sliding
// window. The window's length is a product delay taken through Clock: tests
// scale it, and a scaled window still asks for the bytes of the whole one.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <functional>

namespace yj {

struct StallRule {
    int windowMs = 30000;
    qint64 minBytesPerSecond = 1024;

    // A rule with a window and a rate of 0 (either) watches nothing.
    bool watches() const { return windowMs > 0 && minBytesPerSecond > 0; }
    // The least a whole window must bring.
    qint64 bytesPerWindow() const { return minBytesPerSecond * windowMs / 1000; }
};

// The sliding window on its own, on the times it is given: the stretch from
// the newest sample that lies a whole span back up to now must have brought
// `bytesPerSpan`. Until a whole span has gone by nothing is judged.
class StallWindow {
public:
    StallWindow(qint64 spanMs = 0, qint64 bytesPerSpan = 0) : m_span(spanMs), m_bytes(bytesPerSpan) {}

    // Starts over with one sample.
    void reset(qint64 nowMs, qint64 bytes) { m_samples = {{nowMs, bytes}}; }
    // Adds a sample (times never go back) and judges the stretch that ends there.
    bool stalledAt(qint64 nowMs, qint64 bytes);

private:
    qint64 m_span;
    qint64 m_bytes;
    QList<QPair<qint64, qint64>> m_samples; // (time, bytes), oldest first
};

class TransferStallWatch : public QObject {
    Q_OBJECT
public:
    explicit TransferStallWatch(StallRule rule = {}, QObject *parent = nullptr);

    const StallRule &rule() const { return m_rule; }
    void setRule(const StallRule &rule) { m_rule = rule; }
    // Where the watch reads the count at each look; without one it judges the
    // last count given to setReceived().
    void setProbe(std::function<qint64()> probe) { m_probe = std::move(probe); }

    // Starts a window with this count (with a probe: the probe's count).
    // A rule that watches nothing never starts.
    void start(qint64 bytes = 0);
    void stop();
    void setReceived(qint64 bytes) { m_received = bytes; }

    bool isRunning() const { return m_timer.isActive(); }
    bool isStalled() const { return m_stalled; }
    // The last count seen.
    qint64 received() const { return m_received; }

signals:
    // Once per start; the watch has stopped by then.
    void stalled();

private:
    void look();

    StallRule m_rule;
    StallWindow m_window;
    std::function<qint64()> m_probe;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_received = 0;
    bool m_stalled = false;
};

} // namespace yj
