#pragma once

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace yj {

// Starts the application library: a fresh engine named "2", the eight device
// plug-ins registered on the channel registry, then the application's entry,
// which loads its QML. The engine lives as long as this object.
class AppStarter {
public:
    AppStarter();
    ~AppStarter();

    // The application's window, or null when its root could not be loaded.
    QQuickWindow *start();

    QQmlApplicationEngine *engine() const { return m_engine.get(); }

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

} // namespace yj
