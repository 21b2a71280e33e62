#pragma once

#include "platform/Controller.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The login page's state (route scope): the inviter shown and sent, the
// newcomer dialog, and "登录 / 注册" with the first-login lottery.
class LoginController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QString inviterName READ inviterName NOTIFY inviterNameChanged)

public:
    static inline const QString NoInviterName = QStringLiteral("没有上级用户");
    static constexpr int NewcomerDelayMs = 500;
    static constexpr int ShareDelayMs = 1000;

    explicit LoginController(QObject *parent = nullptr);

    // Loads the inviter and shows the newcomer dialog when due; waits for neither.
    QCoro::Task<void> start() override;

    QString inviterName() const { return m_inviterName; }

    QCoro::Task<void> loadInviterName();
    QCoro::Task<void> showNewcomerDialogIfPending();

    Q_INVOKABLE void logIn(const QString &userName, const QString &password) { logInTask(userName, password); }
    QCoro::Task<void> logInTask(QString userName, QString password);

signals:
    void inviterNameChanged();

private:
    bool mounted() const { return !isClosed(); }

    QString m_inviterName = NoInviterName;
};

inline constexpr auto NewcomerRewardDialogUrl = "qrc:/Yunjian/Account/NewcomerRewardDialog.qml";
inline constexpr auto LotteryResultDialogUrl = "qrc:/Yunjian/Account/LotteryResultDialog.qml";

} // namespace yj
