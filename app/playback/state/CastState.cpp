/*
 * Keeps the casting state in one object that C++ and QML share.
 */
#include "playback/state/CastState.h"

#include "platform/PropertyUpdate.h"

#include <QJSEngine>

namespace yj {

CastState &CastState::instance()
{
    static CastState *s = new CastState;
    return *s;
}

CastState *CastState::create(QQmlEngine *, QJSEngine *)
{
    auto *s = &instance();
    // QML would otherwise take ownership of the returned object and could delete it, while
    // instance() keeps handing out the same pointer.
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

void CastState::setIsCasting(bool on)
{
    updateProperty(this, m_isCasting, on, &CastState::isCastingChanged);
}

void CastState::setCastDeviceName(const QString &name)
{
    updateProperty(this, m_castDeviceName, name, &CastState::castDeviceNameChanged);
}

void CastState::setCastDevice(const QVariantMap &device)
{
    updateProperty(this, m_castDevice, device, &CastState::castDeviceChanged);
}

} // namespace yj
