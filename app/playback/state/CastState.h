#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// The process-wide casting state: whether the episode goes to a television
// instead of the local player, and the chosen device. `isCasting` ends with
// the viewing; the device keeps its values for the rest of the process.
//
// In QML: the singleton `CastState`.
class CastState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isCasting READ isCasting WRITE setIsCasting NOTIFY isCastingChanged)
    Q_PROPERTY(QString castDeviceName READ castDeviceName WRITE setCastDeviceName NOTIFY castDeviceNameChanged)
    Q_PROPERTY(QVariantMap castDevice READ castDevice NOTIFY castDeviceChanged)
    Q_PROPERTY(bool hasCastDevice READ hasCastDevice NOTIFY castDeviceChanged)

public:
    static constexpr auto NoDevice = "请选择TV";

    static CastState &instance();
    static CastState *create(QQmlEngine *, QJSEngine *);

    bool isCasting() const { return m_isCasting; }
    void setIsCasting(bool on);
    QString castDeviceName() const { return m_castDeviceName; }
    void setCastDeviceName(const QString &name);

    // The chosen renderer's description (DeviceDescription::toVariant();
    // empty while none was chosen).
    QVariantMap castDevice() const { return m_castDevice; }
    bool hasCastDevice() const { return !m_castDevice.isEmpty(); }
    void setCastDevice(const QVariantMap &device);

signals:
    void isCastingChanged();
    void castDeviceNameChanged();
    void castDeviceChanged();

private:
    CastState() = default;
    bool m_isCasting = false;
    QString m_castDeviceName = QString::fromUtf8(NoDevice);
    QVariantMap m_castDevice;
};

} // namespace yj
