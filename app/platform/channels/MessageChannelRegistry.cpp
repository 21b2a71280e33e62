/*
 * Routes a named method call to the one handler stored for its channel and hands back its reply as
 * an awaitable task. Handlers must be set before a call needs them, since the lookup happens when
 * invoke runs. Plug-in keys form a separate list that invoke never consults.
 */
#include "platform/channels/MessageChannelRegistry.h"

#include <QDebug>
#include <exception>

namespace yj {

MessageChannelRegistry &MessageChannelRegistry::instance()
{
    // Allocated once and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static MessageChannelRegistry *r = new MessageChannelRegistry;
    return *r;
}

void MessageChannelRegistry::addPlugin(const QString &key)
{
    m_plugins.append(key);
}

void MessageChannelRegistry::setHandler(const QString &channel, Handler handler)
{
    m_handlers.insert(channel, std::move(handler));
}

QCoro::Task<ChannelReply> MessageChannelRegistry::invoke(const QString &channel, const QString &method,
                                                         const QVariantMap &arguments)
{
    // Copy the handler: the registry may change while the call is under way.
    const Handler handler = m_handlers.value(channel);
    if (!handler) {
        qWarning().noquote() << "no plug-in for channel" << channel << "method" << method;
        co_return ChannelReply::failure(QStringLiteral("missingPlugin"),
                                        QStringLiteral("no implementation for channel ") + channel);
    }
    try {
        // Awaiting inside the try also catches what the handler throws after it was suspended;
        // returning its task unawaited would let that escape.
        co_return co_await handler(method, arguments);
    } catch (const std::exception &e) {
        co_return ChannelReply::failure(QStringLiteral("error"), QString::fromUtf8(e.what()));
    }
}

void MessageChannelRegistry::clear()
{
    m_plugins.clear();
    m_handlers.clear();
}

} // namespace yj
