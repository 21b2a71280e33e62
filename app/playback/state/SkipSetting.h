#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace yj {

// The intro and outro points of a video, stored per video name in the
// JSON-file store as "[intro_ms,outro_ms]" (0: not set).
//
// The key is the video name, except for a name that is one of the store's
// own keys ("theme_mode", ...), that is no usable file name (".", "..", "")
// or that begins with the prefix: those are stored under the prefix + the
// name. So every other name keeps its key, and no two names share one.
inline constexpr auto SkipKeyPrefix = "skip~";
QString skipSettingKey(const QString &videoName);

// "[5000,90000]", without spaces.
QString skipSettingText(qint64 introMs, qint64 outroMs);
// The two points of a stored text; nullopt unless it is a list of two integers.
std::optional<std::pair<qint64, qint64>> parseSkipSetting(const QString &text);

} // namespace yj
