/*
 * Keeps the current holder in a guarded pointer and signals a take when the holder changes, so a
 * repeated take by the same player is silent.
 */
#include "platform/media/PlaybackFocus.h"

namespace yj {

PlaybackFocus &PlaybackFocus::instance()
{
    static PlaybackFocus *focus = new PlaybackFocus;
    return *focus;
}

void PlaybackFocus::take(QObject *holder)
{
    if (!holder)
        return;
    const bool changed = m_holder != holder;
    m_holder = holder;
    if (changed)
        emit focusTaken(holder);
}

void PlaybackFocus::release(QObject *holder)
{
    if (holder && m_holder == holder)
        m_holder = nullptr;
}

} // namespace yj
