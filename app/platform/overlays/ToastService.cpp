/*
 * Turns calls into signals and keeps the state behind them: a capped list of texts, a loading
 * count and a reserved height. C++ and QML share one instance that is never deleted.
 */
#include "platform/overlays/ToastService.h"

#include <QDebug>
#include <QJSEngine>
#include <QTimer>

namespace yj {

ToastService &ToastService::instance()
{
    static ToastService *s = new ToastService;
    return *s;
}

ToastService *ToastService::create(QQmlEngine *, QJSEngine *)
{
    auto *s = &instance();
    // Otherwise the QML engine could take ownership and delete the object C++ still uses.
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

void ToastService::show(const QString &text)
{
    m_history.append(text);
    if (m_history.size() > 200)
        m_history.removeFirst();
    emit toastShown(text, ShortToastMs);
}

void ToastService::showLoading()
{
    ++m_loading;
    if (m_loading == 1)
        emit loadingChanged();
}

void ToastService::closeAllLoading()
{
    // A showLoading() made before this runs is cleared as well, whatever the count has reached.
    QTimer::singleShot(0, this, [this] {
        if (m_loading == 0)
            return;
        m_loading = 0;
        emit loadingChanged();
    });
}

void ToastService::setBottomReserve(qreal height)
{
    height = qMax<qreal>(0, height);
    // qFuzzyCompare does not work against 0, so both sides are shifted by 1.
    if (qFuzzyCompare(height + 1, m_bottomReserve + 1))
        return;
    m_bottomReserve = height;
    emit bottomReserveChanged();
}

void ToastService::clearHistory()
{
    m_history.clear();
    if (m_loading) {
        m_loading = 0;
        emit loadingChanged();
    }
}

} // namespace yj
