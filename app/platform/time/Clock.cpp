/*
 * Multiplies requested delays by one process-wide factor; delay() and makeTimer() log the unscaled
 * request before they scale it.
 */
#include "platform/time/Clock.h"

#include <QTimer>
#include <QCoroTimer>
#include <chrono>
#include <cmath>

namespace yj {

namespace {
double g_scale = 1.0;
QList<int> &history()
{
    static QList<int> h;
    return h;
}
} // namespace

double Clock::scale() { return g_scale; }

void Clock::setScale(double scale)
{
    // NaN, infinite and negative factors fall back to 1.0; 0 is accepted and makes the delays 0.
    g_scale = (std::isfinite(scale) && scale >= 0.0) ? scale : 1.0;
}

int Clock::scaled(int ms)
{
    if (ms <= 0)
        return 0;
    // Rounds to the nearest millisecond: 2000 at a scale of 0.01 gives 20, and 30 gives 0.
    return static_cast<int>(std::lround(ms * g_scale));
}

void Clock::record(int ms)
{
    auto &h = history();
    h.append(ms);
    if (h.size() > 256)
        h.removeFirst();
}

QCoro::Task<void> Clock::delay(int ms)
{
    record(ms);
    co_await QCoro::sleepFor(std::chrono::milliseconds(scaled(ms)));
}

QTimer *Clock::makeTimer(int ms, QObject *parent, bool singleShot)
{
    record(ms);
    auto *t = new QTimer(parent);
    t->setInterval(scaled(ms));
    t->setSingleShot(singleShot);
    return t;
}

QList<int> Clock::requested() { return history(); }
void Clock::clearRequested() { history().clear(); }

} // namespace yj
