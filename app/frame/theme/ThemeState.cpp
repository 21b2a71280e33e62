#include "frame/theme/ThemeState.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>

namespace yj {

ThemeState &ThemeState::instance()
{
    static ThemeState *t = new ThemeState;
    return *t;
}

ThemeState *ThemeState::create(QQmlEngine *, QJSEngine *)
{
    auto *t = &instance();
    QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
    return t;
}

ThemeState::ThemeState()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::paletteChanged, this, [this] {
            if (m_mode == Mode::System && !m_systemOverride)
                emit changed();
        });
}

ThemeState::Mode ThemeState::modeFromStored(const std::optional<QString> &stored)
{
    if (stored && *stored == QLatin1String("light"))
        return Mode::Light;
    if (stored && *stored == QLatin1String("dark"))
        return Mode::Dark;
    return Mode::System;
}

QString ThemeState::nameOf(Mode mode)
{
    switch (mode) {
    case Mode::Light: return QStringLiteral("light");
    case Mode::Dark: return QStringLiteral("dark");
    case Mode::System: break;
    }
    return QStringLiteral("system");
}

void ThemeState::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit changed();
}

bool ThemeState::systemDark() const
{
    if (m_systemOverride)
        return *m_systemOverride;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void ThemeState::setSystemDarkOverride(std::optional<bool> dark)
{
    m_systemOverride = dark;
    emit changed();
}

bool ThemeState::isDark() const
{
    switch (m_mode) {
    case Mode::Light: return false;
    case Mode::Dark: return true;
    case Mode::System: break;
    }
    return systemDark();
}

void ThemeState::setRootReady(bool ready)
{
    if (ready == m_rootReady)
        return;
    m_rootReady = ready;
    emit changed();
}

bool isDarkTheme()
{
    const auto &t = ThemeState::instance();
    return t.rootReady() && t.isDark();
}

} // namespace yj
