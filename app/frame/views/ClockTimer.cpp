/*
 * Wraps a replaceable QTimer for QML, where running is read from the timer itself and restart()
 * builds a new one with the current settings.
 */
#include "frame/views/ClockTimer.h"

#include "platform/time/Clock.h"

namespace yj {

ClockTimer::ClockTimer(QObject *parent) : QObject(parent) {}

void ClockTimer::setInterval(int ms)
{
    // A running timer begins a full new wait; time already elapsed is not credited.
    m_interval = ms;
    if (running())
        restart();
    emit changed();
}

void ClockTimer::setRunning(bool on)
{
    if (on == running())
        return;
    if (on)
        restart();
    else if (m_timer)
        m_timer->stop();
    emit changed();
}

void ClockTimer::setRepeat(bool on)
{
    m_repeat = on;
    if (m_timer)
        m_timer->setSingleShot(!on);
    emit changed();
}

void ClockTimer::restart()
{
    delete m_timer;
    // Made through the clock, so the interval is scaled and recorded.
    m_timer = Clock::makeTimer(m_interval, this, !m_repeat);
    connect(m_timer, &QTimer::timeout, this, [this] {
        emit triggered();
        // A single shot is already inactive here, so running turned false without a setter.
        if (!m_repeat)
            emit changed();
    });
    m_timer->start();
    emit changed();
}

} // namespace yj
