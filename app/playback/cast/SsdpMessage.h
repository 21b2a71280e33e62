#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <optional>

namespace yj {

// The search target of one M-SEARCH for a random draw r in [0, 1):
// AVTransport above 0.6, MediaRenderer above 0.3, "ssdp:all" otherwise.
QString ssdpSearchTarget(double r);

// The M-SEARCH datagram, byte for byte: request line, ST, HOST (the group and
// port the search goes to), MX, MAN, each ended by CR LF, then an empty line.
QByteArray buildMSearch(const QString &searchTarget, const QHostAddress &group, quint16 port);

// The LOCATION of an SSDP message (a search answer or a NOTIFY), or nothing:
// messages whose first line has fewer than three space-separated parts,
// searches of other devices ("M-SEARCH"), unknown methods (logged) and
// messages without a non-empty LOCATION header are ignored. The header name
// matches in any case; with several, the last one wins.
std::optional<QString> ssdpLocation(const QString &message);

} // namespace yj
