/*
 * Turns a video name into its storage key and converts the two points to and from their text form.
 */
#include "playback/state/SkipSetting.h"

#include "frame/store/JsonFileStore.h"

#include <nlohmann/json.hpp>

namespace yj {

QString skipSettingKey(const QString &videoName)
{
    const QString prefix = QString::fromLatin1(SkipKeyPrefix);
    // A name that already begins with the prefix gets it a second time. Otherwise a video named
    // "skip~theme_mode" would share its key with one named "theme_mode".
    if (videoName.startsWith(prefix) || JsonFileStore::isReservedKey(videoName) || !JsonFileStore::isSafeKey(videoName))
        return prefix + videoName;
    return videoName;
}

QString skipSettingText(qint64 introMs, qint64 outroMs)
{
    return QLatin1Char('[') + QString::number(introMs) + QLatin1Char(',') + QString::number(outroMs) + QLatin1Char(']');
}

std::optional<std::pair<qint64, qint64>> parseSkipSetting(const QString &text)
{
    const auto value = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    // Broken text parses to a discarded value instead of throwing. Items after the second are
    // ignored, so "[1,2,3]" gives 1 and 2, while "[1.0,2]" is refused because 1.0 is a float.
    if (value.is_discarded() || !value.is_array() || value.size() < 2 || !value[0].is_number_integer()
        || !value[1].is_number_integer())
        return std::nullopt;
    return std::make_pair(value[0].get<qint64>(), value[1].get<qint64>());
}

} // namespace yj
