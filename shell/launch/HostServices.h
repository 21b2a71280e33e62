#pragma once

#include "host/HostSettings.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QQuickWindow;

namespace yj {

class AdProvider;
class HostWindow;
class UserDefaults;

// What the host's launch works with. The program fills it with the real
// pieces; tests put in scripted advertising, a counting application start and
// a loopback configuration address.
struct HostServices {
    std::shared_ptr<UserDefaults> defaults;
    HostWindow *window = nullptr;
    AdProvider *ads = nullptr;
    // Starts the application (engine, plug-ins, QML); its window, or null
    // when it could not be started.
    std::function<QQuickWindow *()> startApp;
    QString adConfigUrl;
    AdIdentifiers identifiers;
    // Seconds since 1970; the system clock when unset.
    std::function<qint64()> nowSeconds;
};

} // namespace yj
