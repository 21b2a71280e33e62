#include "playback/controllers/CastController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "playback/state/PlayerGlobals.h"

#include <QtDebug>

namespace yj {

namespace {
const bool declared = ControllerRegistry::declare<CastController>();
} // namespace

CastController::CastController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> CastController::start()
{
    PlayerGlobals::instance().pauseVideoController();
    co_return;
}

void CastController::startCasting(const QString &address)
{
    qInfo().noquote() << QStringLiteral("===== 投屏URL: ") + address + QStringLiteral(" =====");
    m_addresses.append(address);
}

} // namespace yj
