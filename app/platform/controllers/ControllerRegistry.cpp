/*
 * Keeps at most one live controller per class name and ties it to a scope that can be closed as a
 * whole. Types declare factories under their key; ensure looks the key up, runs the factory if
 * nothing is found, and passes the result to put, which registers and starts it. Closing takes
 * entries out, runs their close hooks and defers deletion. The counter m_order stamps each entry,
 * because the hash itself keeps no order.
 */
#include "platform/controllers/ControllerRegistry.h"

#include <QJSEngine>
#include <QMetaObject>
#include <algorithm>

namespace yj {

namespace {
QHash<QString, ControllerRegistry::Factory> &factories()
{
    // A function-local static is built on first use, so a factory can be declared even during
    // static initialisation.
    static QHash<QString, ControllerRegistry::Factory> f;
    return f;
}
} // namespace

ControllerRegistry &ControllerRegistry::instance()
{
    static ControllerRegistry *registry = new ControllerRegistry; // lives for the process
    return *registry;
}

ControllerRegistry *ControllerRegistry::create(QQmlEngine *, QJSEngine *)
{
    auto *r = &instance();
    QJSEngine::setObjectOwnership(r, QJSEngine::CppOwnership);
    return r;
}

QString ControllerRegistry::keyOf(const QMetaObject &meta)
{
    const QString name = QString::fromLatin1(meta.className());
    // For "yj::SplashController" the last "::" is at 2, so the key starts at 4:
    // "SplashController".
    const qsizetype at = name.lastIndexOf(QLatin1String("::"));
    return at < 0 ? name : name.mid(at + 2);
}

void ControllerRegistry::declareFactory(const QString &key, Factory factory)
{
    factories().insert(key, std::move(factory));
}

Controller *ControllerRegistry::findKey(const QString &key) const
{
    auto it = m_entries.constFind(key);
    // The entry holds a QPointer, so a controller destroyed elsewhere also reads as null here,
    // although its entry remains.
    return it == m_entries.constEnd() ? nullptr : it->controller.data();
}

Controller *ControllerRegistry::put(Controller *controller, ControllerScope scope)
{
    if (!controller)
        return nullptr;
    const QString key = keyOf(*controller->metaObject());
    // Putting the registered instance again must not delete it, hence the pointer comparison. A
    // duplicate is deleted at once, so callers must go on with the returned pointer.
    if (Controller *first = findKey(key)) {
        if (first != controller)
            delete controller;
        return first;
    }
    // Without this the QML engine could take ownership of an object returned from find or ensure
    // and garbage-collect it.
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    // Also overwrites a leftover entry whose controller is already gone.
    m_entries.insert(key, Entry{controller, scope, ++m_order});
    emit registered(key);
    // Nothing waits for the start; the task keeps its own frame alive.
    controller->start();
    return controller;
}

Controller *ControllerRegistry::ensure(const QString &typeName, int routeId)
{
    if (Controller *c = findKey(typeName))
        return c;
    auto it = factories().constFind(typeName);
    if (it == factories().constEnd()) {
        qWarning("Controllers.ensure: unknown controller type %s", qPrintable(typeName));
        return nullptr;
    }
    // A routeId of 0 equals ProcessScope, and negative ids map there too instead of wrapping to a
    // huge unsigned scope.
    return put((*it)(), routeId < 0 ? ProcessScope : ControllerScope(routeId));
}

QStringList ControllerRegistry::typesInScope(ControllerScope scope) const
{
    QList<std::pair<quint64, QString>> found;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it->scope == scope && it->controller)
            found.append({it->order, it.key()});
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto &f : found)
        names.append(f.second);
    return names;
}

void ControllerRegistry::closeEntries(const std::function<bool(const Entry &)> &which)
{
    // Keys are collected first because taking entries out, or a close hook that changes the
    // registry, would invalidate a running iterator.
    QList<std::pair<quint64, QString>> victims;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (which(*it))
            victims.append({it->order, it.key()});
    std::sort(victims.begin(), victims.end(), [](auto &a, auto &b) { return a.first > b.first; });
    for (const auto &v : victims) {
        // The entry leaves the map before close() runs, so a lookup from the hook no longer finds
        // this controller and a new one of its type can register.
        const Entry entry = m_entries.take(v.second);
        if (Controller *c = entry.controller.data()) {
            c->m_closed = true;
            c->close();
            c->deleteLater();
        }
        emit removed(v.second);
    }
}

void ControllerRegistry::closeScope(ControllerScope scope)
{
    closeEntries([scope](const Entry &e) { return e.scope == scope; });
}

void ControllerRegistry::closeAll()
{
    closeEntries([](const Entry &) { return true; });
}

} // namespace yj
