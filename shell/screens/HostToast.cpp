/*
 * Measures a text, works out a card rectangle from it, and builds the card from QML inside an
 * existing window. The measuring and placing functions are pure, so they can be checked without a
 * scene; show() chains them and hands the finished item over to the window.
 */
#include "screens/HostToast.h"

#include <QDebug>
#include <QFont>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <cmath>

namespace yj {

namespace {
const QUrl ToastUrl(QStringLiteral("qrc:/quillo/HostToast.qml"));

// Tries the view's own engine, then the engine that created the window from QML, then that of its
// content item; null when none of them knows one.
QQmlEngine *engineOf(QQuickWindow *window)
{
    if (auto *view = qobject_cast<QQuickView *>(window))
        return view->engine();
    if (QQmlEngine *engine = qmlEngine(window))
        return engine;
    return qmlEngine(window->contentItem());
}
} // namespace

// A 100 by 20 text in a 390 by 844 window gives a 116 by 40 card at x 137, y 604.
QRectF HostToast::frameFor(QSizeF fit, QSizeF window)
{
    const qreal width = fit.width() + 16;
    const qreal height = fit.height() + 20;
    return {(window.width() - width) / 2, window.height() - height - 200, width, height};
}

QSizeF HostToast::fittingSize(const QString &text, qreal maxWidth)
{
    // The width is kept at 1 or more, since a window narrower than 60 would give a negative one.
    // The huge height leaves wrapping unrestricted, and rounding up keeps a fraction of a pixel
    // from forcing another line break.
    QFont font;
    font.setPixelSize(kFontPixelSize);
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max<qreal>(maxWidth, 1), 1e6),
                                               Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return {std::ceil(bounds.width()), std::ceil(bounds.height())};
}

QQuickItem *HostToast::show(QQuickWindow *window, const QString &text)
{
    if (!window || !window->contentItem())
        return nullptr;
    QQmlEngine *engine = engineOf(window);
    if (!engine) {
        qWarning() << "toast: the window has no QML engine";
        return nullptr;
    }
    const QSizeF windowSize = window->size();
    const QRectF frame = frameFor(fittingSize(text, windowSize.width() - 60), windowSize);
    QQmlComponent component(engine, ToastUrl);
    QObject *object = component.createWithInitialProperties({{QStringLiteral("text"), text},
                                                            {QStringLiteral("x"), frame.x()},
                                                            {QStringLiteral("y"), frame.y()},
                                                            {QStringLiteral("width"), frame.width()},
                                                            {QStringLiteral("height"), frame.height()}});
    auto *item = qobject_cast<QQuickItem *>(object);
    // Also reached when creation gave no object at all; deleting null is harmless.
    if (!item) {
        qWarning() << "toast failed to load" << component.errors();
        delete object;
        return nullptr;
    }
    // The scene removes the card itself when its animation ends.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::JavaScriptOwnership);
    // The visual parent makes the card appear, while the QObject parent keeps the JavaScript
    // collector from taking it and ends it with the window.
    item->setParentItem(window->contentItem());
    item->setParent(window->contentItem());
    return item;
}

} // namespace yj
