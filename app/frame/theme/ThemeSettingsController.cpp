/*
 * Loads, applies and saves the theme choice behind the settings page. Both the load in start() and
 * a user's selection end in applyThemeMode(), which hands the mode to the shared ThemeState, then
 * writes it back. m_mode keeps the text as read or selected; ThemeState interprets it.
 */
#include "frame/theme/ThemeSettingsController.h"

#include "frame/store/JsonFileStore.h"
#include "frame/theme/ThemeState.h"
#include "platform/controllers/ControllerRegistry.h"

#include <QDebug>
#include <QPointer>

namespace yj {

namespace {
const bool declaredThemeSettingsController = ControllerRegistry::declare<ThemeSettingsController>();
}

ThemeSettingsController::ThemeSettingsController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> ThemeSettingsController::start()
{
    co_await loadSavedThemeMode();
}

QCoro::Task<void> ThemeSettingsController::loadSavedThemeMode()
{
    QPointer<ThemeSettingsController> self(this);
    const auto stored = co_await readStoreValue(QLatin1String(StoreKey));
    // The controller may have been deleted while the read was suspended.
    if (!self)
        co_return;
    if (stored && !stored->isEmpty() && *stored != m_mode) {
        m_mode = *stored;
        emit modeChanged();
    }
    applyThemeMode();
}

void ThemeSettingsController::applyThemeMode()
{
    ThemeState::instance().setMode(ThemeState::modeFromStored(m_mode));
    const QString value = m_mode;
    // The text is a parameter because the coroutine frame keeps parameters, while captures would
    // die with this temporary lambda. The write touches nothing of the controller, so it can
    // outlive it.
    [](QString v) -> QCoro::Task<void> {
        if (!co_await writeStoreValue(QLatin1String(StoreKey), v))
            qWarning().noquote() << "主题模式保存失败";
    }(value);
}

void ThemeSettingsController::selectThemeMode(const QString &value)
{
    if (value != m_mode) {
        m_mode = value;
        emit modeChanged();
    }
    applyThemeMode();
}

QVariantList ThemeSettingsController::options() const
{
    auto option = [](const char *title, const char *subtitle, const char *value) {
        return QVariantMap{{"title", QString::fromUtf8(title)},
                           {"subtitle", QString::fromUtf8(subtitle)},
                           {"value", QString::fromLatin1(value)}};
    };
    return {option("跟随系统", "根据系统设置自动切换深浅色", "auto"),
            option("浅色模式", "始终使用浅色主题", "light"),
            option("深色模式", "始终使用深色主题", "dark")};
}

} // namespace yj
