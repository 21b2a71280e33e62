#include "frame/routes/AppRoutes.h"

#include "frame/routes/SourcesGuard.h"
#include "platform/navigation/Navigator.h"

namespace yj {

namespace {
QUrl page(const char *module, const char *file)
{
    return QUrl(QStringLiteral("qrc:/Yunjian/%1/%2.qml").arg(QLatin1String(module), QLatin1String(file)));
}
} // namespace

QList<RouteDefinition> AppRoutes::table()
{
    const auto guard = std::make_shared<SourcesGuard>();
    return {
        {routes::Splash, page("Frame", "splash/SplashPage"), nullptr},
        {routes::Search, page("Catalogue", "VideoSearchPage"), guard},
        {routes::Watch, page("Playback", "PlayerPage"), nullptr},
        {routes::Welcome, page("Frame", "welcome/WelcomePage"), nullptr},
        {routes::Home, page("Catalogue", "HomePage"), guard},
        {routes::MainTabs, page("Frame", "tabs/MainTabsPage"), guard},
        {routes::AdTest, page("Frame", "AdTestPage"), nullptr},
        {routes::Demo, page("Frame", "DemoPage"), nullptr},
        {routes::MemberCentre, page("Account", "MemberCentrePage"), nullptr},
        {routes::Login, page("Account", "LoginPage"), nullptr},
        {routes::Downloads, page("Downloads", "DownloadManagerPage"), nullptr},
        {routes::Reading, page("Novels", "reader/ReaderPage"), nullptr},
    };
}

void AppRoutes::install(Navigator &navigator)
{
    navigator.clearRoutes();
    for (const auto &r : table())
        navigator.addRoute(r);
}

} // namespace yj
