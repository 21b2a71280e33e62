#include "playback/state/PlayerGlobals.h"

#include <QJSEngine>

namespace yj {

PlayerGlobals &PlayerGlobals::instance()
{
    static PlayerGlobals *g = new PlayerGlobals;
    return *g;
}

PlayerGlobals *PlayerGlobals::create(QQmlEngine *, QJSEngine *)
{
    auto *g = &instance();
    QJSEngine::setObjectOwnership(g, QJSEngine::CppOwnership);
    return g;
}

#define YJ_SETTER(name, member, signal)  \
    void PlayerGlobals::name(decltype(member) v) \
    {                                          \
        if (member == v)                       \
            return;                            \
        member = v;                            \
        emit signal();                         \
    }

void PlayerGlobals::setCurrentVideoName(const QString &v)
{
    if (m_videoName == v) return;
    m_videoName = v;
    emit namesChanged();
}
void PlayerGlobals::setSourceName(const QString &v)
{
    if (m_sourceName == v) return;
    m_sourceName = v;
    emit namesChanged();
}
void PlayerGlobals::setEpisodeName(const QString &v)
{
    if (m_episodeName == v) return;
    m_episodeName = v;
    emit namesChanged();
}
YJ_SETTER(setPositionMs, m_positionMs, positionChanged)
YJ_SETTER(setNoDataFlag, m_noData, flagsChanged)
YJ_SETTER(setScreenLocked, m_screenLocked, flagsChanged)
YJ_SETTER(setPlayingFlag, m_playing, flagsChanged)

#undef YJ_SETTER

void PlayerGlobals::resetPlayState(QObject *freshController)
{
    m_noData = false;
    m_playing = false;
    playingDownloaded = false;
    landscapeRightActive = false;
    lineIndex = 0;
    episodeIndex = 0;
    m_positionMs = 0;
    lines.clear();
    currentEpisodes.clear();
    webSearchUrl = webDetailList = webDetailXl = webDetailJs = webDetailJsUrl = QStringLiteral("1");
    videoController = freshController;
    emit flagsChanged();
    emit positionChanged();
}

} // namespace yj
