#pragma once

#include "platform/channels/MessageChannelRegistry.h"

namespace yj {

// The toolkit's clipboard on the channel "clipboard": "getText" answers the
// clipboard's text (empty when none), "setText" {text} replaces it.
class ClipboardChannel {
public:
    static constexpr auto Channel = "clipboard";
    static void registerWith(MessageChannelRegistry &registry);
    static QCoro::Task<ChannelReply> handle(const QString &method, const QVariantMap &arguments);
};

} // namespace yj
