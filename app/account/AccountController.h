#pragma once

#include "platform/Controller.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace yj {

// The account state that the account screens show, one instance per run
// (process scope; the pages find or create it). Logged in means exactly that
// storedUserName() yields a name. Its start refreshes the state without
// waiting.
//
// The five endpoint addresses are taken from the service base when the
// controller is made; login, server time and inviter detection join the base
// at the call.
class AccountController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY isLoggedInChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)
    Q_PROPERTY(QString vipExpiryText READ vipExpiryText NOTIFY vipExpiryTextChanged)
    Q_PROPERTY(QString inviteeCount READ inviteeCount NOTIFY inviteeCountChanged)
    Q_PROPERTY(QString inviterText READ inviterText NOTIFY inviterTextChanged)
    Q_PROPERTY(QString points READ points NOTIFY pointsChanged)
    // Logged in with an expiry day that has not ended (the gold card).
    Q_PROPERTY(bool vipActive READ vipActive NOTIFY vipActiveChanged)

public:
    explicit AccountController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;

    QString userInfoUrl() const { return m_userInfoUrl; }
    QString reducePointsUrl() const { return m_reducePointsUrl; }
    QString downlineUrl() const { return m_downlineUrl; }
    QString inviteUrlEndpoint() const { return m_inviteUrlEndpoint; }
    QString posterUrlEndpoint() const { return m_posterUrlEndpoint; }

    bool isLoggedIn() const { return m_isLoggedIn; }
    QString userName() const { return m_userName; }
    QString vipExpiryText() const { return m_vipExpiryText; }
    QString inviteeCount() const { return m_inviteeCount; }
    QString inviterText() const { return m_inviterText; }
    QString points() const { return m_points; }
    bool vipActive() const;

    // The whole state from the store and the service.
    QCoro::Task<void> refreshLoginState();
    // Points, invitees, inviter and expiry text of a logged-in user.
    QCoro::Task<void> refreshUserInfo();

    // The first-login lottery: the days granted, or -1 when nothing was
    // granted (already received, a grant still running, a failure).
    QCoro::Task<int> grantFirstLoginReward();

    // "立即兑换": spends points for ad-free days.
    Q_INVOKABLE void exchange(int days, int points) { exchangePointsForVip(days, points); }
    QCoro::Task<void> exchangePointsForVip(int days, int points);
    // "赚取积分": the poster page with the invitation link and poster image.
    Q_INVOKABLE void openPoster() { openSharePoster(); }
    QCoro::Task<void> openSharePoster();
    // "邀请记录": the invitees page for the current user.
    Q_INVOKABLE void openInvitees();

    // "退出登录": asks, then logs out.
    Q_INVOKABLE void confirmLogout();
    QCoro::Task<void> confirmLogoutTask();
    QCoro::Task<void> logOut();

    // Re-reads the expiry against the wall clock (the day may have ended).
    Q_INVOKABLE void recheckVip();

    void setLoggedOutValues();

signals:
    void isLoggedInChanged();
    void userNameChanged();
    void vipExpiryTextChanged();
    void inviteeCountChanged();
    void inviterTextChanged();
    void pointsChanged();
    void vipActiveChanged();

private:
    void setIsLoggedIn(bool v);
    void setUserName(const QString &v);
    void setVipExpiryText(const QString &v);
    void setInviteeCount(const QString &v);
    void setInviterText(const QString &v);
    void setPoints(const QString &v);
    void updateVipActive();
    // Points, invitee count and inviter of a user-info reply with code 200.
    bool applyUserInfo(const nlohmann::ordered_json &reply);

    QString m_userInfoUrl;
    QString m_reducePointsUrl;
    QString m_downlineUrl;
    QString m_inviteUrlEndpoint;
    QString m_posterUrlEndpoint;

    bool m_isLoggedIn = false;
    QString m_userName;
    QString m_vipExpiryText;
    QString m_inviteeCount = QStringLiteral("0");
    QString m_inviterText;
    QString m_points = QStringLiteral("0");
    bool m_vipActive = false;
    bool m_granting = false;
};

// "分享免广告": "/login" while nobody is logged in, else "/share".
QCoro::Task<void> requireLoginThenShare();

// The first-login marker "first_login_reward_received" is not exactly "true".
QCoro::Task<bool> isFirstLoginRewardPending();
QCoro::Task<bool> markFirstLoginRewardReceived();

// The new-user ad-free day of the player's advertisement gate.
QCoro::Task<void> grantNewUserAdFreeDay();

// The video header's "分享": the poster of the video being watched with the
// user's invitation link, or the login page.
QCoro::Task<void> shareFromDetail();

inline constexpr auto SharePosterPageUrl = "qrc:/Yunjian/Account/SharePosterPage.qml";
inline constexpr auto InviteesPageUrl = "qrc:/Yunjian/Account/InviteesPage.qml";
inline constexpr auto ExchangeSuccessDialogUrl = "qrc:/Yunjian/Account/ExchangeSuccessDialog.qml";

} // namespace yj
