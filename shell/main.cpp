/*
 * Boots the desktop host: graphics and web engine settings first, then the application object, the
 * command line and settings file, and last the window, ad provider and starter that are handed to
 * the launch. The order matters, because the Qt attributes must be in place before QGuiApplication
 * exists, and the settings must be loaded before the ad address and identifiers are read from
 * them.
 */
#include "ads/NoFillAdProvider.h"
#include "frame/core/FrameSettings.h"
#include "frame/core/PlatformServices.h"
#include "frame/web/WebPageState.h"
#include "host/UserDefaults.h"
#include "launch/AppStarter.h"
#include "launch/HostLaunch.h"
#include "launch/QuilloUtil.h"
#include "launch/WebEngineSandbox.h"
#include "screens/HostWindow.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <clocale>

#ifdef YJ_WITH_WEBENGINE
#include "novels/sources/web/SourceImportSchemes.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <unistd.h>
#endif

int main(int argc, char *argv[])
{
    // The video player renders through OpenGL into the scene.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Qt reads this attribute while the application object is being built, so setting it after the
    // constructor would have no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#ifdef YJ_WITH_WEBENGINE
    // The catalogue's import links: registered before the engine starts.
    yj::novels::registerSourceImportSchemes();
    // As root the engine only starts with its sandbox off.
    yj::prepareWebEngineSandbox(geteuid());
    // Qt requires this call before the application object is created, and the sandbox variable has
    // to be in the environment by then.
    QtWebEngineQuick::initialize();
    yj::WebEngineSupport::setAvailable(true);
    yj::WebEngineSupport::setProfileHook(&yj::novels::installSourceImportSchemeHandlers);
#endif
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Yunjian"));
    QGuiApplication::setApplicationName(QStringLiteral("Quillo"));
    // QGuiApplication resets the numeric locale; the video player needs "C".
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption settingsOption(QStringLiteral("settings"),
                                      QStringLiteral("INI file with the operator's addresses and folders."),
                                      QStringLiteral("file"));
    parser.addOption(settingsOption);
    // Handles --help and unknown options by ending the process here, so nothing below runs in
    // those cases.
    parser.process(app);
    auto &settings = yj::FrameSettings::instance();
    // Without --settings no file is loaded; an unreadable file only warns and the start goes on.
    if (parser.isSet(settingsOption) && !settings.loadFile(parser.value(settingsOption)))
        qWarning("settings file not readable: %s", qPrintable(parser.value(settingsOption)));
    // The platform services get what they need from the frame before any runs.
    yj::connectPlatformServices();

    yj::HostWindow window;
    yj::NoFillAdProvider ads;
    yj::AppStarter starter;
    yj::HostServices services;
    services.defaults = std::make_shared<yj::UserDefaults>(yj::UserDefaults::defaultPath());
    services.window = &window;
    services.ads = &ads;
    services.startApp = [&starter]() -> QQuickWindow * {
        QQuickWindow *appWindow = starter.start();
        if (!appWindow)
            QCoreApplication::exit(1);
        return appWindow;
    };
    services.adConfigUrl = settings.adConfigUrl();
    services.identifiers = yj::AdIdentifiers::fromSettings();

    // The services carry raw pointers and a reference to the locals above, which are declared
    // earlier and so outlive the result held here until the event loop ends.
    const auto util = yj::HostLaunch::launch(std::move(services));
    return app.exec();
}
