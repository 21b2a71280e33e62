#pragma once

#include "platform/Controller.h"

#include <QtQml/qqmlregistration.h>

namespace yj {

// A controller that knows the route (page or dialog) that registered it, so
// that it can close that route itself after a successful action. The page
// sets routeId right after Controllers.ensure().
class RouteBoundController : public Controller {
    Q_OBJECT
    Q_PROPERTY(int routeId READ routeId WRITE setRouteId NOTIFY routeIdChanged)

public:
    using Controller::Controller;

    int routeId() const { return m_routeId; }
    void setRouteId(int id);

    // Removes the route when it is still on the navigator's stack.
    void closeOwnRoute();
    bool routeOnStack() const;

signals:
    void routeIdChanged();

private:
    int m_routeId = 0;
};

} // namespace yj
