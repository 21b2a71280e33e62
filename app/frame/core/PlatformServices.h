#pragma once

namespace yj {

// Hands the platform layer what it needs from the frame: the simulated screen
// setting for the desktop system UI, the folders of the paths plug-in (from
// the settings) and the external-link opener of the URL launcher. Each is
// read at the moment of use, so settings changed later and openers installed
// later (tests) take effect. The host's start-up and the application's
// preparation call it; the frame's settings call it too when they are first
// made, so no platform service is asked before. Calling it again changes
// nothing.
void connectPlatformServices();

} // namespace yj
