#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// The observer role of the toolkit binding: a page that lays itself out with
// the screen metrics registers here and has its `rebuildPage()` function
// called whenever the window's metrics or the theme's brightness change,
// until it unregisters (or is destroyed).
//
// In QML: the singleton `PageObservers` (add(page), remove(page)).
class PageObservers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY rebuilt)

public:
    static PageObservers &instance();
    static PageObservers *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void add(QObject *page);
    Q_INVOKABLE void remove(QObject *page);
    Q_INVOKABLE bool contains(QObject *page) const;
    // Asks one page to rebuild itself, with no change of its state.
    Q_INVOKABLE static void rebuildPage(QObject *page);
    // Rebuilds every registered page.
    Q_INVOKABLE void notifyAll();

    int revision() const { return m_revision; }
    int count() const;

signals:
    void rebuilt();

private:
    PageObservers();
    QList<QPointer<QObject>> m_pages;
    int m_revision = 0;
};

} // namespace yj
