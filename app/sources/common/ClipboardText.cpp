/*
 * Wraps the "getText" and "setText" calls of the clipboard channel as coroutines that report
 * failure through their result.
 */
#include "sources/common/ClipboardText.h"

#include "platform/channels/MessageChannelRegistry.h"

namespace yj {

namespace {
const QString Channel = QStringLiteral("clipboard");
}

QCoro::Task<std::optional<QString>> readClipboardText()
{
    const ChannelReply reply = co_await MessageChannelRegistry::instance().invoke(Channel, QString::fromLatin1("getText"));
    if (!reply.ok)
        co_return std::nullopt;
    const QString text = reply.value.toString();
    // Empty text gives the same nullopt as a failed call, so a caller that receives a value knows
    // it is not empty.
    if (text.isEmpty())
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<bool> writeClipboardText(const QString &text)
{
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("text"), text);
    const ChannelReply reply =
        co_await MessageChannelRegistry::instance().invoke(Channel, QString::fromLatin1("setText"), arguments);
    co_return reply.ok;
}

} // namespace yj
