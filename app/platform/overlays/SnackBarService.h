#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// One snack bar at a time; a new one replaces the one showing. The back
// action closes a showing snack bar before it pops.
//
// Two forms: a plain text at the bottom of the root (show), and a titled
// bar at the top with a title, a message, its own duration and optional
// background and text colours (showTitled).
//
// In QML: the singleton `SnackBar`.
class SnackBarService : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SnackBar)
    QML_SINGLETON
    Q_PROPERTY(bool showing READ isShowing NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool titled READ isTitled NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Empty: the host's own colours.
    Q_PROPERTY(QString background READ background NOTIFY changed)
    Q_PROPERTY(QString textColor READ textColor NOTIFY changed)

public:
    static constexpr int DefaultDurationMs = 3000;

    // One snack bar as it was shown.
    struct Entry {
        QString title; // empty for the plain form
        QString message;
        int durationMs = DefaultDurationMs;
        QString background;
        QString textColor;
        bool operator==(const Entry &) const = default;
    };

    static SnackBarService &instance();
    static SnackBarService *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void show(const QString &text, int durationMs = DefaultDurationMs);
    Q_INVOKABLE void showTitled(const QString &title, const QString &message, int durationMs = DefaultDurationMs,
                                const QString &background = {}, const QString &textColor = {});
    Q_INVOKABLE void close();

    bool isShowing() const { return m_showing; }
    bool isTitled() const { return !m_current.title.isEmpty(); }
    QString text() const { return m_current.message; }
    QString title() const { return m_current.title; }
    QString background() const { return m_current.background; }
    QString textColor() const { return m_current.textColor; }
    // The texts shown (a titled bar as title + " " + message), oldest first.
    QStringList history() const;
    // Everything shown, with titles, durations and colours, oldest first.
    QList<Entry> entries() const { return m_entries; }
    void clearHistory() { m_entries.clear(); }

signals:
    void changed();

private:
    SnackBarService();
    void showEntry(const Entry &entry);
    QTimer *m_timer = nullptr;
    bool m_showing = false;
    Entry m_current;
    QList<Entry> m_entries;
};

} // namespace yj
