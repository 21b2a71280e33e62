/*
 * Ties a controller to one route id and removes that route only while the navigator still lists
 * it, so a late or repeated close does nothing.
 */
#include "sources/common/RouteBoundController.h"

#include "platform/navigation/Navigator.h"

namespace yj {

void RouteBoundController::setRouteId(int id)
{
    if (id == m_routeId)
        return;
    m_routeId = id;
    emit routeIdChanged();
}

bool RouteBoundController::routeOnStack() const
{
    // 0 is the start value and means that no route was set, so the stack is not searched.
    if (m_routeId <= 0)
        return false;
    for (const auto &r : Navigator::instance().stack())
        if (int(r.id) == m_routeId)
            return true;
    return false;
}

void RouteBoundController::closeOwnRoute()
{
    if (routeOnStack())
        Navigator::instance().remove(m_routeId);
}

} // namespace yj
