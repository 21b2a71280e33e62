/*
 * Shows one bar at a time by overwriting m_current and restarting a single timer. Both forms meet
 * in showEntry(), and the timer and outside callers both end in close(). Closing leaves m_current
 * in place, so the texts stay readable while showing is false.
 */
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
    // Zero or a negative duration falls back to 3000 ms.
    showEntry(Entry{{}, text, durationMs > 0 ? durationMs : DefaultDurationMs, {}, {}});
}

void SnackBarService::showTitled(const QString &title, const QString &message, int durationMs,
                                 const QString &background, const QString &textColor)
{
    showEntry(Entry{title, message, durationMs > 0 ? durationMs : DefaultDurationMs, background, textColor});
}

void SnackBarService::showEntry(const Entry &entry)
{
    m_current = entry;
    m_showing = true;
    m_entries.append(entry);
    // Keeps the latest 200 entries; the 201st pushes out the oldest.
    if (m_entries.size() > 200)
        m_entries.removeFirst();
    // Starting a running timer restarts it, so a new bar does not inherit the time left of the one
    // it replaces.
    m_timer->start(Clock::scaled(entry.durationMs));
    emit changed();
}

QStringList SnackBarService::history() const
{
    QStringList texts;
    for (const Entry &e : m_entries)
        texts.append(e.title.isEmpty() ? e.message : e.title + QLatin1Char(' ') + e.message);
    return texts;
}

void SnackBarService::close()
{
    m_timer->stop();
    // A second close changes nothing and sends no signal.
    if (!m_showing)
        return;
    m_showing = false;
    emit changed();
}

} // namespace yj
