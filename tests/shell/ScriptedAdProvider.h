#pragma once

// An advertising SDK that does what the test says: it records every call of
// the host and answers loads only when the test fires a callback.

#include "ads/AdProvider.h"

#include <QCoroTimer>
#include <QList>
#include <QPointer>
#include <QWindow>
#include <chrono>
#include <optional>

namespace yj::test {

class ScriptedAdProvider : public AdProvider {
public:
    bool startSucceeds = true;

    std::optional<AdSdkConfig> configured;
    int startCalls = 0;
    QList<AdSlot> splashLoads;
    QList<QPointer<QWindow>> splashShownOver;
    int splashDestroyed = 0;
    QList<QPair<AdSlot, QVariantMap>> fullscreenLoads;
    QList<QPointer<QWindow>> fullscreenShownOver;

    void configure(const AdSdkConfig &config) override { configured = config; }
    QCoro::Task<AdStartResult> start() override
    {
        ++startCalls;
        // The answer may come after the test that made this SDK has ended.
        QPointer<ScriptedAdProvider> self(this);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (!self)
            co_return AdStartResult{false, QStringLiteral("未授权的应用")};
        co_return AdStartResult{startSucceeds, startSucceeds ? QString() : QStringLiteral("未授权的应用")};
    }
    void loadSplash(const AdSlot &slot) override { splashLoads.append(slot); }
    void showSplash(QWindow *over) override { splashShownOver.append(over); }
    void destroySplash() override { ++splashDestroyed; }
    void loadFullscreen(const AdSlot &slot, const QVariantMap &parameters) override
    {
        fullscreenLoads.append({slot, parameters});
    }
    void showFullscreen(QWindow *over) override { fullscreenShownOver.append(over); }

    // Forgets what was recorded (a new launch with the same SDK).
    void reset()
    {
        startSucceeds = true;
        configured.reset();
        startCalls = 0;
        splashLoads.clear();
        splashShownOver.clear();
        splashDestroyed = 0;
        fullscreenLoads.clear();
        fullscreenShownOver.clear();
    }

    void fireSplashLoaded() { emit splashLoaded(); }
    void fireSplashFailed() { emit splashFailed(QStringLiteral("无广告")); }
    void fireSplashClosed() { emit splashClosed(); }
    void fireFullscreenLoaded() { emit fullscreenLoaded(); }
};

} // namespace yj::test
