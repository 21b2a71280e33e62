#pragma once

#include "launch/HostServices.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace yj {

// The host's utility object, one per process: it runs the launch flow,
// decides whether advertisements come first, drives the splash and the
// full-screen video advertisement, fetches the advertising configuration and
// starts the application — at most once, whichever of "跳过", a failed splash
// or a closed splash asks first.
class QuilloUtil : public QObject {
    Q_OBJECT
public:
    static constexpr int kSplashDelayMs = 1000;
    static constexpr int kInnerAdDelayMs = 1000;
    static constexpr int kOrientationCheckDelayMs = 1000;

    explicit QuilloUtil(HostServices services, QObject *parent = nullptr);
    ~QuilloUtil() override;

    // The launch flow. `guidePresent` tells whether user defaults held "guide"
    // when the launch began; without it nothing more happens in this launch.
    // Returns at once: the screens and the start follow on the event loop.
    void runLaunchFlow(bool guidePresent);

    // Writes the marker file; a failure is logged and otherwise ignored.
    bool writeHello();
    // True while the ad-free expiry lies in the future.
    bool checkTimeStatus() const;
    // Queues the loading screen whose "跳过" starts the application.
    void showLoad();
    // Queues the start of the application (ignored once it was started).
    void showGuide();
    // Red-on-white notice over the current window; nothing without a window.
    void showToast(const QString &text);
    // A landscape notice when the window is tablet-sized and wider than tall.
    void checkiPadOrientation();

    // Advertising.
    void configureAndStartAds();
    void showSplashAD();
    void showInnerAD();
    // Fetches the advertising configuration into user defaults (not awaited).
    void gameResourceLogic();

    bool appStarted() const { return m_appStarted; }
    int appStartCount() const { return m_appStartCount; }
    QQuickWindow *appWindow() const { return m_appWindow; }
    // The window in front: the application's once it runs, else the launch window.
    QQuickWindow *keyWindow() const;

    static QString adFreeNotice();
    static QString landscapeNotice();

signals:
    void applicationStarted();
    void toastShown(const QString &text);
    void adConfigFinished(bool applied);

private:
    void startApplication();
    void onSplashLoaded();
    void onSplashFailed(const QString &error);
    void onSplashClosed();
    void onFullscreenLoaded();
    qint64 nowSeconds() const;

    HostServices m_services;
    bool m_startQueued = false;
    bool m_appStarted = false;
    int m_appStartCount = 0;
    QPointer<QQuickWindow> m_appWindow;
};

} // namespace yj
