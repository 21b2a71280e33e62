#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace yj {

// The application's theme mode (light, dark or following the system) and the
// brightness in effect. The system's preference is read from the platform
// palette (a dark window colour means dark); tests override it.
//
// It also holds the one palette of the application: every page takes its
// colours from these tokens (light and dark) instead of its own constants.
//
// In QML: the singleton `Theme` (mode, isDark, rootReady, the colour tokens).
class ThemeState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QString mode READ modeName NOTIFY changed)
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(bool systemDark READ systemDark NOTIFY changed)
    Q_PROPERTY(bool rootReady READ rootReady NOTIFY changed)
    // Palette tokens.
    Q_PROPERTY(QColor page READ page NOTIFY changed)            // page background
    Q_PROPERTY(QColor card READ card NOTIFY changed)            // cards, sheets, dialogs
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)              // main text
    Q_PROPERTY(QColor softInk READ softInk NOTIFY changed)      // secondary text
    Q_PROPERTY(QColor faintInk READ faintInk NOTIFY changed)    // hints, placeholders
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)        // links, primary buttons, selection
    Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY changed) // selected chip fill
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)    // text on accent fills
    Q_PROPERTY(QColor accentDeep READ accentDeep NOTIFY changed) // fill of the style's highlighted buttons (white text)
    Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY changed) // brand gradient
    Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)        // destructive actions, errors
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor chip READ chip NOTIFY changed)            // unselected chips, input fields
    Q_PROPERTY(QColor field READ field NOTIFY changed)          // input fields on cards and dialogs
    Q_PROPERTY(QColor fieldBorder READ fieldBorder NOTIFY changed) // their edge (none in the light theme)
    Q_PROPERTY(QColor bar READ bar NOTIFY changed)              // translucent top bars (stands alone without blur)
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)                // behind dialogs and sheets

public:
    enum class Mode { Light, Dark, System };

    static ThemeState &instance();
    static ThemeState *create(QQmlEngine *, QJSEngine *);

    // The stored "theme_mode" text: "light" and "dark" exactly, anything else
    // (nothing stored, "auto", "Dark", "") follows the system.
    static Mode modeFromStored(const std::optional<QString> &stored);
    static QString nameOf(Mode mode);

    Mode mode() const { return m_mode; }
    QString modeName() const { return nameOf(m_mode); }
    void setMode(Mode mode);

    bool systemDark() const;
    // nullopt: read the platform again.
    void setSystemDarkOverride(std::optional<bool> dark);

    bool isDark() const;
    // The root navigator exists (set by the root when it is built).
    bool rootReady() const { return m_rootReady; }
    void setRootReady(bool ready);

    QColor page() const { return pick("#F6F7FB", "#111218"); }
    QColor card() const { return pick("#FFFFFF", "#1B1C26"); }
    QColor cardBorder() const { return pick("#E9EAF0", "#262836"); }
    QColor divider() const { return pick("#ECEDF2", "#23242F"); }
    QColor ink() const { return pick("#1A1B22", "#F1F2F6"); }
    QColor softInk() const { return pick("#5E6170", "#A7AAB8"); }
    QColor faintInk() const { return pick("#6A6C76", "#9093A5"); }
    QColor accent() const { return pick("#3D8BFF", "#6EA8FF"); }
    QColor accentSoft() const { return pick("#E6F0FF", "#1E2B44"); }
    // Dark text on the dark theme's light accent fills.
    QColor onAccent() const { return pick("#FFFFFF", "#0B1526"); }
    // The style's blue, deepened just enough for white text on the light
    // theme; on the dark one, where the style lightens it under its white
    // text, a deeper blue that the text reads on.
    QColor accentDeep() const { return pick("#1B79C5", "#2A6BD9"); }
    QColor gradientStart() const { return pick("#5667F2", "#5B6CFF"); }
    QColor gradientEnd() const { return pick("#3375D6", "#3D8BFF"); }
    QColor danger() const { return pick("#D34247", "#FF8A80"); }
    QColor success() const { return pick("#2F9E6B", "#5BD19A"); }
    QColor warning() const { return pick("#A86616", "#F3B35B"); }
    QColor chip() const { return pick("#F0F1F5", "#22232E"); }
    // On the dark theme a field is sunk below its card and edged, so that
    // its box shows (3:1 against a dialog's card).
    QColor field() const { return pick("#F0F1F5", "#15161D"); }
    QColor fieldBorder() const { return pick("#00000000", "#6A6D82"); }
    QColor bar() const { return pick("#E6FFFFFF", "#E6171821"); }
    QColor scrim() const { return QColor("#80000000"); }

    // The relative luminance of a colour (0 black to 1 white, alpha ignored)
    // and the contrast ratio of two colours, from 1 to 21.
    static double relativeLuminance(const QColor &colour);
    static double contrastRatio(const QColor &a, const QColor &b);
    // A swatch that shows a user's colour on a row: when the colour (over
    // the row) stands out from the row by less than 3:1, a ring in a colour
    // that does; else the quiet card border.
    Q_INVOKABLE QColor swatchRing(const QColor &swatch, const QColor &row) const;
    Q_INVOKABLE bool swatchNeedsRing(const QColor &swatch, const QColor &row) const;
    // The text on a coloured fill (a button, a tile, a badge): white in the
    // light theme, as designed; in the dark theme, whose fills are lighter,
    // white or the dark ink, whichever reads better on it.
    Q_INVOKABLE QColor onFill(const QColor &fill) const;
    // The same on a gradient from one colour to another (read at its middle).
    Q_INVOKABLE QColor onFill(const QColor &from, const QColor &to) const;
    // A brand's colour used as text over `behind` (translucent: over the
    // page): the colour itself in the light theme, as designed; in the dark
    // theme lightened toward white until it reads (4.5:1).
    Q_INVOKABLE QColor brandInk(const QColor &brand, const QColor &behind) const;

signals:
    void changed();

private:
    ThemeState();
    QColor pick(const char *light, const char *dark) const { return QColor(isDark() ? dark : light); }
    Mode m_mode = Mode::System;
    std::optional<bool> m_systemOverride;
    bool m_rootReady = false;
};

// True when the theme in effect at the root is dark; false before the root exists.
bool isDarkTheme();

} // namespace yj
