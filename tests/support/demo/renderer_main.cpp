// yj-demo-renderer --port N: a media renderer on 127.0.0.1 for the demo. It
// answers the application's searches on UDP port N (the demo settings aim
// discovery there), serves its description over HTTP and prints every
// action the application sends, with the address cast.
#include "fake/RendererFake.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

// Exits with 2 for a bad port and 1 when a socket cannot be opened; otherwise it runs until the
// event loop ends.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo television (DLNA media renderer) on 127.0.0.1"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("UDP port for searches on 127.0.0.1."),
                      QStringLiteral("port"), QStringLiteral("18767")});
    parser.addOption({QStringLiteral("name"), QStringLiteral("The television's name."), QStringLiteral("name"),
                      QStringLiteral("演示电视")});
    parser.process(app);
    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    // Zero is refused because binding to it would pick a port the application could not know, and
    // larger numbers because the cast below would wrap them: 70000 would become 4464. Negative or
    // non-numeric text leaves ok false.
    if (!ok || port == 0 || port > 65535) {
        QTextStream(stderr) << "yj-demo-renderer: invalid port\n";
        return 2;
    }
    // The HTTP port can be ephemeral, since clients learn it from the description address in the
    // search answers.
    yj::test::RendererFake tv(quint16(port), 0);
    if (!tv.isListening()) {
        QTextStream(stderr) << "yj-demo-renderer: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // Searches are read only once app.exec() runs, so the device is in place before the first
    // answer.
    const int device = tv.addDevice({.friendlyName = parser.value(QStringLiteral("name"))});
    QTextStream out(stdout);
    out << "yj-demo-renderer: \"" << parser.value(QStringLiteral("name")) << "\" answers searches on 127.0.0.1:"
        << port << ", description " << tv.descriptionUrl(device) << Qt::endl;
    QObject::connect(&tv.http(), &yj::test::LoopbackFake::requestReceived, &tv,
                     [&out](const yj::test::RecordedRequest &r) {
                         const QString action = yj::test::RendererFake::actionOf(r);
                         // Requests whose SOAPACTION names no action, such as a plain description
                         // fetch, print nothing.
                         if (action.isEmpty())
                             return;
                         // The dot does not match a line break, so the URI must sit on one line.
                         static const QRegularExpression uri(QStringLiteral("<CurrentURI>(.*)</CurrentURI>"));
                         const auto m = uri.match(QString::fromUtf8(r.body));
                         out << "yj-demo-renderer: " << action
                             << (m.hasMatch() ? QStringLiteral(" ") + m.captured(1).replace("&amp;", "&") : QString())
                             << Qt::endl;
                     });
    return app.exec();
}
