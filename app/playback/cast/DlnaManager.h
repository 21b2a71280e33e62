#pragma once

#include "playback/cast/MediaRendererClient.h"
#include "playback/cast/SsdpMessage.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace yj {

// The renderers one search found: an insertion-ordered map from a device's
// urlBase to its client, and the stream (devicesChanged) that publishes the
// map to its one listener. A new device is published at once; a known one,
// whose client is replaced at every answer, is published again only when
// more than five whole seconds passed since the previous publication.
class DlnaManager : public QObject {
    Q_OBJECT
public:
    using NowSource = std::function<qint64()>; // ms since the epoch; default: WallClock::nowMs()

    explicit DlnaManager(NowSource now = {}, QObject *parent = nullptr);

    // Keys in insertion order and their clients.
    const QStringList &keys() const { return m_keys; }
    const MediaRendererClient &client(const QString &key) const { return m_clients.find(key).value(); }
    int size() const { return int(m_keys.size()); }

    bool isStreamClosed() const { return m_streamClosed; }
    void closeStream() { m_streamClosed = true; }

    // One received datagram: its LOCATION's description, when it has one
    // that loads, updates the map. Failures are logged; nothing is thrown.
    QCoro::Task<void> onSsdpDatagram(QString text);
    // The description behind a datagram (nothing, with an error text for the
    // log when loading failed, or without one when the message is ignored).
    static QCoro::Task<DescriptionParse> parseSsdpMessage(QString text);
    struct Fetch {
        bool ok = false;
        QString text; // the body, or the error
    };
    static QCoro::Task<Fetch> fetchDeviceDescription(QUrl url);

    // Stores the description's client and applies the emission rule.
    void addDevice(const DeviceDescription &description);

signals:
    // The map changed (read it through keys() and client()).
    void devicesChanged();

private:
    NowSource m_now;
    qint64 m_lastEmission = 0;
    bool m_streamClosed = false;
    QStringList m_keys;
    QHash<QString, MediaRendererClient> m_clients;
};

} // namespace yj
