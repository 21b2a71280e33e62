#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The menus (QtQuick.Controls Menu) open in a window. The system back key
// closes the topmost one before it goes back a route: a menu is no route,
// and the back key's window-wide shortcut sees the Escape before the menu.
//
// In QML: the singleton `OpenMenus`, e.g. OpenMenus.closeTopmost(Window.window).
class OpenMenus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Closes the topmost open menu of the window that closes on Escape;
    // false when none is open.
    Q_INVOKABLE static bool closeTopmost(QQuickWindow *window);
};

} // namespace yj
