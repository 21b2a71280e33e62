#include "frame/splash/SplashController.h"

#include "frame/core/FrameSettings.h"
#include "frame/splash/StartupChain.h"
#include "platform/controllers/ControllerRegistry.h"

namespace yj {

namespace {
const bool declaredSplashController = ControllerRegistry::declare<SplashController>();
}

SplashController::SplashController(QObject *parent) : Controller(parent)
{
    auto &chain = StartupChain::instance();
    connect(&chain, &StartupChain::progressChanged, this, &SplashController::progressChanged);
    connect(&chain, &StartupChain::statusTextChanged, this, &SplashController::statusTextChanged);
    connect(&chain, &StartupChain::canSkipChanged, this, &SplashController::pillChanged);
    connect(&chain, &StartupChain::timedOutChanged, this, &SplashController::pillChanged);
    connect(&chain, &StartupChain::dialogShowingChanged, this, &SplashController::pillChanged);
}

QCoro::Task<void> SplashController::start()
{
    StartupChain::instance().begin();
    co_return;
}

void SplashController::close() { StartupChain::instance().cancelStartTimer(); }

void SplashController::skipSplash() { StartupChain::instance().skip(); }

double SplashController::progress() const { return StartupChain::instance().progress(); }
int SplashController::percent() const { return StartupChain::instance().percent(); }
QString SplashController::statusText() const { return StartupChain::instance().statusText(); }
bool SplashController::canSkip() const { return StartupChain::instance().canSkip(); }
bool SplashController::timedOut() const { return StartupChain::instance().timedOut(); }
bool SplashController::dialogShowing() const { return StartupChain::instance().dialogShowing(); }
bool SplashController::pillVisible() const { return StartupChain::instance().pillVisible(); }
QString SplashController::versionText() const
{
    return QStringLiteral("版本 ") + FrameSettings::instance().appVersion();
}

} // namespace yj
