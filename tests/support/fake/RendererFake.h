#pragma once

// RendererFake: media renderers on loopback for the casting tests and the
// demo. One UDP socket on 127.0.0.1 (ephemeral port) answers every M-SEARCH
// with one "HTTP/1.1 200 OK" per device, each with a LOCATION pointing at the
// device's description on the fake's HTTP server; on request it sends NOTIFY
// alive or byebye to a port. Each device's AVTransport (and RenderingControl)
// control URL records the SOAP requests and answers 200, or the status its
// spec asks for.
//
//     RendererFake tv;
//     int living = tv.addDevice({.friendlyName = "客厅电视"});
//     FrameSettings::instance().setValue("cast/ssdpGroup", "127.0.0.1");
//     FrameSettings::instance().setValue("cast/ssdpPort", tv.udpPort());
//     ... discovery finds it; tv.actions(living) lists the SOAP actions received.

#include "fake/LoopbackFake.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

class QUdpSocket;

namespace yj::test {

struct FakeRendererSpec {
    QString friendlyName = QStringLiteral("客厅电视");
    // URLBase "http://127.0.0.1:<port>/dev<N>/" (with a final "/"); without
    // it, the description's origin is the base and the control URLs are full
    // paths starting with "/".
    bool withUrlBase = true;
    bool renderingControlFirst = false; // RenderingControl listed before AVTransport
    bool prefixedTags = false;          // every tag written with a "dev:" prefix
    bool missingControlUrl = false;     // the AVTransport service lacks controlURL
    int controlStatus = 200;            // the answer of the control URLs
};

class RendererFake : public QObject {
    Q_OBJECT
public:
    // Ports 0: ephemeral ones (tests); the demo renderer passes fixed ports.
    explicit RendererFake(quint16 udpPort = 0, quint16 httpPort = 0, QObject *parent = nullptr);
    bool isListening() const;
    ~RendererFake() override;

    // Returns the device's index.
    int addDevice(const FakeRendererSpec &spec);
    void setSpec(int device, const FakeRendererSpec &spec);
    int deviceCount() const { return int(m_specs.size()); }

    quint16 udpPort() const;
    LoopbackFake &http() { return m_http; }
    QString descriptionUrl(int device) const;
    QByteArray descriptionXml(int device) const;
    QString urlBase(int device) const; // the base the application should compute
    QString controlPath(int device) const;

    // How the answers write the header: name as given ("LOCATION",
    // "location", "Location"), and whether a space follows the colon.
    QByteArray locationHeader = "LOCATION";
    bool spaceAfterColon = true;
    // False: searches are recorded but not answered.
    bool answerSearches = true;

    // NOTIFY ssdp:alive (with LOCATION) or ssdp:byebye (without) to 127.0.0.1:port.
    void sendNotify(int device, bool alive, quint16 port);
    // Any datagram, to 127.0.0.1:port.
    void sendRaw(const QByteArray &datagram, quint16 port);

    // Datagrams received on the UDP socket, in order.
    const QList<QByteArray> &searches() const { return m_searches; }
    // SOAP requests to a device's control URLs, in order.
    QList<RecordedRequest> controlRequests(int device) const;
    // The action names of those requests (from the soapaction header).
    QStringList actions(int device) const;
    static QString actionOf(const RecordedRequest &request);

signals:
    void searchReceived();
    void actionReceived(int device, const QString &action);

private:
    QByteArray answerFor(int device) const;
    void readSearches();
    void routeDevice(int device);

    LoopbackFake m_http;
    QUdpSocket *m_udp = nullptr;
    QList<FakeRendererSpec> m_specs;
    QList<QByteArray> m_searches;
};

} // namespace yj::test
