#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QWindow;

namespace yj {

// What the host passes to the advertising SDK once per launch.
struct AdSdkConfig {
    QString appId;
    bool mediationEnabled = true;
    int forbidAdvertisingId = 0;  // 0: the advertising identifier may be used
    int limitPersonalisedAds = 0; // 0: personalised advertisements are not limited
    int themeStatus = 0;
};

// One advertisement slot.
struct AdSlot {
    QString slotId;
    bool mutedIfPossible = true;
};

struct AdStartResult {
    bool ok = false;
    QString error;
};

// The advertising SDK as the host uses it: configured once, started
// asynchronously, then loading splash and full-screen video advertisements for
// slot identifiers. Loads answer later through the signals, never inside the
// call that started them. A new load of a kind replaces the previous
// advertisement of that kind.
class AdProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AdProvider() override = default;

    virtual void configure(const AdSdkConfig &config) = 0;
    virtual QCoro::Task<AdStartResult> start() = 0;

    // Answers splashLoaded or splashFailed.
    virtual void loadSplash(const AdSlot &slot) = 0;
    // Shows the loaded splash over the window; splashClosed follows when the
    // user leaves it.
    virtual void showSplash(QWindow *over) = 0;
    // Releases the splash and its mediation object.
    virtual void destroySplash() = 0;

    // Answers fullscreenLoaded or fullscreenFailed.
    virtual void loadFullscreen(const AdSlot &slot, const QVariantMap &mediationParameters) = 0;
    virtual void showFullscreen(QWindow *over) = 0;

signals:
    void splashLoaded();
    void splashFailed(const QString &error);
    void splashClosed();
    void fullscreenLoaded();
    void fullscreenFailed(const QString &error);
    void fullscreenClosed();
};

} // namespace yj
