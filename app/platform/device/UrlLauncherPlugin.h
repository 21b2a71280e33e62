#pragma once

#include "platform/channels/MessageChannelRegistry.h"

#include <QUrl>
#include <functional>

namespace yj {

// The link plug-in on the channel "url_launcher": "canLaunch" {url} answers
// whether the address can be handed to another application, "launch" {url}
// hands it over through the application's external-link opener. Only http and
// https addresses with a host leave the application (no file:, javascript:
// or custom schemes from outside data). How a link leaves is the
// application's: it hands in its opener at start-up (without one, nothing
// can be launched).
class UrlLauncherPlugin {
public:
    static constexpr auto Channel = "url_launcher";
    struct LinkOpening {
        std::function<bool(const QUrl &)> canOpen;
        std::function<QCoro::Task<bool>(QUrl)> open;
    };
    static void setLinkOpening(LinkOpening opening);
    static void registerWith(MessageChannelRegistry &registry);
    static QCoro::Task<ChannelReply> handle(const QString &method, const QVariantMap &arguments);
    static bool isWebAddress(const QUrl &url);
};

} // namespace yj
