#pragma once

#include "ads/AdProvider.h"

namespace yj {

// The advertising SDK of this build: it starts, but has no advertisement to
// fill any slot, so every load fails (asynchronously) and the application
// starts right after the splash request.
class NoFillAdProvider : public AdProvider {
    Q_OBJECT
public:
    using AdProvider::AdProvider;

    void configure(const AdSdkConfig &config) override { m_config = config; }
    QCoro::Task<AdStartResult> start() override;
    void loadSplash(const AdSlot &slot) override;
    void showSplash(QWindow *) override {}
    void destroySplash() override {}
    void loadFullscreen(const AdSlot &slot, const QVariantMap &mediationParameters) override;
    void showFullscreen(QWindow *) override {}

    const AdSdkConfig &config() const { return m_config; }

private:
    AdSdkConfig m_config;
};

} // namespace yj
