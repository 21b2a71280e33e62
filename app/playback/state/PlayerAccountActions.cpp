/*
 * Connects the player's buttons to actions registered from outside, and handles the end of a
 * reward advertisement itself. The two actions live in function-local statics, so registering
 * works without creating the singleton. An action that was not registered is an empty function,
 * which is tested before each call.
 */
#include "playback/state/PlayerAccountActions.h"

#include "frame/store/JsonFileStore.h"
#include "platform/time/WallClock.h"
#include "playback/state/PlayerGlobals.h"

#include <QDateTime>
#include <QQmlEngine>
#include <QtDebug>

namespace yj {

namespace {
PlayerAccountActions::Action &shareAction()
{
    // Built on first use, so registration does not depend on the order in which static objects are
    // initialised.
    static PlayerAccountActions::Action action;
    return action;
}
PlayerAccountActions::Action &skipAction()
{
    static PlayerAccountActions::Action action;
    return action;
}
} // namespace

PlayerAccountActions &PlayerAccountActions::instance()
{
    static auto *actions = new PlayerAccountActions;
    return *actions;
}

PlayerAccountActions *PlayerAccountActions::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void PlayerAccountActions::setShareFromDetail(Action action) { shareAction() = std::move(action); }
void PlayerAccountActions::setNewUserSkip(Action action) { skipAction() = std::move(action); }
bool PlayerAccountActions::hasShareFromDetail() { return bool(shareAction()); }

bool PlayerAccountActions::shareFromDetail()
{
    if (!shareAction())
        return false;
    shareAction()();
    return true;
}

void PlayerAccountActions::skipAsNewUser()
{
    if (skipAction())
        skipAction()();
}

qint64 nextLocalMidnightMs(qint64 nowMs)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime).date();
    // Adds a calendar day, not 24 hours, so days with a clock change also end at midnight. 23:30
    // gives the midnight 30 minutes later; exactly 00:00 gives that of the following day.
    return QDateTime(today.addDays(1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

void PlayerAccountActions::rewardAdWatched()
{
    auto &g = PlayerGlobals::instance();
    g.pauseVideoController();
    qInfo("++++++++激励广告播放触发");
    g.setAdGateUp(false);
    // Not awaited: the store finishes its file work before it first suspends.
    JsonFileStore::write(QStringLiteral("time"), QString::number(nextLocalMidnightMs(WallClock::nowMs())));
}

} // namespace yj
