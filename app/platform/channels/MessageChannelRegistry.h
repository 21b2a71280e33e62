#pragma once

#include "platform/channels/ChannelReply.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace yj {

// The device plug-ins' message channels: a channel name maps to one handler
// that answers a method with an argument map, asynchronously. The host
// registers its plug-ins (each adds its channels) before the application's
// QML loads; the application only invokes.
class MessageChannelRegistry {
public:
    using Handler = std::function<QCoro::Task<ChannelReply>(const QString &method, const QVariantMap &arguments)>;

    static MessageChannelRegistry &instance();

    // Records a plug-in under its key, in registration order.
    void addPlugin(const QString &key);
    QStringList plugins() const { return m_plugins; }

    // A later registration of the same channel replaces the handler.
    void setHandler(const QString &channel, Handler handler);
    void removeHandler(const QString &channel) { m_handlers.remove(channel); }
    bool hasChannel(const QString &channel) const { return m_handlers.contains(channel); }

    // Unknown channel: the reply "missingPlugin". A handler that throws gives
    // the reply "error".
    QCoro::Task<ChannelReply> invoke(const QString &channel, const QString &method,
                                     const QVariantMap &arguments = {});

    // Forgets every plug-in and channel (tests).
    void clear();

private:
    MessageChannelRegistry() = default;
    QStringList m_plugins;
    QHash<QString, Handler> m_handlers;
};

} // namespace yj
