#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <functional>
#include <QStringList>
#include <memory>

namespace yj {

enum class ScreenOrientation { PortraitUp, PortraitDown, LandscapeLeft, LandscapeRight };

// The device's system bars and orientation lock (phone behaviours), and the
// size of the screen the application runs on before its window exists.
// Every call is recorded as a line ("systemUi manual top,bottom",
// "orientations portraitUp,portraitDown") so tests can read the order.
class SystemUi {
public:
    virtual ~SystemUi() = default;

    // Manual mode with the named overlays shown ("top", "bottom").
    virtual void setManualMode(const QStringList &overlays) = 0;
    virtual void setPreferredOrientations(const QList<ScreenOrientation> &orientations) = 0;
    // The dark bar style: a black navigation bar with light icons. A desktop
    // window has no system bars, so it is only recorded ("barStyle dark").
    void setDarkBarStyle() { record(QStringLiteral("barStyle dark")); }
    // Immersive sticky: the bars hide and come back over the content for a
    // moment on a swipe. A desktop window has none: only recorded.
    void setImmersiveSticky() { record(QStringLiteral("systemUi immersiveSticky")); }
    // A heavy haptic impulse; the desktop has no vibrator: only recorded.
    void heavyImpact() { record(QStringLiteral("haptic heavy")); }
    // The logical size of the screen (before any rotation the lock forces).
    virtual QSizeF screenSize() const = 0;

    // The safe-area insets of the screen (notch, rounded corners, system
    // bars): none on the desktop; tests set them.
    QMarginsF safeArea() const { return m_safeArea; }
    void setSafeArea(const QMarginsF &insets) { m_safeArea = insets; }

    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    // Told the new logical size when an orientation lock turned the screen
    // (the frame resizes the main window to it). One handler per process.
    using TurnHandler = std::function<void(QSizeF)>;
    static void setTurnHandler(TurnHandler handler);

    // The implementation in use: the desktop one unless a test set another.
    static SystemUi &current();
    static void setCurrent(std::shared_ptr<SystemUi> ui); // null restores the desktop one

    static QString orientationName(ScreenOrientation o);

protected:
    void record(const QString &line) { m_calls.append(line); }
    static void screenTurned(QSizeF size);

private:
    QStringList m_calls;
    QMarginsF m_safeArea;
};

// Desktop: a simulated phone or tablet screen chosen by the setting
// "screen/simulated": "phone" (390x844, the default), "tablet" (820x1180) or
// "<width>x<height>". The simulated screen turns with the lock: a lock that
// excludes the orientation the screen shows turns it to one that the lock
// allows (portrait-only stands a landscape size upright, landscape-only lays
// a portrait size down), and the turn handler is told the new size. The
// settings live above this layer: the application hands in how to read one
// at start-up (without it, the phone size).
class DesktopSystemUi : public SystemUi {
public:
    static constexpr auto SettingKey = "screen/simulated";
    using SettingReader = std::function<QString(const QString &key)>;
    static void setSettingReader(SettingReader reader);

    void setManualMode(const QStringList &overlays) override;
    void setPreferredOrientations(const QList<ScreenOrientation> &orientations) override;
    QSizeF screenSize() const override;

    static QSizeF simulatedSize(const QString &setting);

private:
    bool m_portraitOnly = false;
    bool m_landscapeOnly = false;
};

// Records and answers a fixed size (tests).
class RecordingSystemUi : public SystemUi {
public:
    explicit RecordingSystemUi(QSizeF size = {390, 844}) : m_size(size) {}
    void setManualMode(const QStringList &overlays) override;
    void setPreferredOrientations(const QList<ScreenOrientation> &orientations) override;
    QSizeF screenSize() const override { return m_size; }
    void setScreenSize(QSizeF size) { m_size = size; }

private:
    QSizeF m_size;
};

} // namespace yj
