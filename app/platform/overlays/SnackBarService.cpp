#include "platform/overlays/SnackBarService.h"

#include "platform/time/Clock.h"

#include <QJSEngine>

namespace yj {

SnackBarService &SnackBarService::instance()
{
    static SnackBarService *s = new SnackBarService;
    return *s;
}

SnackBarService *SnackBarService::create(QQmlEngine *, QJSEngine *)
{
    auto *s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

SnackBarService::SnackBarService()
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnackBarService::close);
}

void SnackBarService::show(const QString &text, int durationMs)
{
    m_text = text;
    m_showing = true;
    m_history.append(text);
    if (m_history.size() > 200)
        m_history.removeFirst();
    m_timer->start(Clock::scaled(durationMs > 0 ? durationMs : DefaultDurationMs));
    emit changed();
}

void SnackBarService::close()
{
    m_timer->stop();
    if (!m_showing)
        return;
    m_showing = false;
    emit changed();
}

} // namespace yj
