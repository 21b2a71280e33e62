/*
 * Answers a request for a kind of folder with its absolute path, creating the folder on the way.
 * The method name doubles as the kind passed to a process-wide lookup function, which must be set
 * before the first request.
 */
#include "platform/device/PathsPlugin.h"

#include <QDir>

namespace yj {

namespace {
PathsPlugin::FolderLookup &folderLookup()
{
    static PathsPlugin::FolderLookup lookup;
    return lookup;
}
} // namespace

void PathsPlugin::setFolderLookup(FolderLookup lookup) { folderLookup() = std::move(lookup); }

void PathsPlugin::registerWith(MessageChannelRegistry &registry)
{
    registry.addPlugin(QStringLiteral("PathProviderPlugin"));
    registry.setHandler(QString::fromLatin1(Channel), &PathsPlugin::handle);
}

QCoro::Task<ChannelReply> PathsPlugin::handle(const QString &method, const QVariantMap &)
{
    static const QStringList kinds{QStringLiteral("documents"), QStringLiteral("temporary"),
                                   QStringLiteral("support"), QStringLiteral("databases")};
    // Checked before the lookup, so that function only ever receives one of these four kinds.
    if (!kinds.contains(method))
        co_return ChannelReply::notImplemented(method);
    const auto &lookup = folderLookup();
    const QString dir = lookup ? lookup(method) : QString();
    // The empty test comes first so that no path is created for an unknown folder; mkpath also
    // succeeds when the folder already exists.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        co_return ChannelReply::failure(QStringLiteral("unavailable"), QStringLiteral("folder not available: ") + dir);
    co_return ChannelReply::success(QDir(dir).absolutePath());
}

} // namespace yj
