/*
 * Sets the sandbox variable in the process environment for effective user 0 and returns true; for
 * other users the environment stays unchanged.
 */
#include "launch/WebEngineSandbox.h"

#include <QtGlobal>

namespace yj {

bool webEngineNeedsSandboxOff(uid_t effectiveUid) { return effectiveUid == 0; }

bool prepareWebEngineSandbox(uid_t effectiveUid)
{
    if (!webEngineNeedsSandboxOff(effectiveUid))
        return false;
    qputenv(kWebEngineSandboxVariable.constData(), "1");
    qInfo("running as root: the web engine starts without its sandbox");
    return true;
}

} // namespace yj
