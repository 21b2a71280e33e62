#pragma once

#include <QByteArray>
#include <sys/types.h>

namespace yj {

// The web engine's renderer sandbox cannot start for the superuser: run as
// root, the engine refuses to start (and the process ends at the first web
// page) unless the sandbox is switched off. A normal user keeps it.
bool webEngineNeedsSandboxOff(uid_t effectiveUid);

// Called before the web engine is initialised: for root, switches the
// sandbox off through the engine's environment and logs one line saying so.
// Returns whether it did.
bool prepareWebEngineSandbox(uid_t effectiveUid);

inline const QByteArray kWebEngineSandboxVariable = QByteArrayLiteral("QTWEBENGINE_DISABLE_SANDBOX");

} // namespace yj
