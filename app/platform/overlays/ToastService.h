#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// Short texts shown above every page by the root's toast overlay, and the
// overlay's loading indicator. Every text shown is kept in history() so tests
// can read what the user saw.
//
// In QML: the singleton `Toast`.
class ToastService : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Toast)
    QML_SINGLETON
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    // The height at the bottom of the window that the page in view keeps for
    // its own controls (a panel of buttons): toasts show above it. 0 by default.
    Q_PROPERTY(qreal bottomReserve READ bottomReserve WRITE setBottomReserve NOTIFY bottomReserveChanged)

public:
    static constexpr int ShortToastMs = 2000;

    static ToastService &instance();
    static ToastService *create(QQmlEngine *, QJSEngine *);

    // Shows the text in a short toast and returns at once.
    Q_INVOKABLE void show(const QString &text);
    Q_INVOKABLE void showLoading();
    // Closes every loading indicator after the next frame (the next turn of the loop).
    Q_INVOKABLE void closeAllLoading();

    bool isLoading() const { return m_loading > 0; }
    qreal bottomReserve() const { return m_bottomReserve; }
    void setBottomReserve(qreal height);
    QStringList history() const { return m_history; }
    void clearHistory();

signals:
    void toastShown(const QString &text, int durationMs);
    void loadingChanged();
    void bottomReserveChanged();

private:
    ToastService() = default;
    QStringList m_history;
    int m_loading = 0;
    qreal m_bottomReserve = 0;
};

inline void showTextToast(const QString &text) { ToastService::instance().show(text); }

} // namespace yj
