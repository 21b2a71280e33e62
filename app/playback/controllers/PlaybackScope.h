#pragma once

#include "platform/controllers/ControllerRegistry.h"

namespace yj {

// The scope of the viewing: the route instance whose page registered the
// PlaySessionController (the newest one on the stack), or the process scope
// when none did (a session used on its own, as in tests).
ControllerScope playbackScope();

// The registered controller of that type, or a new one registered in the
// viewing's scope (an operation of the chain that needs it and finds none).
template <typename T>
T *ensurePlaybackController()
{
    auto &registry = ControllerRegistry::instance();
    if (T *found = registry.find<T>())
        return found;
    return registry.put<T>(new T, playbackScope());
}

} // namespace yj
