#pragma once

#include "platform/channels/MessageChannelRegistry.h"

#include <QUrl>

namespace yj {

// The link plug-in on the channel "url_launcher": "canLaunch" {url} answers
// whether the address can be handed to another application, "launch" {url}
// hands it over through the application's external-link opener. Only http and
// https addresses with a host leave the application (no file:, javascript:
// or custom schemes from outside data).
class UrlLauncherPlugin {
public:
    static constexpr auto Channel = "url_launcher";
    static void registerWith(MessageChannelRegistry &registry);
    static QCoro::Task<ChannelReply> handle(const QString &method, const QVariantMap &arguments);
    static bool isWebAddress(const QUrl &url);
};

} // namespace yj
