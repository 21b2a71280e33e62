/*
 * Backs the watch page's header with a favourite flag, a source label read from PlayerGlobals and
 * actions that open a dialog, sheet or page. The flag lives in memory and is lowered at start,
 * then set by a store lookup on the video's name. Toggling flips it without waiting for the store.
 */
#include "playback/detail/VideoInfoController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/BottomSheetService.h"
#include "platform/overlays/DialogService.h"
#include "playback/cast/LanPlayerServer.h"
#include "playback/PlaySessionController.h"
#include "playback/state/PlayerAccountActions.h"
#include "playback/state/PlayerGlobals.h"

#include <QPointer>

namespace yj {

namespace {
// Runs declare during static initialisation; the constant exists only to hold that call.
const bool declaredVideoInfoController = ControllerRegistry::declare<VideoInfoController>();
} // namespace

VideoInfoController::VideoInfoController(QObject *parent) : Controller(parent)
{
    // The label is not stored here, so the signal is passed on to make bindings read it again.
    connect(&PlayerGlobals::instance(), &PlayerGlobals::sourceNameChanged, this,
            &VideoInfoController::sourceLabelChanged);
}

QCoro::Task<void> VideoInfoController::start()
{
    // In this order and none awaited: the flag down, the `star` check, the
    // LAN web player (its address is not shown).
    setFavouriteFlag(false);
    // The task is not awaited, so the flag may stay down for a while after start has returned.
    loadFavouriteFlag();
    LanPlayerServer::start();
    pickLanAddress();
    co_return;
}

QString VideoInfoController::sourceLabel() const
{
    return QStringLiteral("📡 ") + QString(PlayerGlobals::instance().sourceName()).remove(QLatin1Char('\n'));
}

void VideoInfoController::openHelp()
{
    DialogService::instance().open(QUrl(QString::fromLatin1(HelpDialogPage)), {{QStringLiteral("version"), 2}});
}

void VideoInfoController::openDownloadSheet()
{
    BottomSheetService::instance().open(QUrl(QString::fromLatin1(DownloadSheetPage)), {{QStringLiteral("dismissible"), true}});
}

void VideoInfoController::shareFromDetail()
{
    // The account's share action, handed in at start-up.
    if (PlayerAccountActions::instance().shareFromDetail())
        return;
    Navigator::instance().pushPage(QUrl(QString::fromLatin1(UnderDevelopmentPage)),
                                   {{QStringLiteral("featureName"), QStringLiteral("分享")}});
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
    // The controller may be destroyed while the lookup is suspended; the guarded pointer then
    // turns null and the result is dropped.
    QPointer<VideoInfoController> self(this);
    const auto rows = co_await m_store.findFavouritesByName(currentVideoName());
    // A lookup without a result counts like an empty one: not a favourite.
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
    // Read before suspending, so a later change of video cannot alter which rows are deleted.
    const QString name = currentVideoName();
    // The temporary store lives in the coroutine until the deletion ends, so nothing after the
    // suspension depends on this controller.
    co_await FavouritesStore().deleteFavouritesByName(name);
}

} // namespace yj
