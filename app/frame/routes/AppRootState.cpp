#include "frame/routes/AppRootState.h"

#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabaseController.h"
#include "frame/routes/AppRoutes.h"
#include "frame/routes/UnreadableDataNotice.h"
#include "frame/theme/ThemeState.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/device/SystemUi.h"

#include <cmath>

#include <QJSEngine>

namespace yj {

AppRootState &AppRootState::instance()
{
    static AppRootState *s = new AppRootState;
    return *s;
}

AppRootState *AppRootState::create(QQmlEngine *, QJSEngine *)
{
    auto *s = &instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

QString AppRootState::title() const { return FrameSettings::instance().appTitleText(); }
QString AppRootState::initialRoute() const { return QString::fromLatin1(routes::Initial); }

int AppRootState::initialWidth() const { return int(std::lround(SystemUi::current().screenSize().width())); }
int AppRootState::initialHeight() const { return int(std::lround(SystemUi::current().screenSize().height())); }

void AppRootState::build()
{
    ControllerRegistry::instance().findOrCreate<VideoDatabaseController>(ProcessScope);
    auto &navigator = Navigator::instance();
    AppRoutes::install(navigator);
    ThemeState::instance().setRootReady(true);
    navigator.replaceAll(initialRoute());
    UnreadableDataNotice::instance().setActive(true);
}

void AppRootState::teardown()
{
    UnreadableDataNotice::instance().setActive(false);
    ThemeState::instance().setRootReady(false);
}

} // namespace yj
