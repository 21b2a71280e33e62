#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace yj {

// What the player offers of the account: the video header's "分享" and the
// advertisement gate's "新用户跳过" are the account's own actions, handed in
// at start-up from above (the player does not know the account); the gate's
// "立即观看" is the player's own reward callback.
//
// In QML: the singleton `PlayerAccountActions`.
class PlayerAccountActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Action = std::function<void()>;

    static PlayerAccountActions &instance();
    static PlayerAccountActions *create(QQmlEngine *, QJSEngine *);

    static void setShareFromDetail(Action action);
    static void setNewUserSkip(Action action);
    // Whether the account handed in its share action.
    static bool hasShareFromDetail();

    // The header's "分享" (false when no share action was handed in).
    Q_INVOKABLE bool shareFromDetail();
    // The gate's "新用户跳过".
    Q_INVOKABLE void skipAsNewUser();
    // The gate's "立即观看" once the reward advertisement has played: pauses
    // the player, logs "++++++++激励广告播放触发", lowers the gate and stores
    // "time" = the start of the next local day in milliseconds.
    Q_INVOKABLE void rewardAdWatched();

private:
    PlayerAccountActions() = default;
};

// The start of the local day after the given instant, in milliseconds since 1970.
qint64 nextLocalMidnightMs(qint64 nowMs);

} // namespace yj
