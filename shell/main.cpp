#include <AppEntry.h>
#include <frame/core/FrameSettings.h>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <clocale>

#ifdef YJ_WITH_WEBENGINE
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#endif

int main(int argc, char *argv[])
{
    // The video player renders through OpenGL into the scene.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#ifdef YJ_WITH_WEBENGINE
    QtWebEngineQuick::initialize();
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
    parser.process(app);
    if (parser.isSet(settingsOption) && !yj::FrameSettings::instance().loadFile(parser.value(settingsOption)))
        qWarning("settings file not readable: %s", qPrintable(parser.value(settingsOption)));

    QQmlApplicationEngine engine;
    if (!yj::runApp(engine))
        return 1;
    return app.exec();
}
