/*
 * Decides at startup whether the user stays on the welcome page or goes on to the main tabs.
 * start() launches the connectivity probe; a good status launches the switch check, whose answer
 * holds the user or replaces the routes with "/". The steps run as coroutines nobody awaits, so
 * after a wait they check that the controller still exists and is not closed before touching it.
 */
#include "frame/welcome/WelcomeController.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/config/ConfigRequest.h"
#include "frame/config/PublicSubscription.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/SourcesFlag.h"
#include "frame/net/HttpHelpers.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

namespace yj {

namespace {
const bool declaredWelcomeController = ControllerRegistry::declare<WelcomeController>();

// A function-local static is built on first use, so callers do not depend on the order in which
// statics are initialised.
std::function<void()> &quitHandler()
{
    static std::function<void()> h = [] { QCoreApplication::exit(0); };
    return h;
}

void leaveForMainTabs()
{
    Navigator::instance().replaceAll(QStringLiteral("/"));
}
} // namespace

WelcomeController::WelcomeController(QObject *parent) : Controller(parent) {}

void WelcomeController::setQuitHandler(std::function<void()> handler)
{
    // An empty handler restores the default exit, so the stored function stays callable.
    quitHandler() = handler ? std::move(handler) : [] { QCoreApplication::exit(0); };
}

QCoro::Task<void> WelcomeController::start()
{
    m_mayLeave = true;
    qInfo().noquote() << "======拦截页controller";
    // A QCoro task runs at once up to its first suspension, so checking is already true when
    // publish() follows.
    startWelcomeCheck(); // not awaited
    publish();
    co_return;
}

QCoro::Task<void> WelcomeController::startWelcomeCheck()
{
    QPointer<WelcomeController> self(this);
    setChecking(true);
    const int status = co_await probeConnectivity();
    if (!self || self->m_closed)
        co_return;
    setChecking(false);
    // 200 to 299 counts as connected: 204 passes, 304 does not. On failure the switch check is not
    // started and the user stays here.
    if (status < 200 || status > 299) {
        setNoNetwork(true);
    } else {
        setNoNetwork(false);
        startSwitchCheck(); // not awaited
    }
    publish();
}

QCoro::Task<void> WelcomeController::startSwitchCheck()
{
    QPointer<WelcomeController> self(this);
    qInfo().noquote() << "======触发了写入订阅";
    ensurePublicSubscription(publicSubscriptionUrl()); // not awaited
    SourcesFlag::instance().set(true);

    const auto reply = co_await fetchConfigReply(ConfigGlobals::instance().serviceUrl(QStringLiteral("api.php?id=kouling")),
                                                 StartSwitchSeconds);
    if (!self || self->m_closed)
        co_return;
    if (!reply) {
        // Without a reply the user is let through. The signal goes out before the navigation,
        // while the page's route still stands.
        emit switchDecided(false);
        leaveForMainTabs();
        co_return;
    }
    const auto text = replyText(reply);
    // A reply without text becomes the discarded value that a failed parse also gives, so both
    // reach the same check below.
    const ordered_json list = text ? decodeJsonText(*text) : ordered_json(ordered_json::value_t::discarded);
    const auto decision = readStartSwitch(list, FrameSettings::instance().appTitleText());
    if (!decision.ok()) {
        // A broken answer holds the user here; the button still leads on.
        qWarning().noquote() << "启动开关应答无效：" + (text ? decision.error : QStringLiteral("应答不是文本"));
        emit switchDecided(true);
        co_return;
    }
    // A true switch value holds the user; false leaves m_mayLeave as start() set it.
    if (*decision.value)
        m_mayLeave = false;
    emit switchDecided(!m_mayLeave);
    if (m_mayLeave)
        leaveForMainTabs();
}

void WelcomeController::openSourceHub()
{
    Navigator::instance().openOverlay(RouteKind::Dialog, QUrl(QString::fromLatin1(SourceHubPage)),
                                      {{QStringLiteral("firstRun"), true}});
}

void WelcomeController::quitApplication() { quitHandler()(); }

void WelcomeController::setNoNetwork(bool v)
{
    if (v == m_noNetwork)
        return;
    m_noNetwork = v;
    emit noNetworkChanged();
}

void WelcomeController::setChecking(bool v)
{
    if (v == m_checking)
        return;
    m_checking = v;
    emit checkingChanged();
}

} // namespace yj
