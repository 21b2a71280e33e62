#include "playback/controllers/DanmakuController.h"

#include "platform/PropertyUpdate.h"
#include "platform/controllers/ControllerRegistry.h"
#include "playback/state/PlayerGlobals.h"

namespace yj {

namespace {
const bool declared = ControllerRegistry::declare<DanmakuController>();
} // namespace

DanmakuController::DanmakuController(QObject *parent) : Controller(parent) {}

void DanmakuController::setDanmakuShown(bool on)
{
    updateProperty(this, m_shown, on, &DanmakuController::danmakuShownChanged);
}

void DanmakuController::setComposedText(const QString &text)
{
    updateProperty(this, m_composedText, text, &DanmakuController::composedTextChanged);
}

void DanmakuController::composerFocusChanged(bool hasFocus)
{
    if (hasFocus || m_composedText.isEmpty())
        return;
    const QString text = m_composedText;
    emit composerCleared();
    sendDanmaku(text, PlayerGlobals::instance().positionMs(), danmakuColour);
    setComposedText(QString());
}

void DanmakuController::loadDanmaku(const QString &id) { m_loadedIds.append(id); }

void DanmakuController::feedServerDanmaku(qint64 positionMs) { Q_UNUSED(positionMs) }

void DanmakuController::sendDanmaku(const QString &text, qint64 positionMs, const QVariant &colour)
{
    m_sent.append({text, positionMs, colour});
}

} // namespace yj
