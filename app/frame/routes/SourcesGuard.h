#pragma once

#include "platform/navigation/RouteGuard.h"

namespace yj {

// Sends a guarded route to the welcome page "/lanjie" while no source exists
// (the has-sources flag is read at each navigation).
class SourcesGuard : public RouteGuard {
public:
    static constexpr auto WelcomeRoute = "/lanjie";
    std::optional<QString> redirect(const QString &route) const override;
};

} // namespace yj
