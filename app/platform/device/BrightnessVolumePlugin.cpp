/*
 * Answers brightness, volume and keep-on calls from values held in memory and mirrors them to QML
 * through change signals. Calls arrive through the channel registry, are handled by the single
 * shared instance and reply without suspending. The handler also appends to a call log, which
 * reset clears together with the state.
 */
#include "platform/device/BrightnessVolumePlugin.h"

#include <QJSEngine>
#include <algorithm>
#include <cmath>
#include <optional>

namespace yj {

namespace {
// A value argument: a number in 0..1; anything else is refused.
std::optional<double> level(const QVariantMap &arguments)
{
    const QVariant v = arguments.value(QStringLiteral("value"));
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Text that parses as a number passes too. Infinity and NaN are refused here, as clamp would
    // let NaN through; a finite value out of range is not refused but pulled in, so 1.7 becomes 1.
    if (!v.isValid() || !ok || !std::isfinite(d))
        return std::nullopt;
    return std::clamp(d, 0.0, 1.0);
}
} // namespace

BrightnessVolumePlugin &BrightnessVolumePlugin::instance()
{
    static BrightnessVolumePlugin *p = new BrightnessVolumePlugin;
    return *p;
}

BrightnessVolumePlugin *BrightnessVolumePlugin::create(QQmlEngine *, QJSEngine *)
{
    auto *p = &instance();
    // The instance is shared with C++ and must outlive any QML engine, so the engine may not
    // delete it.
    QJSEngine::setObjectOwnership(p, QJSEngine::CppOwnership);
    return p;
}

void BrightnessVolumePlugin::registerWith(MessageChannelRegistry &registry)
{
    registry.addPlugin(QStringLiteral("BrightnessVolumePlugin"));
    // handle is a member function, so a lambda binds it to the instance, which is looked up at
    // each call.
    registry.setHandler(QString::fromLatin1(Channel), [](const QString &method, const QVariantMap &arguments) {
        return instance().handle(method, arguments);
    });
}

void BrightnessVolumePlugin::reset()
{
    m_calls.clear();
    m_brightness = 1.0;
    m_volume = 0.5;
    m_keepOn = false;
    // All three signals go out whether or not the value differed, so bindings re-read everything.
    emit brightnessChanged();
    emit volumeChanged();
    emit keepScreenOnChanged();
}

QCoro::Task<ChannelReply> BrightnessVolumePlugin::handle(const QString &method, const QVariantMap &arguments)
{
    if (method == QLatin1String("keepOn")) {
        // A missing "on" reads as false and so switches keep-on off. The call is logged even when
        // nothing changes; only the signal depends on a change.
        const bool on = arguments.value(QStringLiteral("on")).toBool();
        m_calls.append(QStringLiteral("keepOn ") + (on ? "true" : "false"));
        if (on != m_keepOn) {
            m_keepOn = on;
            emit keepScreenOnChanged();
        }
        co_return ChannelReply::success();
    }
    if (method == QLatin1String("brightness")) {
        m_calls.append(method);
        co_return ChannelReply::success(m_brightness);
    }
    if (method == QLatin1String("volume")) {
        m_calls.append(method);
        co_return ChannelReply::success(m_volume);
    }
    if (method == QLatin1String("setBrightness") || method == QLatin1String("setVolume")) {
        const auto v = level(arguments);
        if (!v)
            co_return ChannelReply::failure(QStringLiteral("badArgument"), QStringLiteral("value must be a number"));
        // The log shows the clamped value: setBrightness with 1.7 is recorded as "setBrightness
        // 1". A refused argument has already returned and leaves no line.
        m_calls.append(method + ' ' + QString::number(*v));
        if (method == QLatin1String("setBrightness")) {
            m_brightness = *v;
            emit brightnessChanged();
        } else {
            m_volume = *v;
            emit volumeChanged();
        }
        co_return ChannelReply::success();
    }
    // Unknown methods are logged as well, before they are turned down.
    m_calls.append(method);
    co_return ChannelReply::notImplemented(method);
}

} // namespace yj
