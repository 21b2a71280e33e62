#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>

namespace yj {

// Watches one transfer's byte count and calls it stalled when, over any
// stretch of `windowMs`, fewer than `minBytesPerSecond` arrived on average:
// a peer that sends a byte now and then never trips the time-out between
// bytes, but it never finishes either. Measured in real time.
class TransferStallWatch : public QObject {
    Q_OBJECT
public:
    // windowMs 0: never stalled.
    TransferStallWatch(int windowMs, int minBytesPerSecond, QObject *parent = nullptr);

    // Starts the clock with nothing received.
    void start();
    void stop() { m_timer.stop(); }
    // The bytes received so far.
    void setReceived(qint64 bytes) { m_received = bytes; }
    bool isStalled() const { return m_stalled; }
    qint64 received() const { return m_received; }

signals:
    void stalled();

private:
    void sample();

    int m_windowMs;
    int m_minBytesPerSecond;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QList<QPair<qint64, qint64>> m_samples; // (ms since start, bytes), oldest first
    qint64 m_received = 0;
    bool m_stalled = false;
};

} // namespace yj
