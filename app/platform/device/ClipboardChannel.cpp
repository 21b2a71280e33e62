/*
 * Reads and replaces the text of the application's clipboard for callers of a message channel. The
 * handler is a stateless static function, so registering it needs no instance, and it adds no
 * plug-in key.
 */
#include "platform/device/ClipboardChannel.h"

#include <QClipboard>
#include <QGuiApplication>

namespace yj {

void ClipboardChannel::registerWith(MessageChannelRegistry &registry)
{
    registry.setHandler(QString::fromLatin1(Channel), &ClipboardChannel::handle);
}

QCoro::Task<ChannelReply> ClipboardChannel::handle(const QString &method, const QVariantMap &arguments)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        co_return ChannelReply::failure(QStringLiteral("unavailable"), QStringLiteral("no clipboard"));
    if (method == QLatin1String("getText"))
        co_return ChannelReply::success(clipboard->text());
    if (method == QLatin1String("setText")) {
        // A missing "text" argument becomes an empty string, which replaces the current content
        // just the same.
        clipboard->setText(arguments.value(QStringLiteral("text")).toString());
        co_return ChannelReply::success();
    }
    co_return ChannelReply::notImplemented(method);
}

} // namespace yj
