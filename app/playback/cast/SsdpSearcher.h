#pragma once

#include "playback/cast/DlnaManager.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;
class QUdpSocket;

namespace yj {

// SSDP discovery on the UI loop: a listening socket on the SSDP port (joined
// to the group on every IPv4 interface), a sending socket on an ephemeral
// port, an M-SEARCH every 3 s (the first 3 s after the start) and a read of
// the listening socket every 2 s. Each tick reads at most one datagram from
// its socket. Every start makes a new DlnaManager.
//
// Group, port and listening port come from the cast settings; tests use
// 127.0.0.1 as the "group" (plain unicast, nothing to join) and port 0.
class SsdpSearcher : public QObject {
    Q_OBJECT
public:
    using InterfaceLister = std::function<QList<QNetworkInterface>()>;
    using RandomSource = std::function<double()>; // in [0, 1)

    explicit SsdpSearcher(QObject *parent = nullptr);
    ~SsdpSearcher() override;

    // Restarts discovery; the new manager, or null with `error` set when a
    // socket cannot be bound or the group cannot be joined.
    DlnaManager *startSsdpSearch(QString *error = nullptr);
    void stopSsdpSearch();

    DlnaManager *manager() const { return m_manager; }
    bool isRunning() const;
    // The bound ports while running (0 otherwise).
    quint16 listenPort() const;
    quint16 sendPort() const;

    // For tests and the demo: which interfaces join the group, the random
    // draw of the search target, the wall clock of the managers.
    static void setInterfaceLister(InterfaceLister lister);
    static void setRandomSource(RandomSource source);
    static void setNowSource(DlnaManager::NowSource now);
    // Every IPv4 interface that is up and can carry multicast, with an
    // address that is neither loopback nor link-local.
    static QList<QNetworkInterface> ipv4Interfaces();

    // One send tick and one read tick (the timers call these).
    void sendTick();
    void pollListenSocket();

private:
    void readOne(QUdpSocket *socket);

    QHostAddress m_group;
    quint16 m_port = 0;
    QTimer *m_sendTimer = nullptr;
    QTimer *m_readTimer = nullptr;
    QUdpSocket *m_listeningSocket = nullptr;
    QUdpSocket *m_sendingSocket = nullptr;
    QPointer<DlnaManager> m_manager;
};

} // namespace yj
