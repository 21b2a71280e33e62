/*
 * Reads each casting value from FrameSettings and puts a built-in default in place of one that is
 * absent, empty or unusable. The public getters only pair a key with its default; nothing is
 * cached here, so every call looks the setting up again.
 */
#include "playback/cast/CastSettings.h"

#include "frame/core/FrameSettings.h"

namespace yj {

namespace {

QVariant settingOr(const char *key, const QVariant &fallback)
{
    const QVariant v = FrameSettings::instance().value(QString::fromLatin1(key));
    return v.isValid() && !v.toString().isEmpty() ? v : fallback;
}

quint16 portSetting(const char *key, quint16 fallback)
{
    bool ok = false;
    // A port of 0 passes the range check; 70000 or text such as "abc" gives the fallback.
    const int port = settingOr(key, fallback).toInt(&ok);
    return ok && port >= 0 && port <= 65535 ? quint16(port) : fallback;
}

QHostAddress addressSetting(const char *key, const char *fallback)
{
    // A value that does not parse as an address leaves a null QHostAddress, which selects the
    // fallback.
    QHostAddress a(settingOr(key, QString::fromLatin1(fallback)).toString());
    return a.isNull() ? QHostAddress(QString::fromLatin1(fallback)) : a;
}

} // namespace

QHostAddress ssdpGroupAddress() { return addressSetting(cast_settings::SsdpGroup, "239.255.255.250"); }
quint16 ssdpPort() { return portSetting(cast_settings::SsdpPort, 1900); }
quint16 ssdpListenPort() { return portSetting(cast_settings::SsdpListenPort, 1900); }
QHostAddress lanBindAddress() { return addressSetting(cast_settings::LanBindAddress, "0.0.0.0"); }
quint16 lanPort() { return portSetting(cast_settings::LanPort, 8081); }
QString pcPlayerSite()
{
    return settingOr(cast_settings::PcPlayerSite, QStringLiteral("https://tv.example.com")).toString();
}

} // namespace yj
