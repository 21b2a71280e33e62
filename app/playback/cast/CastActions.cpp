/*
 * Gives QML three casting actions and one value. The device sheet goes to CastController, the
 * other two actions open a page through DialogService, and the site text is read from the
 * settings.
 */
#include "playback/cast/CastActions.h"

#include "platform/overlays/DialogService.h"
#include "playback/cast/CastSettings.h"
#include "playback/controllers/CastController.h"

#include <QJSEngine>

namespace yj {

CastActions &CastActions::instance()
{
    static CastActions *s = new CastActions;
    return *s;
}

CastActions *CastActions::create(QQmlEngine *, QJSEngine *)
{
    auto *s = &instance();
    // C++ ownership keeps the QML engine from deleting an object that instance() will hand out
    // again.
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

void CastActions::openCastDeviceSheet() { CastController::openCastDeviceSheet(); }

void CastActions::openCastToPcDialog()
{
    DialogService::instance().open(QUrl(QString::fromLatin1(PcDialogPage))); // completes when it closes
}

void CastActions::openCastHelp()
{
    DialogService::instance().open(QUrl(QString::fromLatin1(CastController::HelpPage)));
}

QString CastActions::pcPlayerSite() const { return yj::pcPlayerSite(); }

} // namespace yj
