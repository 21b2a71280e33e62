/*
 * Holds the text side of SSDP discovery, composing search requests and extracting the description
 * address from received messages, as pure functions apart from one log line.
 */
#include "playback/cast/SsdpMessage.h"

#include <QStringList>
#include <QtDebug>

namespace yj {

QString ssdpSearchTarget(double r)
{
    // Both bounds are exclusive: 0.6 gives MediaRenderer and 0.3 gives "ssdp:all". Even draws
    // split about 40, 30 and 30 percent.
    if (r > 0.6)
        return QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
    if (r > 0.3)
        return QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1");
    return QStringLiteral("ssdp:all");
}

QByteArray buildMSearch(const QString &searchTarget, const QHostAddress &group, quint16 port)
{
    QByteArray d;
    d += "M-SEARCH * HTTP/1.1\r\n";
    d += "ST: " + searchTarget.toLatin1() + "\r\n";
    d += "HOST: " + group.toString().toLatin1() + ':' + QByteArray::number(port) + "\r\n";
    d += "MX: 3\r\n";
    d += "MAN: \"ssdp:discover\"\r\n";
    d += "\r\n";
    return d;
}

std::optional<QString> ssdpLocation(const QString &message)
{
    QStringList lines = message.split('\n');
    // An empty message still splits into one empty line, so first() is valid and the size check
    // rejects it.
    const QStringList first = lines.first().split(' ');
    if (first.size() < 3)
        return std::nullopt;
    const QString method = first.first();
    if (method == "M-SEARCH")
        return std::nullopt;
    if (method != "NOTIFY" && method != "HTTP/1.1" && method != "HTTP/1.0") {
        qInfo().noquote() << message;
        return std::nullopt;
    }
    lines.removeFirst();
    QString location;
    for (const QString &line : lines) {
        QStringList pieces = line.split(':');
        if (pieces.first().trimmed().toUpper() != "LOCATION")
            continue;
        pieces.removeFirst();
        // Splitting at colons also cut the value, so the rest is joined again: "LOCATION: a:b:c"
        // yields "a:b:c". Trimming removes the trailing CR as well.
        location = pieces.join(':').trimmed();
    }
    if (location.isEmpty())
        return std::nullopt;
    return location;
}

} // namespace yj
