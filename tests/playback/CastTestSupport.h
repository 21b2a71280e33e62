#pragma once

// Casting tests on loopback: discovery aimed at a RendererFake (127.0.0.1 as
// the "group", ephemeral ports, no interfaces to join) and the helpers to
// turn a fake device into the description the application keeps.

#include "fake/RendererFake.h"
#include "frame/core/FrameSettings.h"
#include "playback/cast/CastSettings.h"
#include "playback/cast/DeviceDescription.h"
#include "playback/cast/SsdpSearcher.h"

#include <QUdpSocket>

namespace yj::test {

inline void aimDiscoveryAt(const RendererFake &tv)
{
    auto &s = FrameSettings::instance();
    s.setValue(cast_settings::SsdpGroup, QStringLiteral("127.0.0.1"));
    s.setValue(cast_settings::SsdpPort, tv.udpPort());
    s.setValue(cast_settings::SsdpListenPort, 0);
}

inline DeviceDescription describe(RendererFake &tv, int device)
{
    const XmlParse xml = parseXmlDocument(QString::fromUtf8(tv.descriptionXml(device)));
    return *parseDeviceDescription(*xml.root, QUrl(tv.descriptionUrl(device))).description;
}

// A port is free when a socket that shares nothing can bind it.
inline bool udpPortIsFree(quint16 port)
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port, QUdpSocket::DontShareAddress);
}

} // namespace yj::test
