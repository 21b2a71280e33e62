#include "playback/state/CastState.h"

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
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

void CastState::setIsCasting(bool on)
{
    if (m_isCasting == on)
        return;
    m_isCasting = on;
    emit isCastingChanged();
}

void CastState::setCastDeviceName(const QString &name)
{
    if (m_castDeviceName == name)
        return;
    m_castDeviceName = name;
    emit castDeviceNameChanged();
}

} // namespace yj
