#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace yj {

// A QML timer on the application clock: its interval follows Clock's scale,
// so tests can run page timers (carousels, delayed reloads) faster.
class ClockTimer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY changed)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY changed)
    Q_PROPERTY(bool repeat READ repeat WRITE setRepeat NOTIFY changed)

public:
    explicit ClockTimer(QObject *parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool running() const { return m_timer && m_timer->isActive(); }
    void setRunning(bool on);
    bool repeat() const { return m_repeat; }
    void setRepeat(bool on);

    Q_INVOKABLE void restart();
    Q_INVOKABLE void stop() { setRunning(false); }

signals:
    void triggered();
    void changed();

private:
    QTimer *m_timer = nullptr;
    int m_interval = 1000;
    bool m_repeat = false;
};

} // namespace yj
