#pragma once

#include "platform/channels/MessageChannelRegistry.h"

#include <functional>

namespace yj {

// The folders plug-in on the channel "paths": methods "documents",
// "temporary", "support" and "databases" answer the folder of that kind,
// created when missing. Where the folders are is the application's setting:
// it hands in the lookup at start-up (without one, every folder is
// unavailable).
class PathsPlugin {
public:
    static constexpr auto Channel = "paths";
    using FolderLookup = std::function<QString(const QString &kind)>;
    static void setFolderLookup(FolderLookup lookup);
    static void registerWith(MessageChannelRegistry &registry);
    static QCoro::Task<ChannelReply> handle(const QString &method, const QVariantMap &arguments);
};

} // namespace yj
