/*
 * Copies the player's intro and outro skip times into two editable millisecond values. Saving
 * rounds them, hands them to the player if one is registered, and stores them under a key built
 * from the current video name. Until then edits stay in this object.
 */
#include "playback/panels/IntroOutroSkipState.h"

#include "frame/screen/PlayTimeFormat.h"
#include "frame/store/JsonFileStore.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/ToastService.h"
#include "playback/controllers/PlayerController.h"
#include "playback/state/PlayerGlobals.h"
#include "playback/state/SkipSetting.h"

#include <cmath>

namespace yj {

IntroOutroSkipState::IntroOutroSkipState(QObject *parent) : QObject(parent)
{
    if (auto *player = ControllerRegistry::instance().find<PlayerController>()) {
        m_intro = double(player->introMs());
        m_outro = double(player->outroMs());
    }
}

void IntroOutroSkipState::setIntro(double v)
{
    // Dropping an unchanged value keeps a two-way binding from echoing changed() back and forth.
    // NaN needs its own test because it never equals itself.
    if (!std::isfinite(v) || v == m_intro)
        return;
    m_intro = v;
    emit changed();
}

void IntroOutroSkipState::setOutro(double v)
{
    if (!std::isfinite(v) || v == m_outro)
        return;
    m_outro = v;
    emit changed();
}

QString IntroOutroSkipState::label(double ms)
{
    // Tests the unrounded value: 0.4 rounds to 0 but still goes through formatPlayTime.
    if (ms == 0)
        return QStringLiteral("未设置");
    return formatPlayTime(qint64(std::llround(ms)));
}

void IntroOutroSkipState::save()
{
    const qint64 intro = std::llround(m_intro);
    const qint64 outro = std::llround(m_outro);
    if (auto *player = ControllerRegistry::instance().find<PlayerController>()) {
        player->setIntroMs(intro);
        player->setOutroMs(outro);
    }
    const QString key = skipSettingKey(PlayerGlobals::instance().videoName());
    writeStoreValue(key, skipSettingText(intro, outro)); // not awaited; a failure is not reported
    Navigator::instance().closeTopOverlay();
    showTextToast(QStringLiteral("设置成功"));
}

} // namespace yj
