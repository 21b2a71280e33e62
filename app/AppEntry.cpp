/*
 * Brings the application up in an engine that the host owns: runApp() drives the preparation
 * coroutine to its end and then loads the QML root. That order is needed because the controls
 * style has to be chosen before QML loads any controls, and the stored theme mode should be set
 * before the first screen is built. Only the load decides the result; a failed keep-screen-on
 * call, for example, is merely logged.
 */
#include "AppEntry.h"

#include "downloads/controller/DownloadController.h"
#include "frame/core/PlatformServices.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/store/JsonFileStore.h"
#include "frame/theme/ThemeState.h"
#include "frame/views/NetworkPosterProvider.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/BrightnessVolumePlugin.h"
#include "platform/device/ClipboardChannel.h"
#include "platform/device/SystemUi.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

// Static QML plug-ins have to be referenced to be linked in, so each module linked that way needs
// its line here.
Q_IMPORT_QML_PLUGIN(Yunjian_PlatformPlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_FramePlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_CataloguePlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_NovelsPlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_DownloadsPlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_AccountPlugin)

namespace yj {

namespace {
const QUrl RootUrl(QStringLiteral("qrc:/Yunjian/Frame/AppRoot.qml"));

void bindToolkit()
{
    // The controls follow the application's light or dark theme through the
    // Material style. Qt names a platform style (Fusion on Linux) when none
    // was chosen, so only an explicit choice in the environment stands.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        QQuickStyle::setStyle(QStringLiteral("Material"));
    auto &channels = MessageChannelRegistry::instance();
    // A clipboard channel that is already registered under this name stays in place, and a
    // repeated call adds nothing.
    if (!channels.hasChannel(QString::fromLatin1(ClipboardChannel::Channel)))
        ClipboardChannel::registerWith(channels);
}

// Nothing waits for the reply; a missing plug-in or a failure changes nothing.
QCoro::Task<void> keepScreenOn()
{
    const QString channel = QString::fromLatin1(BrightnessVolumePlugin::Channel);
    const QString method = QString::fromLatin1("keepOn");
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("on"), true);
    const ChannelReply reply = co_await MessageChannelRegistry::instance().invoke(channel, method, arguments);
    if (!reply.ok)
        qInfo().noquote() << "keepOn failed:" << reply.errorCode << reply.errorMessage;
}
} // namespace

QCoro::Task<void> prepareApp()
{
    connectPlatformServices();
    bindToolkit();
    auto &ui = SystemUi::current();
    ui.setManualMode(QStringList{QString::fromLatin1("top"), QString::fromLatin1("bottom")});
    if (!isWideScreen())
        ui.setPreferredOrientations({ScreenOrientation::PortraitUp, ScreenOrientation::PortraitDown});
    // QCoro tasks start at once, so dropping the returned task does not cancel the call;
    // preparation goes on at its first suspension.
    keepScreenOn();
    const QString themeKey = QString::fromLatin1("theme_mode");
    const std::optional<QString> stored = co_await JsonFileStore::read(themeKey);
    ThemeState::instance().setMode(ThemeState::modeFromStored(stored));
    ControllerRegistry::instance().findOrCreate<DownloadController>(ProcessScope);
}

bool loadAppRoot(QQmlApplicationEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The providers must be in the engine before the load, since images may be requested while the
    // root is being created.
    registerImageProviders(engine);
    engine.load(RootUrl);
    // load() returns nothing, so an empty root list is the sign of failure.
    if (engine.rootObjects().isEmpty())
        return false;
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()))
        ScreenMetrics::instance().setMainWindow(window);
    return true;
}

bool runApp(QQmlApplicationEngine &engine)
{
    // waitFor() spins a local event loop, so the awaited work can finish here before the root is
    // loaded.
    QCoro::waitFor(prepareApp());
    return loadAppRoot(engine);
}

} // namespace yj
