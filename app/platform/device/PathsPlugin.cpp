#include "platform/device/PathsPlugin.h"

#include "frame/core/FrameSettings.h"

#include <QDir>

namespace yj {

void PathsPlugin::registerWith(MessageChannelRegistry &registry)
{
    registry.addPlugin(QStringLiteral("PathProviderPlugin"));
    registry.setHandler(QString::fromLatin1(Channel), &PathsPlugin::handle);
}

QCoro::Task<ChannelReply> PathsPlugin::handle(const QString &method, const QVariantMap &)
{
    const auto &s = FrameSettings::instance();
    QString dir;
    if (method == QLatin1String("documents"))
        dir = s.documentsDir();
    else if (method == QLatin1String("temporary"))
        dir = s.temporaryDir();
    else if (method == QLatin1String("support"))
        dir = s.supportDir();
    else if (method == QLatin1String("databases"))
        dir = s.databasesDir();
    else
        co_return ChannelReply::notImplemented(method);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        co_return ChannelReply::failure(QStringLiteral("unavailable"), QStringLiteral("folder not available: ") + dir);
    co_return ChannelReply::success(QDir(dir).absolutePath());
}

} // namespace yj
