#include "playback/detail/VideoInfoController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "playback/cast/LanPlayerServer.h"
#include "playback/PlaySessionController.h"
#include "playback/state/PlayerGlobals.h"

#include <QPointer>

namespace yj {

namespace {
const bool declared = ControllerRegistry::declare<VideoInfoController>();
} // namespace

QCoro::Task<void> VideoInfoController::start()
{
    // The favourite check and the LAN web player start side by side: the
    // server and the address are not waited for, and the address is not shown.
    auto favourite = loadFavouriteFlag();
    LanPlayerServer::start();
    pickLanAddress();
    co_await std::move(favourite);
}

QString VideoInfoController::currentVideoName() const
{
    return PlayerGlobals::instance().videoName();
}

void VideoInfoController::setFavouriteFlag(bool on)
{
    if (m_favouriteFlag == on)
        return;
    m_favouriteFlag = on;
    emit favouriteFlagChanged();
}

QCoro::Task<void> VideoInfoController::loadFavouriteFlag()
{
    QPointer<VideoInfoController> self(this);
    const auto rows = co_await m_store.findFavouritesByName(currentVideoName());
    if (self)
        self->setFavouriteFlag(rows && !rows->isEmpty());
}

void VideoInfoController::toggleFavourite()
{
    if (m_favouriteFlag) {
        removeFavourite();
        setFavouriteFlag(false);
        return;
    }
    if (auto *session = ControllerRegistry::instance().find<PlaySessionController>())
        session->saveFavourite();
    setFavouriteFlag(true);
}

QCoro::Task<void> VideoInfoController::removeFavourite()
{
    const QString name = currentVideoName();
    co_await FavouritesStore().deleteFavouritesByName(name);
}

} // namespace yj
