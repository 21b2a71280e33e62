#pragma once

#include <QCoroTask>
#include <QList>

class QObject;
class QTimer;

namespace yj {

// The one source of delays for time-dependent chains (splash, toasts, periodic
// refreshes). Every delay is given in the real milliseconds of the product and
// multiplied by a process-wide scale: 1.0 in the application, smaller in tests
// so a chain of seconds runs in milliseconds. Each requested (unscaled) delay
// is remembered, so a test can still check the real constant.
class Clock {
public:
    static double scale();
    static void setScale(double scale);

    // Milliseconds after scaling, at least 0.
    static int scaled(int ms);

    // Waits `ms` (scaled) on the event loop.
    static QCoro::Task<void> delay(int ms);

    // A timer with the scaled interval, owned by `parent`. Not started.
    static QTimer *makeTimer(int ms, QObject *parent, bool singleShot = false);

    // Unscaled delays requested through delay() and makeTimer(), oldest first
    // (the last 256 are kept).
    static QList<int> requested();
    static void clearRequested();

private:
    static void record(int ms);
};

} // namespace yj
