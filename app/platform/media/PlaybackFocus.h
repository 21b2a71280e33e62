#pragma once

#include <QObject>
#include <QPointer>

namespace yj {

// Which of the application's video players the user is watching. Only one
// plays at a time: a player that starts takes the focus, and every other
// player pauses when it sees the focus go elsewhere. A player under another
// page (the watch page under the offline player) does not start again on its
// own while someone else holds the focus (a next episode, a failover, a
// finished initialisation stay paused).
//
// Holders are plain objects (the player's controller): the focus is released
// when its holder goes, so a closed page never keeps the others paused.
class PlaybackFocus : public QObject {
    Q_OBJECT
public:
    static PlaybackFocus &instance();

    // `holder` starts playing: the others pause (focusTaken).
    void take(QObject *holder);
    // `holder` is done (its page closed); nobody holds the focus afterwards
    // unless someone else had taken it since.
    void release(QObject *holder);

    QObject *holder() const { return m_holder; }
    // Someone other than `holder` is playing now.
    bool heldByOther(const QObject *holder) const { return m_holder && m_holder != holder; }

signals:
    // `holder` took the focus: every other player pauses.
    void focusTaken(QObject *holder);

private:
    QPointer<QObject> m_holder;
};

} // namespace yj
