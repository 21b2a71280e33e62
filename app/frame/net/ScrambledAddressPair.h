#pragma once

#include "frame/core/FrameSettings.h"

#include <QString>

namespace yj {

// Two stored addresses in scrambled form (filler characters mixed in). The
// record only carries them: `first` is cleaned into the default public
// subscription address, `second` into the subscription publishing endpoint,
// by their own users. The values are settings (FrameSettings).
struct ScrambledAddressPair {
    QString first;
    QString second;

    static ScrambledAddressPair fromSettings()
    {
        const FrameSettings &s = FrameSettings::instance();
        return {s.scrambledSubscriptionUrl(), s.scrambledPublishUrl()};
    }
};

} // namespace yj
