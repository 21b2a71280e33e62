#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// What the routed root needs when it is built: the video-database controller
// registered (first instance kept), the route table installed and the stack
// started on the initial route. The root calls build() once it is complete.
//
// In QML: the singleton `AppRootState`.
class AppRootState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString initialRoute READ initialRoute CONSTANT)
    // The window's first size: the device's logical screen.
    Q_PROPERTY(int initialWidth READ initialWidth CONSTANT)
    Q_PROPERTY(int initialHeight READ initialHeight CONSTANT)

public:
    static AppRootState &instance();
    static AppRootState *create(QQmlEngine *, QJSEngine *);

    QString title() const;
    QString initialRoute() const;
    int initialWidth() const;
    int initialHeight() const;

    // Registers VideoDatabaseController, installs the route table, replaces
    // the stack with the initial route and lets the notice of unreadable
    // data show.
    Q_INVOKABLE void build();
    // The root is going away: the theme no longer has a root.
    Q_INVOKABLE void teardown();

private:
    AppRootState() = default;
};

} // namespace yj
