#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// One snack bar at a time at the bottom of the root; a new one replaces the
// one showing. The back action closes a showing snack bar before it pops.
//
// In QML: the singleton `SnackBar`.
class SnackBarService : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SnackBar)
    QML_SINGLETON
    Q_PROPERTY(bool showing READ isShowing NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    static constexpr int DefaultDurationMs = 3000;

    static SnackBarService &instance();
    static SnackBarService *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void show(const QString &text, int durationMs = DefaultDurationMs);
    Q_INVOKABLE void close();

    bool isShowing() const { return m_showing; }
    QString text() const { return m_text; }
    QStringList history() const { return m_history; }
    void clearHistory() { m_history.clear(); }

signals:
    void changed();

private:
    SnackBarService();
    QTimer *m_timer = nullptr;
    bool m_showing = false;
    QString m_text;
    QStringList m_history;
};

} // namespace yj
