#pragma once

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The press animation of a button ("分享文案"): a value that runs from 0 to
// 0.1 in 100 ms while pressed and back when released; the button is drawn
// at scale = 1 − value, about its centre.
class PressScale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(qreal value READ value NOTIFY scaleChanged)

public:
    static constexpr int DurationMs = 100;
    static constexpr qreal Upper = 0.1;

    explicit PressScale(QObject *parent = nullptr);

    qreal value() const { return m_value; }
    qreal scale() const { return 1.0 - m_value; }

    Q_INVOKABLE void press();   // forwards, to 0.1
    Q_INVOKABLE void release(); // back, to 0.0
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

signals:
    void scaleChanged();
    void settled();

private:
    void runTo(qreal end);

    qreal m_value = 0.0;
    QVariantAnimation m_animation;
};

} // namespace yj
