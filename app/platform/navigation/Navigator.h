#pragma once

#include "platform/navigation/RouteTypes.h"

#include <QList>
#include <QObject>
#include <QHash>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace yj {

// The root navigator: named routes with argument maps, a guard per route, and
// one stack of route instances that the QML stack view mirrors (signals
// pushed, popped, replaced). Removing an instance closes the controllers that
// its page registered in its scope before anything else is shown.
//
// In QML: the singleton `Router`. A section with pages of its own (the novel
// section) makes a second instance with its own table and stack; instance ids
// are unique across every navigator, since an id is also a controller scope.
class Navigator : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Router)
    QML_SINGLETON
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY stackChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)

public:
    static Navigator &instance();
    static Navigator *create(QQmlEngine *, QJSEngine *);
    // A navigator of its own (a section's), not the root.
    explicit Navigator(QObject *parent);

    // The table. Adding a name again replaces its definition.
    void addRoute(const RouteDefinition &route);
    void clearRoutes();
    bool hasRoute(const QString &name) const { return m_routes.contains(name); }
    std::optional<RouteDefinition> route(const QString &name) const;
    QStringList routeNames() const { return m_order; }

    // Navigation. Each returns the id of the instance shown, 0 when the name
    // is unknown (logged, nothing changes).
    Q_INVOKABLE int push(const QString &name, const QVariantMap &arguments = {});
    Q_INVOKABLE int replaceAll(const QString &name, const QVariantMap &arguments = {});
    // A page that is not a named route (a QML file of a module, e.g.
    // "qrc:/Yunjian/Sources/SourceManagementPage.qml"): pushed without a
    // guard, named after its file ("SourceManagementPage"). 0 for an empty
    // address.
    Q_INVOKABLE int pushPage(const QUrl &page, const QVariantMap &arguments = {});
    // Pushes the route and removes the instances below it down to the nearest
    // one of the same name, which stays (every instance when there is none).
    // Emits pushedOver with the id of the instance kept (0: none).
    Q_INVOKABLE int pushAndRemoveUntilSameName(const QString &name, const QVariantMap &arguments = {});
    // Removes the top instance when one stays below it.
    Q_INVOKABLE bool pop();
    // Removes that instance (a dialog or sheet closed by its own view) and
    // every instance above it.
    Q_INVOKABLE bool remove(int id);
    // Back buttons and the system back (the desktop's Escape): closes a
    // showing snack bar; else, when the top route has a back interception
    // that keeps it, nothing more; else pops when possible.
    Q_INVOKABLE void goBack();

    // The back operation of a panel's own action (a chip, "保存"): removes
    // the top route when it is a dialog, sheet or side panel; a page stays.
    Q_INVOKABLE bool closeTopOverlay();

    // A page's say in the back operation while it is the top route: the
    // function answers true to stay. Setting it again replaces it; removing
    // the route removes it.
    using BackInterception = std::function<bool()>;
    void setBackInterception(int routeId, BackInterception interception);
    void clearBackInterception(int routeId);
    Q_INVOKABLE bool hasBackInterception(int routeId) const { return m_interceptions.contains(quint64(routeId)); }

    // A dialog, bottom sheet or side panel whose view is the given page.
    int openOverlay(RouteKind kind, const QUrl &page, const QVariantMap &arguments);

    // Empties the stack (closing every route scope) and the table.
    void reset();

    const QList<RouteInstance> &stack() const { return m_stack; }
    QStringList stackNames() const;
    QString currentRoute() const { return m_stack.isEmpty() ? QString() : m_stack.last().name; }
    int depth() const { return static_cast<int>(m_stack.size()); }
    bool canPop() const { return m_stack.size() > 1; }
    Q_INVOKABLE QVariantMap argumentsOf(int id) const;
    Q_INVOKABLE int topId() const { return m_stack.isEmpty() ? 0 : int(m_stack.last().id); }

signals:
    // The view shows `page` for instance `id` on top.
    void pushed(int id, const QString &name, const QUrl &page, const QVariantMap &arguments, int kind);
    // The view removes instance `id`.
    void popped(int id, int kind);
    // The view drops every page and shows `page` alone.
    void replaced(int id, const QString &name, const QUrl &page, const QVariantMap &arguments, int kind);
    // pushAndRemoveUntilSameName: the view drops the pages above `keptId`
    // (all when 0) and shows `page` on top.
    void pushedOver(int id, const QString &name, const QUrl &page, const QVariantMap &arguments, int kind,
                    int keptId);
    void stackChanged();
    void unknownRoute(const QString &name);

private:
    Navigator() = default;
    std::optional<RouteInstance> resolve(const QString &name, const QVariantMap &arguments);
    void closeInstance(const RouteInstance &instance);

    QHash<quint64, BackInterception> m_interceptions;
    QHash<QString, RouteDefinition> m_routes;
    QStringList m_order;
    QList<RouteInstance> m_stack;
    static quint64 nextId();
};

} // namespace yj
