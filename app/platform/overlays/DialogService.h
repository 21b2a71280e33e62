#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QPromise>
#include <memory>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// Dialogs as routes on the navigator's stack. ask() shows the root's standard
// dialog (title, message, buttons) and completes with the text of the button
// pressed, or an empty text when the dialog was dismissed (tap outside when
// dismissible, back, or the stack replaced under it).
//
// In QML: the singleton `Dialogs`; the dialog view calls answer().
class DialogService : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Dialogs)
    QML_SINGLETON

public:
    struct Request {
        int id = 0;
        QString title;
        QString message;
        QStringList buttons;
        bool dismissible = true;
        QStringList styles;
    };

    // How a button of ask() looks: the standard look, the red of a
    // destructive choice ("删除", "清空"), or blue and bold.
    static inline const QString PlainButton = QString();
    static inline const QString DangerButton = QStringLiteral("danger");
    static inline const QString StrongButton = QStringLiteral("strong");

    static DialogService &instance();
    static DialogService *create(QQmlEngine *, QJSEngine *);

    // `styles` gives each button its look, by position; missing entries are
    // plain.
    QCoro::Task<QString> ask(const QString &title, const QString &message, const QStringList &buttons,
                             bool dismissible = true, const QStringList &styles = {});
    // A dialog with a page of its own (a form); completes when it closes with
    // the text passed to answer(), or empty.
    QCoro::Task<QString> open(const QUrl &page, const QVariantMap &arguments = {});

    // The dialog's view reports the button pressed; the dialog closes.
    Q_INVOKABLE void answer(int id, const QString &button);
    // Tap outside: closes the dialog only when it is dismissible.
    Q_INVOKABLE void dismiss(int id);

    QList<Request> history() const { return m_history; }
    void clearHistory() { m_history.clear(); }
    bool isOpen(int id) const { return m_open.contains(id); }

signals:
    void opened(int id, const QString &title, const QString &message, const QStringList &buttons);
    void finished(int id, const QString &button);

private:
    DialogService();
    QCoro::Task<QString> waitFor(int id);
    void addWaiter(int id);

    QHash<int, Request> m_open;
    QHash<int, QString> m_answers;
    QHash<int, std::shared_ptr<QPromise<QString>>> m_waiters;
    QList<Request> m_history;
};

} // namespace yj
