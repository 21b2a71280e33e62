#include "plugins/PluginRegistrant.h"

#include "gleanor_plugin.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/device/DesktopPlugins.h"

#include <QDebug>
#include <memory>
#include <optional>

namespace yj {

namespace {

// The rule parser's plug-in class registers through a callback registrar that
// opens a method channel; on the desktop that channel is a handler of the
// channel registry. A handler answers through its result callback: the first
// answer is the reply, and a handler that never answers gives an error reply.
void registerGleanorChannel(MessageChannelRegistry &registry)
{
    GleanorPlugin::registerWith([&registry](const QString &channel, GleanorPlugin::MethodCallHandler handler) {
        auto shared = std::make_shared<GleanorPlugin::MethodCallHandler>(std::move(handler));
        registry.setHandler(channel, [shared, channel](const QString &method, const QVariantMap &arguments)
                                         -> QCoro::Task<ChannelReply> {
            std::optional<QVariant> answer;
            (*shared)(method, QVariant(arguments), [&answer](const QVariant &value) {
                if (!answer)
                    answer = value;
            });
            if (!answer)
                co_return ChannelReply::failure(QStringLiteral("noReply"), QStringLiteral("no reply on ") + channel);
            co_return ChannelReply::success(*answer);
        });
    });
}

} // namespace

void PluginRegistrant::registerWith(MessageChannelRegistry &registry)
{
    // The desktop plug-ins record all eight keys in order; the rule parser's
    // class then opens its channel under its key "GleanorPlugin".
    registerDesktopPlugins(registry);
    registerGleanorChannel(registry);
    qInfo().noquote() << "插件注册完成:" << registry.plugins().join(QLatin1Char(','));
}

} // namespace yj
