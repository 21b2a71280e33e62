#pragma once

#include "platform/navigation/RouteTypes.h"

#include <QList>

namespace yj {

class Navigator;

// The application's route table: eleven named routes in their order of
// declaration, then the plain route "reading" of the novel reader.
namespace routes {
inline constexpr auto Splash = "/kaiping";
inline constexpr auto Search = "/sousuo";
inline constexpr auto Watch = "/kan";
inline constexpr auto Welcome = "/lanjie";
inline constexpr auto Home = "/home";
inline constexpr auto MainTabs = "/";
inline constexpr auto AdTest = "/test";
inline constexpr auto Demo = "/demo";
inline constexpr auto MemberCentre = "/share";
inline constexpr auto Login = "/login";
inline constexpr auto Downloads = "/download";
inline constexpr auto Reading = "reading";
inline constexpr auto Initial = Splash;
} // namespace routes

class AppRoutes {
public:
    static QList<RouteDefinition> table();
    // Replaces the navigator's table with this one.
    static void install(Navigator &navigator);
};

} // namespace yj
