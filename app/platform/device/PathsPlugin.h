#pragma once

#include "platform/channels/MessageChannelRegistry.h"

namespace yj {

// The folders plug-in on the channel "paths": methods "documents",
// "temporary", "support" and "databases" answer the folder from
// FrameSettings (so tests and settings files choose them), created when
// missing.
class PathsPlugin {
public:
    static constexpr auto Channel = "paths";
    static void registerWith(MessageChannelRegistry &registry);
    static QCoro::Task<ChannelReply> handle(const QString &method, const QVariantMap &arguments);
};

} // namespace yj
