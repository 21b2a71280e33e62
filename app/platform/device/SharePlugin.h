#pragma once

#include "platform/channels/MessageChannelRegistry.h"

#include <QStringList>

namespace yj {

// Desktop form of the share sheet on the channel "share": "shareText" {text}
// copies the text to the clipboard and shows the toast "已复制到剪贴板";
// "shareFiles" {paths} copies the paths, one a line. Shared texts are kept.
class SharePlugin {
public:
    static constexpr auto Channel = "share";
    static void registerWith(MessageChannelRegistry &registry);
    static QCoro::Task<ChannelReply> handle(const QString &method, const QVariantMap &arguments);

    static QStringList shared();
    static void clearShared();
};

} // namespace yj
