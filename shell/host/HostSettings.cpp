#include "host/HostSettings.h"

#include "frame/core/FrameSettings.h"

namespace yj {

namespace {
// Each identifier is put together from a format and its pieces, as the
// operator's build does with the real ones.
QString builtIn(const char *format, std::initializer_list<const char *> pieces)
{
    QString text = QString::fromLatin1(format);
    for (const char *piece : pieces)
        text = text.arg(QString::fromLatin1(piece));
    return text;
}

QString settingOr(const char *key, const QString &fallback)
{
    const QString value = FrameSettings::instance().text(QString::fromLatin1(key));
    return value.isEmpty() ? fallback : value;
}
} // namespace

AdIdentifiers AdIdentifiers::fromSettings()
{
    return {
        settingOr(host_settings_keys::AdAppId, builtIn("%1%2", {"5000", "0001"})),
        settingOr(host_settings_keys::AdSplashSlotId, builtIn("88%1", {"0000001"})),
        settingOr(host_settings_keys::AdFullscreenSlotId, builtIn("88%1", {"0000002"})),
    };
}

} // namespace yj
