#include "launch/HostLaunch.h"

#include "host/UserDefaults.h"
#include "launch/QuilloUtil.h"
#include "screens/HostWindow.h"

namespace yj {

std::unique_ptr<QuilloUtil> HostLaunch::launch(HostServices services)
{
    const QString guideKey = QString::fromLatin1(defaults_keys::Guide);
    const bool guidePresent = services.defaults->contains(guideKey);
    if (HostWindow *window = services.window) {
        if (guidePresent) {
            window->showLoading();
        } else {
            window->showNotice();
            services.defaults->setText(guideKey, QStringLiteral("zh"));
        }
        window->show();
    } else if (!guidePresent) {
        services.defaults->setText(guideKey, QStringLiteral("zh"));
    }
    auto util = std::make_unique<QuilloUtil>(std::move(services));
    util->runLaunchFlow(guidePresent);
    return util;
}

} // namespace yj
