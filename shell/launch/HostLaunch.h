#pragma once

#include "launch/HostServices.h"

#include <memory>

namespace yj {

class QuilloUtil;

// The program's launch: the first screen (the notice on the very first launch,
// which records "guide" = "zh"; the loading screen afterwards), the window
// shown, then the utility object that runs the launch flow. The notice records
// "guide" before the flow tests it, so the flow runs on the first launch too
// and its first screen (loading screen or application) replaces the notice.
class HostLaunch {
public:
    static std::unique_ptr<QuilloUtil> launch(HostServices services);
};

} // namespace yj
