/*
 * Finds the viewing's scope by walking the navigation stack from its newest route down to the
 * first one with a registered PlaySessionController.
 */
#include "playback/controllers/PlaybackScope.h"

#include "platform/navigation/Navigator.h"

namespace yj {

ControllerScope playbackScope()
{
    auto &registry = ControllerRegistry::instance();
    const QString key = QStringLiteral("PlaySessionController");
    const auto &stack = Navigator::instance().stack();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        if (registry.typesInScope(it->id).contains(key))
            return it->id;
    }
    return ProcessScope;
}

} // namespace yj
