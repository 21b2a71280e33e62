#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

class QQuickItem;
class QQuickWindow;

namespace yj {

// The host's own toast: red text on a white card near the bottom of a window.
// Toasts do not queue; each call adds its own card.
class HostToast {
public:
    static constexpr int kFontPixelSize = 15;

    // The card's frame for text whose fitting size is `fit` (measured for the
    // width window − 60): 16 wider and 20 higher than the text, centred
    // horizontally, its bottom 200 above the window's bottom.
    static QRectF frameFor(QSizeF fit, QSizeF window);

    // The size the text needs when wrapped to the given width.
    static QSizeF fittingSize(const QString &text, qreal maxWidth);

    // Adds a toast to the window's content; null when there is no window or
    // the window has no QML engine to build it with.
    static QQuickItem *show(QQuickWindow *window, const QString &text);
};

} // namespace yj
