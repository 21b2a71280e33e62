#include "frame/views/PressScale.h"

namespace yj {

PressScale::PressScale(QObject *parent) : QObject(parent)
{
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toReal();
        emit scaleChanged();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, &PressScale::settled);
}

void PressScale::press() { runTo(Upper); }
void PressScale::release() { runTo(0.0); }

void PressScale::runTo(qreal end)
{
    m_animation.stop();
    // The rest of the way takes its share of the 100 ms, as a controller
    // running from its current value does.
    const int duration = int(DurationMs * qAbs(end - m_value) / Upper);
    if (duration <= 0) {
        m_value = end;
        emit scaleChanged();
        emit settled();
        return;
    }
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(end);
    m_animation.setDuration(duration);
    m_animation.start();
}

} // namespace yj
