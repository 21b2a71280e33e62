/*
 * Plays one or more UPnP media renderers on loopback. A UDP socket takes search datagrams and
 * answers once per device with the address of its description; an inner HTTP fake serves the
 * descriptions and accepts control requests. A device is known by its index in the spec list,
 * which also appears in its paths ("/dev0/...") and its uuid. Answers are built from the current
 * spec when a request arrives, and the control requests are read back from the HTTP fake's record.
 * Devices have to be added before a search can find them.
 */
#include "fake/RendererFake.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace yj::test {

RendererFake::RendererFake(quint16 udpPort, quint16 httpPort, QObject *parent)
    : QObject(parent), m_http(LoopbackFake::Mode::Plain, httpPort), m_udp(new QUdpSocket(this))
{
    // A failed bind is not reported here; it shows in isListening(), which needs both sockets.
    m_udp->bind(QHostAddress::LocalHost, udpPort);
    connect(m_udp, &QUdpSocket::readyRead, this, &RendererFake::readSearches);
    connect(&m_http, &LoopbackFake::requestReceived, this, [this](const RecordedRequest &r) {
        // The slash after "control" and the full index matter: "/dev1/control/" does not match a
        // request to "/dev10/control/". The signal goes out while the request is being recorded,
        // before its answer is made.
        for (int i = 0; i < m_specs.size(); ++i)
            if (r.path().startsWith(QStringLiteral("/dev%1/control/").arg(i).toLatin1()))
                emit actionReceived(i, actionOf(r));
    });
}

RendererFake::~RendererFake() = default;

bool RendererFake::isListening() const
{
    return m_http.isListening() && m_udp->state() == QAbstractSocket::BoundState;
}

quint16 RendererFake::udpPort() const { return m_udp->localPort(); }

int RendererFake::addDevice(const FakeRendererSpec &spec)
{
    // Appended before the routes are set, because their handlers look the spec up by this index.
    m_specs.append(spec);
    const int device = int(m_specs.size()) - 1;
    routeDevice(device);
    return device;
}

// The index must come from addDevice(). Routing again puts this device's routes ahead of others
// added for the same paths since.
void RendererFake::setSpec(int device, const FakeRendererSpec &spec)
{
    m_specs[device] = spec;
    routeDevice(device);
}

void RendererFake::routeDevice(int device)
{
    const QString prefix = QStringLiteral("/dev%1").arg(device);
    // The handlers capture the index and not the spec, so each request sees the spec as it is
    // then.
    m_http.route(prefix + "/description.xml", [this, device](const RecordedRequest &) {
        return FakeResponse::text(descriptionXml(device), "text/xml; charset=\"utf-8\"");
    });
    m_http.route("", prefix + "/control/*", [this, device](const RecordedRequest &) {
        // Any status other than 200 is sent as the HTTP status together with a fault body, so a
        // spec with 500 gives a 500 answer.
        const int status = m_specs.at(device).controlStatus;
        if (status == 200)
            return FakeResponse::text("<s:Envelope><s:Body/></s:Envelope>", "text/xml", 200);
        return FakeResponse::text("<s:Envelope><s:Body><s:Fault><faultstring>UPnPError 714</faultstring>"
                                  "</s:Fault></s:Body></s:Envelope>",
                                  "text/xml", status);
    });
}

QString RendererFake::descriptionUrl(int device) const
{
    return m_http.url(QStringLiteral("/dev%1/description.xml").arg(device));
}

QString RendererFake::urlBase(int device) const
{
    return m_specs.at(device).withUrlBase ? m_http.url(QStringLiteral("/dev%1/").arg(device))
                                          : m_http.url(QString()).chopped(0);
}

QString RendererFake::controlPath(int device) const { return QStringLiteral("/dev%1/control/AVTransport1").arg(device); }

QByteArray RendererFake::descriptionXml(int device) const
{
    const FakeRendererSpec &s = m_specs.at(device);
    // With prefixed tags the root is "dev:root" and declares xmlns:dev; without them it is "root"
    // with a default namespace. The elements mean the same to a namespace-aware parser but differ
    // to one that searches for plain tag names.
    const QByteArray p = s.prefixedTags ? "dev:" : "";
    auto tag = [&](const QByteArray &name, const QByteArray &text) {
        return "<" + p + name + ">" + text + "</" + p + name + ">";
    };
    // With URLBase the control URLs are relative ("control/…"); without, full
    // paths ("/dev0/control/…"), so base and path meet at a doubled "/" unless
    // the client strips them.
    const QByteArray controlPrefix = s.withUrlBase ? QByteArray("/control/") : "/dev" + QByteArray::number(device) + "/control/";
    // Text passed to tag() is not escaped, so these names must be free of XML special characters.
    auto service = [&](const QByteArray &name, bool withControl) {
        QByteArray x = "<" + p + "service>" + tag("serviceType", "urn:schemas-upnp-org:service:" + name + ":1")
                       + tag("serviceId", "urn:upnp-org:serviceId:" + name);
        if (withControl)
            x += tag("controlURL", controlPrefix + name + "1");
        x += tag("eventSubURL", "/event/" + name) + tag("SCPDURL", "/" + name + ".xml") + "</" + p + "service>";
        return x;
    };
    const QByteArray rendering = service("RenderingControl", true);
    // Only this service can lose its controlURL; RenderingControl keeps its own, so a client that
    // takes whichever comes first gets the wrong service.
    const QByteArray transport = service("AVTransport", !s.missingControlUrl);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    xml += "<" + p + "root xmlns" + (s.prefixedTags ? ":dev" : QByteArray()) + "=\"urn:schemas-upnp-org:device-1-0\">\n";
    xml += tag("specVersion", tag("major", "1") + tag("minor", "0")) + "\n";
    if (s.withUrlBase)
        xml += tag("URLBase", m_http.url(QStringLiteral("/dev%1/").arg(device)).toUtf8()) + "\n";
    xml += "<" + p + "device>\n";
    xml += tag("deviceType", "urn:schemas-upnp-org:device:MediaRenderer:1") + "\n";
    // The name is free text from the spec and is escaped: "A & B" would otherwise break the XML.
    xml += tag("friendlyName", s.friendlyName.toHtmlEscaped().toUtf8()) + "\n";
    xml += tag("manufacturer", "Loopback") + "\n";
    xml += "<" + p + "serviceList>" + (s.renderingControlFirst ? rendering + transport : transport + rendering)
           + "</" + p + "serviceList>\n";
    xml += "</" + p + "device>\n</" + p + "root>\n";
    return xml;
}

// Builds the search answer from the current header settings. The service type is fixed, whatever
// the search asked for, and the index keeps the USN of each device distinct.
QByteArray RendererFake::answerFor(int device) const
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\n" + locationHeader + ':'
           + (spaceAfterColon ? " " : "") + descriptionUrl(device).toUtf8()
           + "\r\nSERVER: Linux/6 UPnP/1.0 LoopbackRenderer/1.0\r\nST: urn:schemas-upnp-org:service:AVTransport:1\r\n"
             "USN: uuid:loopback-" + QByteArray::number(device) + "::urn:schemas-upnp-org:service:AVTransport:1\r\n\r\n";
}

void RendererFake::readSearches()
{
    // One readyRead may stand for several datagrams, so the queue is drained completely.
    while (m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_udp->receiveDatagram();
        // Recorded and signalled before the check, so datagrams that are not searches, and
        // searches left unanswered on purpose, can be seen too.
        m_searches.append(d.data());
        emit searchReceived();
        if (!answerSearches || !d.data().startsWith("M-SEARCH"))
            continue;
        // One datagram per device goes back to the sender's own port: two devices give two answers
        // to a single search.
        for (int i = 0; i < m_specs.size(); ++i)
            m_udp->writeDatagram(answerFor(i), d.senderAddress(), quint16(d.senderPort()));
    }
}

// Only the alive form carries a location; the byebye form identifies the device by its USN alone.
// Despite the multicast HOST line, the datagram goes straight to the given loopback port.
void RendererFake::sendNotify(int device, bool alive, quint16 port)
{
    QByteArray d = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: urn:schemas-upnp-org:service:AVTransport:1\r\n";
    if (alive) {
        d += "NTS: ssdp:alive\r\n" + locationHeader + ':' + (spaceAfterColon ? " " : "") + descriptionUrl(device).toUtf8()
             + "\r\n";
    } else {
        d += "NTS: ssdp:byebye\r\n";
    }
    d += "USN: uuid:loopback-" + QByteArray::number(device) + "\r\n\r\n";
    sendRaw(d, port);
}

void RendererFake::sendRaw(const QByteArray &datagram, quint16 port)
{
    m_udp->writeDatagram(datagram, QHostAddress::LocalHost, port);
}

// Matches by path prefix, so requests to both services are included, in the order received.
QList<RecordedRequest> RendererFake::controlRequests(int device) const
{
    QList<RecordedRequest> list;
    const QByteArray prefix = QStringLiteral("/dev%1/control/").arg(device).toLatin1();
    for (const RecordedRequest &r : m_http.requests())
        if (r.path().startsWith(prefix))
            list.append(r);
    return list;
}

QString RendererFake::actionOf(const RecordedRequest &request)
{
    // A value such as "urn:schemas-upnp-org:service:AVTransport:1#Play" in quotes gives Play: the
    // text after the hash, less the closing quote. A missing header or one without a hash gives an
    // empty string.
    const QByteArray v = request.header("soapaction");
    const int hash = v.indexOf('#');
    if (hash < 0)
        return {};
    QByteArray name = v.mid(hash + 1);
    if (name.endsWith('"'))
        name.chop(1);
    return QString::fromLatin1(name);
}

QStringList RendererFake::actions(int device) const
{
    QStringList list;
    // Requests without an action name add an empty string, so positions match controlRequests().
    for (const RecordedRequest &r : controlRequests(device))
        list << actionOf(r);
    return list;
}

} // namespace yj::test
