/*
 * Builds the engine, registers the plug-ins, runs the application's entry and returns the first
 * root object as a window.
 */
#include "launch/AppStarter.h"

#include "AppEntry.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "plugins/PluginRegistrant.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace yj {

AppStarter::AppStarter() = default;
// Defined here because deleting the engine needs its complete type, which the header only
// forward-declares.
AppStarter::~AppStarter() = default;

QQuickWindow *AppStarter::start()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->setObjectName(QStringLiteral("2"));
    // The plug-ins answer on their channels before the application's QML loads.
    PluginRegistrant::registerWith(MessageChannelRegistry::instance());
    if (!runApp(*m_engine))
        return nullptr;
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
}

} // namespace yj
