#pragma once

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
// In QML: the singleton `Theme` (mode, isDark, rootReady).
class ThemeState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QString mode READ modeName NOTIFY changed)
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(bool systemDark READ systemDark NOTIFY changed)
    Q_PROPERTY(bool rootReady READ rootReady NOTIFY changed)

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

signals:
    void changed();

private:
    ThemeState();
    Mode m_mode = Mode::System;
    std::optional<bool> m_systemOverride;
    bool m_rootReady = false;
};

// True when the theme in effect at the root is dark; false before the root exists.
bool isDarkTheme();

} // namespace yj
