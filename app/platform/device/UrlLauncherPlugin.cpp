/*
 * Answers the two link methods of one message channel. registerWith() binds handle() to the
 * channel, and handle() checks the address with isWebAddress() before it asks the opener stored by
 * setLinkOpening(). That opener is one static shared by the process, so it applies to later calls
 * whenever it is set.
 */
#include "platform/device/UrlLauncherPlugin.h"

namespace yj {

namespace {
UrlLauncherPlugin::LinkOpening &linkOpening()
{
    static UrlLauncherPlugin::LinkOpening opening;
    return opening;
}
} // namespace

void UrlLauncherPlugin::setLinkOpening(LinkOpening opening) { linkOpening() = std::move(opening); }

void UrlLauncherPlugin::registerWith(MessageChannelRegistry &registry)
{
    registry.addPlugin(QStringLiteral("UrlLauncherPlugin"));
    registry.setHandler(QString::fromLatin1(Channel), &UrlLauncherPlugin::handle);
}

bool UrlLauncherPlugin::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QCoro::Task<ChannelReply> UrlLauncherPlugin::handle(const QString &method, const QVariantMap &arguments)
{
    // A missing "url" gives an empty address, which is not valid, so both methods answer false.
    const QUrl url(arguments.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    const LinkOpening opening = linkOpening(); // a copy: the handler may outlive a change
    // The order matters: calling an empty std::function throws, so both are tested before canOpen
    // runs.
    const bool allowed = isWebAddress(url) && opening.canOpen && opening.open && opening.canOpen(url);
    if (method == QLatin1String("canLaunch"))
        co_return ChannelReply::success(allowed);
    if (method == QLatin1String("launch")) {
        if (!allowed)
            co_return ChannelReply::success(false);
        co_return ChannelReply::success(co_await opening.open(url));
    }
    co_return ChannelReply::notImplemented(method);
}

} // namespace yj
