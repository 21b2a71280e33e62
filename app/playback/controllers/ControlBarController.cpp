#include "playback/controllers/ControlBarController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "playback/state/PlayerGlobals.h"

namespace yj {

namespace {
const bool declared = ControllerRegistry::declare<ControlBarController>();
} // namespace

ControlBarController::ControlBarController(QObject *parent) : Controller(parent) {}

void ControlBarController::close() { PlayerGlobals::instance().setPlaybackSpeed(1.0); }

} // namespace yj
