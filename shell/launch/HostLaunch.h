#pragma once

#include "launch/HostServices.h"

#include <memory>

namespace yj {

class QuilloUtil;

// The program's launch: the first screen (the notice on the very first launch,
// which records "guide" = "zh"; the loading screen afterwards), the window
// shown, then the utility object that runs the launch flow. On the very first
// launch the flow stops there: the notice asks for a restart.
class HostLaunch {
public:
    static std::unique_ptr<QuilloUtil> launch(HostServices services);
};

} // namespace yj
