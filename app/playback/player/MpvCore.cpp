#include "playback/player/MpvCore.h"

#include <QThread>
#include <clocale>
#include <cstring>
#include <mpv/client.h>

namespace yj {

std::shared_ptr<MpvCore> MpvCore::create()
{
    // QGuiApplication resets the numeric locale; mpv_create refuses anything but "C".
    const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (!numeric || std::strcmp(numeric, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
    mpv_handle *handle = mpv_create();
    if (!handle)
        return {};
    std::shared_ptr<MpvCore> core(new MpvCore(handle));
    mpv_set_wakeup_callback(handle, &MpvCore::onWakeup, core.get());
    return core;
}

MpvCore::MpvCore(mpv_handle *handle) : m_handle(handle), m_relay(new MpvRelay) {}

MpvCore::~MpvCore()
{
    clearWakeupCallback();
    mpv_terminate_destroy(m_handle);
    // Queued signals already posted to receivers are theirs; the relay itself
    // belongs to the thread that made it.
    if (m_relay->thread() == QThread::currentThread())
        delete m_relay;
    else
        m_relay->deleteLater();
}

void MpvCore::clearWakeupCallback()
{
    if (m_wakeupActive.exchange(false))
        mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
}

void MpvCore::onWakeup(void *core)
{
    auto *self = static_cast<MpvCore *>(core);
    emit self->m_relay->wakeup();
}

void MpvCore::onRenderUpdate(void *core)
{
    auto *self = static_cast<MpvCore *>(core);
    emit self->m_relay->frameReady();
}

} // namespace yj
