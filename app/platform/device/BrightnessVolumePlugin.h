#pragma once

#include "platform/channels/MessageChannelRegistry.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// Desktop form of the brightness, volume and keep-screen-on plug-in on the
// channel "brightness_volume": values are kept in memory (0..1), the root
// draws a dimming layer for a brightness below 1, and keep-on is remembered.
// Every method call is recorded as "method" or "method value".
//
// In QML: the singleton `DeviceDisplay` (brightness, volume, keepScreenOn).
class BrightnessVolumePlugin : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DeviceDisplay)
    QML_SINGLETON
    Q_PROPERTY(double brightness READ brightness NOTIFY brightnessChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool keepScreenOn READ keepScreenOn NOTIFY keepScreenOnChanged)

public:
    static constexpr auto Channel = "brightness_volume";

    static BrightnessVolumePlugin &instance();
    static BrightnessVolumePlugin *create(QQmlEngine *, QJSEngine *);
    static void registerWith(MessageChannelRegistry &registry);

    double brightness() const { return m_brightness; }
    double volume() const { return m_volume; }
    bool keepScreenOn() const { return m_keepOn; }

    QStringList calls() const { return m_calls; }
    // Brightness 1, volume 0.5, keep-on off, no calls (tests).
    void reset();

    QCoro::Task<ChannelReply> handle(const QString &method, const QVariantMap &arguments);

signals:
    void brightnessChanged();
    void volumeChanged();
    void keepScreenOnChanged();

private:
    BrightnessVolumePlugin() = default;
    double m_brightness = 1.0;
    double m_volume = 0.5;
    bool m_keepOn = false;
    QStringList m_calls;
};

} // namespace yj
