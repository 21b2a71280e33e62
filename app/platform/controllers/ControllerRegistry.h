#pragma once

#include "platform/Controller.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace yj {

// Where a controller lives: the whole process, or one route instance (the
// route's id on the navigator's stack).
using ControllerScope = quint64;
inline constexpr ControllerScope ProcessScope = 0;

// The registry of controllers: one instance per type. Registering a type that
// is already registered keeps the first instance (the new one is deleted);
// closing a scope runs the close hooks of its controllers and removes them at
// once, so the next registration of the same type gets a fresh controller.
// The removed objects are deleted on the next turn of the event loop (a
// controller may close its own route from one of its methods).
//
// In QML: the singleton `Controllers` with find("SplashController") and
// ensure("SplashController", routeId) for types declared with declare<T>().
class ControllerRegistry : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Controllers)
    QML_SINGLETON

public:
    using Factory = std::function<Controller *()>;

    static ControllerRegistry &instance();
    static ControllerRegistry *create(QQmlEngine *, QJSEngine *);

    // The key of a type: its class name without namespace ("SplashController").
    static QString keyOf(const QMetaObject &meta);

    // Takes ownership of `controller`. Returns the registered instance of its
    // type: the new one (started, not awaited), or the first one.
    Controller *put(Controller *controller, ControllerScope scope = ProcessScope);
    template <typename T>
    T *put(T *controller, ControllerScope scope = ProcessScope)
    {
        return static_cast<T *>(put(static_cast<Controller *>(controller), scope));
    }

    template <typename T>
    T *find() const
    {
        return static_cast<T *>(findKey(keyOf(T::staticMetaObject)));
    }

    template <typename T>
    T *findOrCreate(ControllerScope scope = ProcessScope)
    {
        if (T *c = find<T>())
            return c;
        return put<T>(new T, scope);
    }

    // Makes a type creatable by name from QML (ensure()).
    template <typename T>
    static bool declare()
    {
        declareFactory(keyOf(T::staticMetaObject), [] { return static_cast<Controller *>(new T); });
        return true;
    }
    static void declareFactory(const QString &key, Factory factory);

    Q_INVOKABLE yj::Controller *find(const QString &typeName) const { return findKey(typeName); }
    // Finds the controller of that type, or creates and registers one in the
    // given scope through its declared factory. Null for an undeclared type.
    Q_INVOKABLE yj::Controller *ensure(const QString &typeName, int routeId = 0);
    Q_INVOKABLE bool contains(const QString &typeName) const { return m_entries.contains(typeName); }

    // Type names registered in that scope, in registration order.
    QStringList typesInScope(ControllerScope scope) const;

    // Close hooks, then removal, of every controller of the scope (newest first).
    void closeScope(ControllerScope scope);
    // Every scope, the process scope included (tests, shutdown).
    void closeAll();

signals:
    void registered(const QString &typeName);
    void removed(const QString &typeName);

private:
    struct Entry {
        QPointer<Controller> controller;
        ControllerScope scope = ProcessScope;
        quint64 order = 0;
    };

    ControllerRegistry() = default;
    Controller *findKey(const QString &key) const;
    void closeEntries(const std::function<bool(const Entry &)> &which);

    QHash<QString, Entry> m_entries;
    quint64 m_order = 0;
};

} // namespace yj
