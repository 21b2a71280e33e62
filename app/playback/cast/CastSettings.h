#pragma once

#include <QHostAddress>
#include <QString>

namespace yj {

// The casting values an installation (or a test) may change through
// FrameSettings; a key the settings do not name takes the default here.
namespace cast_settings {
inline constexpr auto SsdpGroup = "cast/ssdpGroup";           // 239.255.255.250
inline constexpr auto SsdpPort = "cast/ssdpPort";             // 1900: where searches go
inline constexpr auto SsdpListenPort = "cast/ssdpListenPort"; // 1900: where announcements arrive
inline constexpr auto LanBindAddress = "cast/lanBindAddress"; // 0.0.0.0: every IPv4 interface
inline constexpr auto LanPort = "cast/lanPort";               // 8081
// The operator's browser-player site shown by "投屏到电脑" (an example here).
inline constexpr auto PcPlayerSite = "cast/pcPlayerSite";
} // namespace cast_settings

QHostAddress ssdpGroupAddress();
quint16 ssdpPort();
quint16 ssdpListenPort();
QHostAddress lanBindAddress();
quint16 lanPort();
QString pcPlayerSite();

} // namespace yj
