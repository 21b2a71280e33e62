/*
 * Runs the discovery loop: timers send searches and poll two UDP sockets, and received text goes
 * to the current DlnaManager, which the caller of startSsdpSearch watches for devices. Starting
 * tears down the previous run, then creates the manager, the listening socket, the group
 * memberships, the sending socket and finally the timers, so a tick finds everything in place.
 * Failures after the listening socket is bound go through stopSsdpSearch, which copes with a
 * half-built state. The interface, random and clock sources are shared by all searchers of the
 * process.
 */
#include "playback/cast/SsdpSearcher.h"

#include "platform/time/Clock.h"
#include "playback/cast/CastSettings.h"
#include "playback/cast/SsdpMessage.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>
#include <QtDebug>

namespace yj {

namespace {

constexpr int kSendIntervalMs = 3000;
constexpr int kReadIntervalMs = 2000;

// An empty function means the built-in choice is used. The function-local static is created on
// first use, so a setter works before any searcher exists.
SsdpSearcher::InterfaceLister &interfaceLister()
{
    static SsdpSearcher::InterfaceLister lister;
    return lister;
}

SsdpSearcher::RandomSource &randomSource()
{
    static SsdpSearcher::RandomSource source;
    return source;
}

// Read whenever a manager is created, so a new clock does not reach managers that already exist.
DlnaManager::NowSource &nowSource()
{
    static DlnaManager::NowSource now;
    return now;
}

QUdpSocket *bindSocket(QObject *parent, quint16 port, QString *error)
{
    auto *socket = new QUdpSocket(parent);
    // Sharing the address lets other programs on this machine that also share it listen on the
    // same SSDP port. Port 0 makes the system pick a free one.
    if (!socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        if (error)
            *error = socket->errorString();
        delete socket;
        return nullptr;
    }
    // A TTL of 1 keeps multicast searches on the local network, as routers do not forward them.
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    return socket;
}

// Takes the member pointer by reference and clears it, which is what makes isRunning() false and
// the ports 0. Deletion is left to the event loop.
void closeSocket(QUdpSocket *&socket)
{
    if (!socket)
        return;
    socket->close();
    socket->deleteLater();
    socket = nullptr;
}

} // namespace

SsdpSearcher::SsdpSearcher(QObject *parent) : QObject(parent), m_manager(new DlnaManager(nowSource(), this)) {}

SsdpSearcher::~SsdpSearcher() { stopSsdpSearch(); }

void SsdpSearcher::setInterfaceLister(InterfaceLister lister) { interfaceLister() = std::move(lister); }
void SsdpSearcher::setRandomSource(RandomSource source) { randomSource() = std::move(source); }
void SsdpSearcher::setNowSource(DlnaManager::NowSource now) { nowSource() = std::move(now); }

QList<QNetworkInterface> SsdpSearcher::ipv4Interfaces()
{
    QList<QNetworkInterface> found;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        // An interface that cannot carry multicast cannot join the group.
        if (!(iface.flags() & QNetworkInterface::IsUp) || !(iface.flags() & QNetworkInterface::CanMulticast))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal()) {
                // One suitable address is enough; without the break, an interface with two would
                // be listed, and joined, twice.
                found.append(iface);
                break;
            }
        }
    }
    return found;
}

bool SsdpSearcher::isRunning() const { return m_listeningSocket != nullptr; }
quint16 SsdpSearcher::listenPort() const { return m_listeningSocket ? m_listeningSocket->localPort() : 0; }
quint16 SsdpSearcher::sendPort() const { return m_sendingSocket ? m_sendingSocket->localPort() : 0; }

DlnaManager *SsdpSearcher::startSsdpSearch(QString *error)
{
    stopSsdpSearch();
    if (m_manager) {
        // The old manager is closed now but deleted later by the event loop, so pointers to it
        // must be dropped after a restart.
        m_manager->closeStream();
        m_manager->deleteLater();
    }
    m_manager = new DlnaManager(nowSource(), this);
    // Group and port are read once per start, so changed settings take effect at the next one.
    m_group = ssdpGroupAddress();
    m_port = ssdpPort();

    QString why;
    m_listeningSocket = bindSocket(this, ssdpListenPort(), &why);
    if (!m_listeningSocket) {
        if (error)
            *error = why;
        return nullptr;
    }
    // A unicast "group" (tests, the demo) has nothing to join.
    if (m_group.isMulticast()) {
        const QList<QNetworkInterface> interfaces = interfaceLister() ? interfaceLister()() : ipv4Interfaces();
        for (const QNetworkInterface &iface : interfaces) {
            // A single interface that cannot join fails the whole start, whereas an empty list
            // joins nothing and the start goes on.
            if (!m_listeningSocket->joinMulticastGroup(m_group, iface)) {
                if (error)
                    *error = m_listeningSocket->errorString();
                stopSsdpSearch();
                return nullptr;
            }
        }
    }
    // Replies to a search go to the port it was sent from, so this socket needs its own port and
    // is read as well as written.
    m_sendingSocket = bindSocket(this, 0, &why);
    if (!m_sendingSocket) {
        if (error)
            *error = why;
        stopSsdpSearch();
        return nullptr;
    }
    m_sendTimer = Clock::makeTimer(kSendIntervalMs, this);
    connect(m_sendTimer, &QTimer::timeout, this, &SsdpSearcher::sendTick);
    m_readTimer = Clock::makeTimer(kReadIntervalMs, this);
    connect(m_readTimer, &QTimer::timeout, this, &SsdpSearcher::pollListenSocket);
    m_sendTimer->start();
    m_readTimer->start();
    return m_manager;
}

// May be called repeatedly or before any start, since each part is checked for null. The manager
// survives, so manager() still returns it after a stop.
void SsdpSearcher::stopSsdpSearch()
{
    for (QTimer **t : {&m_sendTimer, &m_readTimer}) {
        if (*t) {
            (*t)->stop();
            (*t)->deleteLater();
            *t = nullptr;
        }
    }
    closeSocket(m_listeningSocket);
    closeSocket(m_sendingSocket);
    if (m_manager)
        m_manager->closeStream();
}

void SsdpSearcher::sendTick()
{
    if (!m_sendingSocket)
        return;
    const double r = randomSource() ? randomSource()() : QRandomGenerator::global()->generateDouble();
    const QByteArray datagram = buildMSearch(ssdpSearchTarget(r), m_group, m_port);
    m_sendingSocket->writeDatagram(datagram, m_group, m_port);
    // Picks up one waiting answer, often to an earlier search, because this one has just left.
    // Further answers wait in the socket's buffer: with three queued, the last is read two ticks,
    // or 6 seconds, later.
    readOne(m_sendingSocket);
}

void SsdpSearcher::pollListenSocket()
{
    if (m_listeningSocket)
        readOne(m_listeningSocket);
}

void SsdpSearcher::readOne(QUdpSocket *socket)
{
    if (!socket->hasPendingDatagrams() || !m_manager)
        return;
    const QNetworkDatagram datagram = socket->receiveDatagram();
    // Latin-1 maps each byte to one character, so decoding cannot fail whatever arrives.
    const QString text = QString::fromLatin1(datagram.data()).trimmed();
    m_manager->onSsdpDatagram(text); // runs on; its failures are logged
}

} // namespace yj
