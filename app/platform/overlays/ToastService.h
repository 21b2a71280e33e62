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
    QStringList history() const { return m_history; }
    void clearHistory();

signals:
    void toastShown(const QString &text, int durationMs);
    void loadingChanged();

private:
    ToastService() = default;
    QStringList m_history;
    int m_loading = 0;
};

inline void showTextToast(const QString &text) { ToastService::instance().show(text); }

} // namespace yj
