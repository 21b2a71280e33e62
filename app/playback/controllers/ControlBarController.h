#pragma once

#include "platform/Controller.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The player's bottom control bar: its own 5 s hide timer (beside the
// player's controls timer: each restart cancels only its own, both leave the
// controls up while the progress slider is held), the progress slider's
// drag, the fullscreen switch, the speeds and the side panels its buttons
// open. Registered the first time the bar shows; its close puts the playback
// speed back to 1.0, so the next viewing's speed panel marks 1.0.
class ControlBarController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QVariantList speedChips READ speedChips NOTIFY speedChipsChanged)

public:
    static constexpr int BarHideMs = 5000;
    static constexpr int DanmakuBackMs = 50;
    static constexpr double SpeedPanelWidth = 0.25;
    static constexpr double DanmakuPanelWidth = 0.35;
    static constexpr double LinePanelWidth = 0.25;
    static constexpr double EpisodePanelWidth = 0.45;
    static constexpr double SkipPanelWidth = 0.3;

    explicit ControlBarController(QObject *parent = nullptr);
    void close() override;

    // Cancels the bar's pending hide; unless the slider is held, hides the
    // controls 5 s from now (not if the slider is held by then).
    Q_INVOKABLE void restartBarHideTimer();
    bool barHidePending() const { return m_hideTimer && m_hideTimer->isActive(); }

    // The progress slider: each change marks the drag and moves the position
    // (the preview shows, danmaku hide); the end seeks and shows danmaku.
    Q_INVOKABLE void progressChanged(double value);
    Q_INVOKABLE void progressChangeEnded();

    // Phone: to landscape or back to portrait (the layout then sets the
    // fullscreen flag). Wide screen: the enlarged player on or off. A
    // portrait video on a phone: enlarged in portrait.
    Q_INVOKABLE void toggleFullscreen();

    // Speeds: 0.5, 1.0, 1.25, 1.5, 2.0 as chips {value, label, selected}.
    static QList<double> speeds();
    static QString speedLabel(double speed);
    QVariantList speedChips() const;
    // A chip: the player and `playbackSpeed` take it, the panel closes.
    Q_INVOKABLE void chooseSpeed(double speed);

    // The danmaku settings panel.
    Q_INVOKABLE void setDanmakuShown(bool on);
    // The "弹幕区域" slider: danmaku off, the divisor, danmaku on 50 ms later.
    Q_INVOKABLE void danmakuAreaChanged(double value);

    // The bar's buttons.
    Q_INVOKABLE void openSpeedPanel();
    Q_INVOKABLE void openDanmakuSettings();
    Q_INVOKABLE void openLinePanel();
    Q_INVOKABLE void openEpisodePanel();
    Q_INVOKABLE void openSkipPanel();
    Q_INVOKABLE void repair();

    // Bar geometry.
    Q_INVOKABLE static int progressRowHeight(bool fullscreen, bool wide, bool enlarged);
    Q_INVOKABLE static int buttonRowHeight(bool landscape, bool wide, bool enlarged);
    // The inset of both sides: 12 in portrait; in landscape 16 plus the safe
    // area of the notch side (the right one while `landscapeRight`).
    Q_INVOKABLE static double sideInset(bool landscape, bool landscapeRight, double leftSafe, double rightSafe);

signals:
    void speedChipsChanged();

private:
    void hideBarNow();
    QPointer<QTimer> m_hideTimer;
    QPointer<QTimer> m_danmakuTimer;
};

// Opens `content` (a QML file of a module) as a modal side panel on the root
// navigator: against the right edge, full height, widthFraction of the
// logical screen width. Returns the panel's route id at once; the panel
// closes through the navigator's back.
int showSidePanel(const QUrl &content, double widthFraction);

} // namespace yj
