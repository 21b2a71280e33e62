// yj-cast-driver: the application's discovery and renderer client on their
// own, for the multicast check. It searches the real SSDP group and port
// (the cast settings' defaults), waits for the renderer of the given name,
// casts the address with SetAVTransportURI and Play, then asks the renderer
// (GetMediaInfo) what it holds and prints "CurrentURI: <address>".
//
//   yj-cast-driver --name NAME --cast URL [--timeout-ms MS]
// Exit status 0 when the renderer reports the cast address.
#include "playback/cast/MediaRendererClient.h"
#include "playback/cast/SsdpSearcher.h"

#include <QCoroTimer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

using namespace yj;

namespace {

// Finds a renderer by its friendly name, plays an address on it and turns the outcome into the
// exit status. main starts the search and a timer and then stays in the event loop; each
// devicesChanged signal goes through the known devices, and the first match starts castAndAsk,
// whose result ends the loop. Status 1 means that the renderer reported something else, 3 that the
// search did not start and 4 that the time ran out.
QString getMediaInfoEnvelope()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
        "<u:GetMediaInfo xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><InstanceID>0</InstanceID>"
        "</u:GetMediaInfo></s:Body></s:Envelope>");
}

// Both parameters are taken by value: the coroutine keeps its own copies across its suspensions.
QCoro::Task<int> castAndAsk(MediaRendererClient client, QString address)
{
    QTextStream out(stdout);
    out << "control URL: " << client.controlUrlFor(QStringLiteral("AVTransport")) << Qt::endl;
    co_await client.sendSetAvTransportUri(address);
    co_await client.sendPlay();
    QString uri;
    // A renderer may not report the address at once, so it is asked up to ten times, half a second
    // apart.
    for (int attempt = 0; attempt < 10 && uri.isEmpty(); ++attempt) {
        const QString reply = co_await client.invokeUpnpAction(QStringLiteral("GetMediaInfo"), getMediaInfoEnvelope().toUtf8());
        static const QRegularExpression current(QStringLiteral("<CurrentURI>(.*?)</CurrentURI>"));
        // The reply is XML, where a=1&b=2 arrives as a=1&amp;b=2; it must be turned back before
        // the comparison. No match gives an empty text and so another round.
        uri = current.match(reply).captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        if (uri.isEmpty()) {
            QTimer wait;
            wait.setSingleShot(true);
            wait.start(500);
            co_await wait;
        }
    }
    out << "CurrentURI: " << uri << Qt::endl;
    co_return uri == address ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("name"), QStringLiteral("Renderer name."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("cast"), QStringLiteral("Address to cast."), QStringLiteral("url")});
    parser.addOption({QStringLiteral("timeout-ms"), QStringLiteral("Give up after."), QStringLiteral("ms"),
                      QStringLiteral("60000")});
    parser.process(app);
    const QString name = parser.value(QStringLiteral("name"));
    const QString address = parser.value(QStringLiteral("cast"));
    QTextStream err(stderr);

    SsdpSearcher searcher;
    QString error;
    DlnaManager *manager = searcher.startSsdpSearch(&error);
    if (!manager) {
        err << "yj-cast-driver: search failed: " << error << Qt::endl;
        return 3;
    }
    QTimer::singleShot(parser.value(QStringLiteral("timeout-ms")).toInt(), &app, [&] {
        err << "yj-cast-driver: no renderer named " << name << Qt::endl;
        app.exit(4);
    });
    bool started = false;
    QObject::connect(manager, &DlnaManager::devicesChanged, &app, [&] {
        for (const QString &key : manager->keys()) {
            const MediaRendererClient &client = manager->client(key);
            // The signal can come again while the cast is running; started keeps it to one cast.
            if (started || client.description().friendlyName != name)
                continue;
            started = true;
            QTextStream(stdout) << "found \"" << name << "\" at " << key << Qt::endl;
            // The lambda captures nothing because the closure dies at the end of this statement
            // while the coroutine lives on; parameters are copied into the coroutine's frame.
            [](MediaRendererClient c, QString a, QCoreApplication *self) -> QCoro::Task<void> {
                const int code = co_await castAndAsk(std::move(c), std::move(a));
                self->exit(code);
            }(client, address, &app);
        }
    });
    return app.exec();
}
