#pragma once

#include <QString>

namespace yj {

// The host's built-in advertising identifiers and addresses. They are build
// settings of the operator: each has a key in FrameSettings (a settings file or
// a test replaces it) and a neutral built-in value used when the key is unset.
namespace host_settings_keys {
inline constexpr auto AdAppId = "ads/appId";
inline constexpr auto AdSplashSlotId = "ads/splashSlotId";
inline constexpr auto AdFullscreenSlotId = "ads/fullscreenSlotId";
} // namespace host_settings_keys

struct AdIdentifiers {
    QString appId;            // used when user defaults hold no "adid"
    QString splashSlotId;     // used when user defaults hold no "adkai"
    QString fullscreenSlotId; // used when user defaults hold no "adcha"

    // The values of FrameSettings, each falling back to its built-in one.
    static AdIdentifiers fromSettings();
};

// User-defaults keys of the host.
namespace defaults_keys {
inline constexpr auto Guide = "guide";
inline constexpr auto AdAppId = "adid";
inline constexpr auto AdKey = "adkey";
inline constexpr auto SplashSlot = "adkai";
inline constexpr auto FullscreenSlot = "adcha";
inline constexpr auto UmId = "umid";
} // namespace defaults_keys

} // namespace yj
