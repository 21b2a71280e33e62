#include "platform/time/WallClock.h"

#include <QMutex>

namespace yj {

namespace {
QMutex g_mutex;
std::optional<QDateTime> g_fixed;
} // namespace

QDateTime WallClock::now()
{
    QMutexLocker lock(&g_mutex);
    return g_fixed ? *g_fixed : QDateTime::currentDateTime();
}

qint64 WallClock::nowMs() { return now().toMSecsSinceEpoch(); }

void WallClock::setFixed(std::optional<QDateTime> time)
{
    QMutexLocker lock(&g_mutex);
    g_fixed = std::move(time);
}

void WallClock::advance(qint64 ms)
{
    QMutexLocker lock(&g_mutex);
    if (g_fixed)
        g_fixed = g_fixed->addMSecs(ms);
}

bool WallClock::isFixed()
{
    QMutexLocker lock(&g_mutex);
    return g_fixed.has_value();
}

} // namespace yj
