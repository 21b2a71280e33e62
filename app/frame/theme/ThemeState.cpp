/*
 * Keeps the single theme state shared by C++ and QML and derives readable colours from it.
 * Brightness comes from the mode, then from the override, then from the platform palette, and one
 * changed() signal makes QML read every notifying token again. The colour helpers flatten
 * translucent colours where needed and compare luminances to pick rings, brand inks and text on
 * fills.
 */
#include "frame/theme/ThemeState.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace yj {

ThemeState &ThemeState::instance()
{
    static ThemeState *t = new ThemeState;
    return *t;
}

ThemeState *ThemeState::create(QQmlEngine *, QJSEngine *)
{
    auto *t = &instance();
    // The QML engine must not delete an object that C++ callers keep using through instance().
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
    // Differs from the settings page's "auto", but modeFromStored() turns either text into System.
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
    // Lightness runs from 0 to 255, so the lower half counts as dark.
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

namespace {

// `top` with the opacity a over `under`.
QColor mixed(const QColor &top, const QColor &under, double a)
{
    // The result is opaque whatever the alpha of the inputs, as the contrast maths ignores alpha.
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

} // namespace

double ThemeState::relativeLuminance(const QColor &colour)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double ThemeState::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Taking the larger luminance first makes the argument order irrelevant: white and black give
    // 1.05 / 0.05 = 21 either way.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool ThemeState::swatchNeedsRing(const QColor &swatch, const QColor &row) const
{
    // A translucent colour shows as itself over the row.
    return contrastRatio(mixed(swatch, row, swatch.alphaF()), row) < 3.0;
}

QColor ThemeState::swatchRing(const QColor &swatch, const QColor &row) const
{
    return swatchNeedsRing(swatch, row) ? softInk() : cardBorder();
}

QColor ThemeState::brandInk(const QColor &brand, const QColor &behind) const
{
    if (!isDark())
        return brand;
    const QColor under = mixed(behind, page(), behind.alphaF());
    const QColor white(QStringLiteral("#FFFFFF"));
    QColor ink = brand;
    // Each step mixes from the original brand, not from the last ink, so step 10 is pure white and
    // the loop ends there at the latest. Black over the dark page (#111218) stops at step 5, a mid
    // grey at about 4.7:1.
    for (int step = 1; step <= 10 && contrastRatio(ink, under) < 4.5; ++step)
        ink = mixed(white, brand, step / 10.0);
    return ink;
}

QColor ThemeState::onFill(const QColor &from, const QColor &to) const { return onFill(mixed(from, to, 0.5)); }

QColor ThemeState::onFill(const QColor &fill) const
{
    const QColor white(QStringLiteral("#FFFFFF"));
    if (!isDark())
        return white;
    // The dark ink, or black where a middling fill needs every bit of it.
    QColor best = white;
    // White stays once it reaches 4.5:1, even if a dark ink would contrast more. On the dark
    // accent #6EA8FF white gives about 2.4:1 and onAccent() about 7.6:1, so black is not taken.
    for (const QColor &ink : {onAccent(), QColor(Qt::black)})
        if (contrastRatio(best, fill) < 4.5 && contrastRatio(ink, fill) > contrastRatio(best, fill))
            best = ink;
    return best;
}

} // namespace yj
