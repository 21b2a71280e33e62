#include "frame/screen/ScreenMetrics.h"

#include "frame/screen/PlayTimeFormat.h"
#include "platform/device/SystemUi.h"

#include <QJSEngine>
#include <cmath>

namespace yj {

ScreenMetrics &ScreenMetrics::instance()
{
    static ScreenMetrics *m = new ScreenMetrics;
    return *m;
}

ScreenMetrics::ScreenMetrics()
{
    SystemUi::setTurnHandler([this](QSizeF size) { screenTurned(size); });
}

void ScreenMetrics::screenTurned(QSizeF size)
{
    if (m_override) {
        setOverrideSize(size);
        return;
    }
    if (m_window)
        m_window->resize(size.toSize());
    else
        emit metricsChanged();
}

double ScreenMetrics::safeTop() const { return SystemUi::current().safeArea().top(); }
double ScreenMetrics::safeLeft() const { return SystemUi::current().safeArea().left(); }
double ScreenMetrics::safeRight() const { return SystemUi::current().safeArea().right(); }
double ScreenMetrics::safeBottom() const { return SystemUi::current().safeArea().bottom(); }

void ScreenMetrics::setSafeArea(const QMarginsF &insets)
{
    SystemUi::current().setSafeArea(insets);
    emit metricsChanged();
}

ScreenMetrics *ScreenMetrics::create(QQmlEngine *, QJSEngine *)
{
    auto *m = &instance();
    QJSEngine::setObjectOwnership(m, QJSEngine::CppOwnership);
    return m;
}

QSizeF ScreenMetrics::logicalSizeOf(QSizeF physical, double devicePixelRatio)
{
    return {physical.width() / devicePixelRatio, physical.height() / devicePixelRatio};
}

bool ScreenMetrics::isWideFor(QSizeF logical)
{
    const double shorter = std::fmin(std::fabs(logical.width()), std::fabs(logical.height()));
    if (std::isnan(logical.width()) || std::isnan(logical.height()) || std::isnan(shorter))
        return true;
    return shorter >= 600.0;
}

bool ScreenMetrics::isLandscapeFor(QSizeF logical)
{
    return logical.width() > logical.height(); // false for NaN
}

QSizeF ScreenMetrics::logicalScreenSize() const
{
    if (m_override)
        return *m_override;
    if (m_window) {
        // QWindow sizes are already device-independent: physical / ratio.
        const double ratio = m_window->devicePixelRatio();
        return logicalSizeOf(QSizeF(m_window->size()) * ratio, ratio);
    }
    return SystemUi::current().screenSize();
}

QString ScreenMetrics::formatPlayTime(double positionMs) const
{
    if (!std::isfinite(positionMs))
        return yj::formatPlayTime(0);
    return yj::formatPlayTime(static_cast<qint64>(positionMs));
}

void ScreenMetrics::setMainWindow(QWindow *window)
{
    disconnect(m_widthConn);
    disconnect(m_heightConn);
    m_window = window;
    if (window) {
        m_widthConn = connect(window, &QWindow::widthChanged, this, &ScreenMetrics::metricsChanged);
        m_heightConn = connect(window, &QWindow::heightChanged, this, &ScreenMetrics::metricsChanged);
    }
    emit metricsChanged();
}

void ScreenMetrics::setOverrideSize(std::optional<QSizeF> size)
{
    m_override = size;
    emit metricsChanged();
}

QSizeF logicalScreenSize() { return ScreenMetrics::instance().logicalScreenSize(); }
double logicalScreenWidth() { return logicalScreenSize().width(); }
double logicalScreenHeight() { return logicalScreenSize().height(); }
bool isWideScreen() { return ScreenMetrics::instance().isWideScreen(); }
bool isLandscape() { return ScreenMetrics::instance().isLandscape(); }

} // namespace yj
