// yj-demo-site --port N --root DIR [--root DIR...]: serves the demo content
// on 127.0.0.1:N until it is stopped.
#include "demo/DemoSite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Returns 2 for a bad port and 1 when the site cannot listen; otherwise the event loop's result.
// The site is a local variable, so it serves until that loop ends.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo site of the application on 127.0.0.1"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."), QStringLiteral("port"),
                      QStringLiteral("18765")});
    parser.addOption({QStringLiteral("root"), QStringLiteral("Content folder (repeatable; the first holding a path serves it)."),
                      QStringLiteral("dir")});
    // Ends the program itself for --help or an unknown option.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    // The upper bound keeps the later cast to quint16 exact: 70000 would turn into 4464.
    if (!ok || port == 0 || port > 65535) {
        QTextStream(stderr) << "yj-demo-site: invalid port\n";
        return 2;
    }
    const QStringList roots = parser.values(QStringLiteral("root"));
    // The default folder is relative, so starting without --root works from the directory that
    // holds scripts/demo.
    yj::demo::DemoSite site(roots.isEmpty() ? yj::demo::DemoSite::contentRoots(QStringLiteral("scripts/demo")) : roots,
                            quint16(port));
    if (!site.isListening()) {
        QTextStream(stderr) << "yj-demo-site: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QTextStream(stdout) << "yj-demo-site: serving " << roots.join(QStringLiteral(", ")) << " on "
                        << site.base() << Qt::endl;
    return app.exec();
}
