#pragma once

#include <QString>
#include <optional>

namespace yj {

// Decides, each time a guarded route is about to be shown, whether it is shown
// or another route takes its place in that same navigation.
class RouteGuard {
public:
    virtual ~RouteGuard() = default;
    // nullopt: show the route; otherwise the name of the route shown instead.
    virtual std::optional<QString> redirect(const QString &route) const = 0;
};

} // namespace yj
