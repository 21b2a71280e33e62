/*
 * Turns a share request into one text, puts it on the clipboard and confirms with a toast. Text
 * and file requests differ only in how that text is built. Each accepted text is also appended to
 * a process-wide list that lasts until it is cleared.
 */
#include "platform/device/SharePlugin.h"

#include "platform/overlays/ToastService.h"

#include <QClipboard>
#include <QGuiApplication>

namespace yj {

namespace {
QStringList &sharedList()
{
    static QStringList l;
    return l;
}
} // namespace

void SharePlugin::registerWith(MessageChannelRegistry &registry)
{
    registry.addPlugin(QStringLiteral("SharePlugin"));
    registry.setHandler(QString::fromLatin1(Channel), &SharePlugin::handle);
}

QCoro::Task<ChannelReply> SharePlugin::handle(const QString &method, const QVariantMap &arguments)
{
    QString text;
    if (method == QLatin1String("shareText"))
        text = arguments.value(QStringLiteral("text")).toString();
    else if (method == QLatin1String("shareFiles"))
        text = arguments.value(QStringLiteral("paths")).toStringList().join('\n');
    else
        co_return ChannelReply::notImplemented(method);
    // Covers a missing argument and an empty path list alike, since both end as an empty string;
    // nothing is recorded or copied then.
    if (text.isEmpty())
        co_return ChannelReply::failure(QStringLiteral("badArgument"), QStringLiteral("nothing to share"));
    sharedList().append(text);
    // With no clipboard the copy is skipped, but the text stays recorded and the reply is still a
    // success.
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    showTextToast(QStringLiteral("已复制到剪贴板"));
    co_return ChannelReply::success(true);
}

QStringList SharePlugin::shared() { return sharedList(); }
void SharePlugin::clearShared() { sharedList().clear(); }

} // namespace yj
