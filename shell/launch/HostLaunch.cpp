#include "launch/HostLaunch.h"

#include "host/UserDefaults.h"
#include "launch/QuilloUtil.h"
#include "screens/HostWindow.h"

namespace yj {

std::unique_ptr<QuilloUtil> HostLaunch::launch(HostServices services)
{
    const QString guideKey = QString::fromLatin1(defaults_keys::Guide);
    const bool seenBefore = services.defaults->contains(guideKey);
    if (HostWindow *window = services.window) {
        if (seenBefore) {
            window->showLoading();
        } else {
            window->showNotice();
            services.defaults->setText(guideKey, QStringLiteral("zh"));
        }
        window->show();
    } else if (!seenBefore) {
        services.defaults->setText(guideKey, QStringLiteral("zh"));
    }
    // The notice has recorded "guide" while the window was being shown, so the
    // flow runs on the very first launch too and its first screen replaces the
    // notice. Only defaults that cannot be written keep the flow from running.
    const bool guidePresent = services.defaults->contains(guideKey);
    auto util = std::make_unique<QuilloUtil>(std::move(services));
    util->runLaunchFlow(guidePresent);
    return util;
}

} // namespace yj
