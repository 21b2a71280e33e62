/*
 * Keeps the account state in step with two sources: the local store, which holds the user name and
 * the VIP expiry in seconds, and the service, which supplies points, invitee count and inviter.
 * Grants and exchanges write a new expiry to the store first and then call refreshUserInfo(),
 * which turns it into the displayed text. The work runs in coroutines, so a QPointer taken before
 * the first suspension tells whether the controller still exists before its members are used
 * again. The free functions at the end need no controller, because they read the store directly.
 */
#include "account/AccountController.h"

#include "account/service/AccountRequests.h"
#include "account/service/Lottery.h"
#include "account/service/VipExpiry.h"
#include "account/session/LoginRestore.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/store/JsonFileStore.h"
#include "platform/PropertyUpdate.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/WallClock.h"
#include "playback/state/PlayerAccountActions.h"
#include "playback/state/PlayerGlobals.h"

#include <QPointer>
#include <QUrl>
#include <QtDebug>

namespace yj {

namespace {
const bool declaredAccountController = ControllerRegistry::declare<AccountController>();

// The player's header share and the gate's "新用户跳过" are the account's.
const bool handedToThePlayer = [] {
    // The handlers capture nothing, so they can be set during static initialisation, before a
    // controller exists. Each starts its coroutine and drops the task.
    PlayerAccountActions::setShareFromDetail([] { shareFromDetail(); });
    PlayerAccountActions::setNewUserSkip([] { grantNewUserAdFreeDay(); });
    return true;
}();

const QString NoInviter = QStringLiteral("无上级用户");
const QString InviterPrefix = QStringLiteral("上级用户：");
const QStringList AccountUpdate{QStringLiteral("account")};

// One first-login grant at a time on this device.
bool g_granting = false;

QString logValue(const std::optional<QString> &value) { return value.value_or(QStringLiteral("null")); }

// The `url` text of a reply object with code 200, or nothing.
std::optional<QString> urlOfSuccess(const std::optional<ReplyData> &reply)
{
    if (!reply)
        return std::nullopt;
    const auto value = replyJson(*reply);
    // The code inside the JSON body decides here, not the HTTP status.
    if (!hasSuccessCode(value))
        return std::nullopt;
    const auto url = value.find("url");
    if (url == value.end() || !url->is_string())
        return std::nullopt;
    return QString::fromStdString(url->get<std::string>());
}

// The server time, or the device clock (whole seconds), logged as `label`.
QCoro::Task<qint64> serverOrDeviceSeconds(bool log)
{
    // The server time goes first so that a wrong device clock does not shift the expiry; the
    // device clock is used only when the server gives no time.
    const auto server = co_await fetchServerTime();
    if (server) {
        if (log)
            qInfo().noquote() << QStringLiteral("===== 服务器时间戳 %1 =====").arg(*server);
        co_return *server;
    }
    // Integer division drops the milliseconds: 1700000000999 becomes 1700000000.
    const qint64 seconds = WallClock::nowMs() / 1000;
    if (log)
        qInfo().noquote() << QStringLiteral("===== 本地时间戳 %1 =====").arg(seconds);
    co_return seconds;
}

// base = the later of `now` and the stored viptime; nullopt for a stored
// value that is not digits or lies past MaxAccountSeconds.
QCoro::Task<std::optional<qint64>> expiryBase(qint64 now)
{
    // An absent or empty viptime means that no time is left over, so the new days count from now.
    // Logging out leaves the empty form behind.
    const auto stored = co_await JsonFileStore::read(QStringLiteral("viptime"));
    if (!stored || stored->isEmpty())
        co_return now;
    const auto value = digitsValue(*stored);
    if (!value || *value > MaxAccountSeconds)
        co_return std::nullopt;
    // Taking the later time lets new days add to unexpired ones. With now 1700000000, a stored
    // 1700100000 is the base, while an expired 1600000000 gives way to now.
    co_return std::max(now, *value);
}
} // namespace

AccountController::AccountController(QObject *parent)
    : Controller(parent)
    , m_userInfoUrl(accountUrl(serviceBaseUrl(), QStringLiteral("/share/get_userinfo.php")))
    , m_reducePointsUrl(accountUrl(serviceBaseUrl(), QStringLiteral("/share/reduce_jifen.php")))
    , m_downlineUrl(accountUrl(serviceBaseUrl(), QStringLiteral("/share/get_downline.php")))
    , m_inviteUrlEndpoint(accountUrl(serviceBaseUrl(), QStringLiteral("/share/get_url.php")))
    , m_posterUrlEndpoint(accountUrl(serviceBaseUrl(), QStringLiteral("/share/get_imgurl.php")))
{
}

QCoro::Task<void> AccountController::start()
{
    refreshLoginState();
    co_return;
}

bool AccountController::vipActive() const { return m_vipActive; }

void AccountController::setIsLoggedIn(bool v)
{
    updateProperty(this, m_isLoggedIn, v, &AccountController::isLoggedInChanged);
    // vipActive depends on both the login flag and the expiry text, so the setter of either one
    // recomputes it.
    updateVipActive();
}
void AccountController::setUserName(const QString &v) { updateProperty(this, m_userName, v, &AccountController::userNameChanged); }
void AccountController::setVipExpiryText(const QString &v)
{
    updateProperty(this, m_vipExpiryText, v, &AccountController::vipExpiryTextChanged);
    updateVipActive();
}
void AccountController::setInviteeCount(const QString &v)
{
    updateProperty(this, m_inviteeCount, v, &AccountController::inviteeCountChanged);
}
void AccountController::setInviterText(const QString &v)
{
    updateProperty(this, m_inviterText, v, &AccountController::inviterTextChanged);
}
void AccountController::setPoints(const QString &v) { updateProperty(this, m_points, v, &AccountController::pointsChanged); }

void AccountController::updateVipActive()
{
    // Needs both conditions: an expiry text that is still valid counts for nothing while nobody is
    // logged in.
    updateProperty(this, m_vipActive, m_isLoggedIn && isVipValid(m_vipExpiryText), &AccountController::vipActiveChanged);
}

// Validity also depends on the clock, and no setter runs when the expiry day ends, so this has to
// be called to notice it.
void AccountController::recheckVip() { updateVipActive(); }

void AccountController::setLoggedOutValues()
{
    // The login flag goes first, which already turns vipActive off before the other values are
    // cleared.
    setIsLoggedIn(false);
    setUserName(QString());
    setVipExpiryText(QString());
    setPoints(QStringLiteral("0"));
    setInviteeCount(QStringLiteral("0"));
    setInviterText(NoInviter);
}

// Returns false only when usernameup is absent or not a string. Points and invitee count have been
// set by then and stay set, so a caller that gets false has a partly updated state.
bool AccountController::applyUserInfo(const nlohmann::ordered_json &reply)
{
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        return true; // nothing more changes
    setPoints(memberText(*data, "jifen"));
    setInviteeCount(memberText(*data, "rentou"));
    const auto inviter = data->find("usernameup");
    if (inviter == data->end() || !inviter->is_string())
        return false;
    const QString name = QString::fromStdString(inviter->get<std::string>());
    // An empty name is a valid answer meaning no inviter, unlike a missing member, which is
    // reported as false.
    setInviterText(name.isEmpty() ? NoInviter : InviterPrefix + name);
    return true;
}

// Works in stages, store first and service second, so that the login, name and expiry are shown
// even if the request fails. A failed request is logged and the update is still published with the
// values known so far.
QCoro::Task<void> AccountController::refreshLoginState()
{
    QPointer<AccountController> self(this);
    const auto stored = co_await JsonFileStore::read(QStringLiteral("username"));
    qInfo().noquote() << QStringLiteral("===== getloginzt 读取用户名: ") + logValue(stored) + QStringLiteral(" =====");
    if (!self)
        co_return;
    // Logging out stores an empty name instead of removing the key, so empty and absent both mean
    // logged out.
    if (!stored || stored->isEmpty()) {
        setLoggedOutValues();
        publish(AccountUpdate);
        co_return;
    }
    const QString name = *stored;
    qInfo().noquote() << QStringLiteral("已登录的用户名 ") + name;
    setIsLoggedIn(true);
    setUserName(name);

    const auto viptime = co_await JsonFileStore::read(QStringLiteral("viptime"));
    if (!self)
        co_return;
    // A logged-in user without a stored expiry gets the fixed non-VIP text, and the request for
    // the other values still follows.
    if (!viptime || viptime->isEmpty()) {
        setVipExpiryText(NotVipText);
    } else {
        const auto text = formatVipExpiry(*viptime);
        if (!text) {
            qInfo().noquote() << QStringLiteral("获取用户信息失败: viptime 不是数字: ") + *viptime;
            co_return; // ends here, without notifying
        }
        setVipExpiryText(*text);
        qInfo().noquote() << QStringLiteral("===== VIP到期时间: ") + *text + QStringLiteral(" =====");
    }

    AccountForm form;
    form.append({QStringLiteral("username"), name});
    const auto reply = co_await postAccountForm(m_userInfoUrl, form);
    // Checked again after each wait, because the controller may have been destroyed while the
    // request was running.
    if (!self)
        co_return;
    QString failure;
    if (!reply) {
        failure = QStringLiteral("请求失败");
    } else {
        const auto value = replyJson(*reply);
        if (!value.is_object()) {
            failure = QStringLiteral("返回的不是对象: ") + replyLogText(reply);
        } else {
            qInfo().noquote() << QStringLiteral("===== 用户信息返回: ") + replyLogText(reply) + QStringLiteral(" =====");
            // A reply with another code changes nothing and is not logged as a failure; its text
            // is in the log line above.
            if (hasSuccessCode(value) && !applyUserInfo(value))
                failure = QStringLiteral("usernameup 缺失");
        }
    }
    if (!failure.isEmpty())
        qInfo().noquote() << QStringLiteral("获取用户信息失败: ") + failure;
    publish(AccountUpdate);
}

// The lighter refresh for a user who is already logged in. Unlike refreshLoginState(), it stops at
// the first failure without publishing, and it leaves the login flag and name alone.
QCoro::Task<void> AccountController::refreshUserInfo()
{
    QPointer<AccountController> self(this);
    const auto name = co_await storedUserName();
    if (!name || !self)
        co_return;
    AccountForm form;
    form.append({QStringLiteral("username"), *name});
    const auto reply = co_await postAccountForm(m_userInfoUrl, form);
    if (!self)
        co_return;
    auto fail = [](const QString &why) {
        qInfo().noquote() << QStringLiteral("===== 刷新用户信息失败: ") + why + QStringLiteral(" =====");
    };
    if (!reply) {
        fail(QStringLiteral("请求失败"));
        co_return;
    }
    const auto value = replyJson(*reply);
    if (!value.is_object()) {
        fail(QStringLiteral("返回的不是对象: ") + replyLogText(reply));
        co_return;
    }
    qInfo().noquote() << QStringLiteral("===== 刷新用户信息: ") + replyLogText(reply) + QStringLiteral(" =====");
    // Without a success code or a data member there is nothing to apply, so this ends before the
    // expiry text is read again.
    if (!hasSuccessCode(value) || value.find("data") == value.end())
        co_return;
    if (!applyUserInfo(value)) {
        fail(QStringLiteral("usernameup 缺失"));
        co_return;
    }
    const auto viptime = co_await JsonFileStore::read(QStringLiteral("viptime"));
    if (!self)
        co_return;
    // With no stored expiry the displayed text stays as it was, while the new points and invitee
    // count are still published.
    if (viptime && !viptime->isEmpty()) {
        const auto text = formatVipExpiry(*viptime);
        if (!text) {
            fail(QStringLiteral("viptime 不是数字: ") + *viptime);
            co_return;
        }
        setVipExpiryText(*text);
    }
    publish(AccountUpdate);
}

QCoro::Task<bool> isFirstLoginRewardPending()
{
    const auto value = co_await JsonFileStore::read(QStringLiteral("first_login_reward_received"));
    qInfo().noquote() << QStringLiteral("===== 首次奖励已领取标记: ") + logValue(value) + QStringLiteral(" =====");
    // An empty optional never equals a text, so a device without the marker counts as pending, as
    // does any value other than "true".
    co_return value != QStringLiteral("true");
}

QCoro::Task<bool> markFirstLoginRewardReceived()
{
    const bool written = co_await JsonFileStore::write(QStringLiteral("first_login_reward_received"), QStringLiteral("true"));
    if (written)
        qInfo("===== 已标记首次奖励领取完成 =====");
    co_return written;
}

// Draws the days, extends viptime, then sets the marker, in that order: if the expiry cannot be
// written, the marker stays unset and a later call can try again.
QCoro::Task<int> AccountController::grantFirstLoginReward()
{
    // There is no suspension between this test and setting the flag, so two calls on the same
    // thread cannot both pass.
    if (g_granting) {
        qInfo("===== 首次奖励正在发放，跳过 =====");
        co_return -1;
    }
    g_granting = true;
    // The guard lives in the coroutine frame, so the flag is released on every return below, after
    // the waits and not at the first suspension.
    struct Release {
        ~Release() { g_granting = false; }
    } release;

    if (!co_await isFirstLoginRewardPending()) {
        qInfo("===== 用户已领取过首次奖励，跳过发放 =====");
        co_return -1;
    }
    QPointer<AccountController> self(this);
    const int days = drawLotteryDays();
    qInfo().noquote() << QStringLiteral("===== 抽中 %1 天 =====").arg(days);
    const qint64 now = co_await serverOrDeviceSeconds(true);
    const auto base = co_await expiryBase(now);
    if (!base) {
        qInfo("===== 发放首次奖励失败: 已存的 viptime 不是数字 =====");
        co_return -1;
    }
    // A day is 86400 seconds. Three days on a base of 1700000000 give 1700259200.
    const qint64 expiry = *base + qint64(days) * 86400;
    if (!co_await JsonFileStore::write(QStringLiteral("viptime"), QString::number(expiry))) {
        qInfo("===== 发放首次奖励失败: viptime 写入失败 =====");
        co_return -1;
    }
    qInfo().noquote() << QStringLiteral("===== 首次登录奖励发放成功，抽中 %1 天，新VIP到期时间戳: %2 =====").arg(days).arg(expiry);
    if (!co_await markFirstLoginRewardReceived()) {
        qInfo("===== 发放首次奖励失败: 标记写入失败 =====");
        co_return -1;
    }
    // The grant is already stored, so it stands even if the controller is gone; only the refresh
    // is skipped. Waiting for it means the caller gets the days after the refresh has ended.
    if (self)
        co_await self->refreshUserInfo();
    co_return days;
}

// The service takes the points first, and only its success code leads to the days being added to
// the local expiry. Up to the final refresh the code after the request uses only locals and shared
// services, so the days are stored even if the controller has been destroyed meanwhile.
QCoro::Task<void> AccountController::exchangePointsForVip(int days, int points)
{
    QPointer<AccountController> self(this);
    bool ok = false;
    qint64 current = m_points.toLongLong(&ok);
    // Points are kept as text; one that is not a whole number counts as 0.
    if (!ok)
        current = 0;
    // An exact balance is enough: "100" passes for a price of 100, "99" shows the toast and sends
    // nothing.
    if (current < points) {
        showTextToast(QStringLiteral("当前积分 ") + m_points + QStringLiteral("，需要 %1 积分").arg(points));
        co_return;
    }
    auto &toast = ToastService::instance();
    toast.showLoading();
    auto failed = [&toast] {
        toast.closeAllLoading();
        showTextToast(QStringLiteral("网络错误，请稍后重试"));
    };
    AccountForm form;
    form.append({QStringLiteral("username"), m_userName});
    form.append({QStringLiteral("amount"), QString::number(points)});
    const auto reply = co_await postAccountForm(m_reducePointsUrl, form);
    if (!reply) {
        failed();
        co_return;
    }
    const auto value = replyJson(*reply);
    if (!value.is_object()) {
        failed();
        co_return;
    }
    qInfo().noquote() << QStringLiteral("===== 兑换接口返回: ") + replyLogText(reply) + QStringLiteral(" =====");
    toast.closeAllLoading();
    // A refusal by the service shows its own message when it has one, and the stored expiry stays
    // untouched.
    if (!hasSuccessCode(value)) {
        showTextToast(messageOf(value).value_or(QStringLiteral("兑换失败，请稍后重试")));
        co_return;
    }
    const qint64 now = co_await serverOrDeviceSeconds(false);
    const auto base = co_await expiryBase(now);
    if (!base || !co_await JsonFileStore::write(QStringLiteral("viptime"), QString::number(*base + qint64(days) * 86400))) {
        failed();
        co_return;
    }
    if (!self)
        co_return;
    // The refresh has to come before the dialog, because it is what puts the new expiry into
    // m_vipExpiryText.
    co_await self->refreshUserInfo();
    if (!self)
        co_return;
    DialogService::instance().open(QUrl(QString::fromLatin1(ExchangeSuccessDialogUrl)),
                                   {{QStringLiteral("days"), days}, {QStringLiteral("expiry"), m_vipExpiryText}});
}

QCoro::Task<void> AccountController::openSharePoster()
{
    QPointer<AccountController> self(this);
    auto &toast = ToastService::instance();
    toast.showLoading();
    const auto linkBase = urlOfSuccess(co_await accountGet(m_inviteUrlEndpoint));
    std::optional<QString> image;
    // The poster address is requested only when the link arrived, since the page needs both.
    if (linkBase && self)
        image = urlOfSuccess(co_await accountGet(m_posterUrlEndpoint));
    // Closed before the results are tested, so success and failure both end the loading display.
    toast.closeAllLoading();
    if (!linkBase || !image || !self) {
        showTextToast(QStringLiteral("网络配置获取失败请重试"));
        co_return;
    }
    Navigator::instance().pushPage(QUrl(QString::fromLatin1(SharePosterPageUrl)),
                                   {{QStringLiteral("link"), invitationLink(*linkBase, m_userName)},
                                    {QStringLiteral("imageUrl"), *image}});
}

void AccountController::openInvitees()
{
    Navigator::instance().pushPage(QUrl(QString::fromLatin1(InviteesPageUrl)), {{QStringLiteral("userName"), m_userName}});
}

void AccountController::confirmLogout() { confirmLogoutTask(); }

QCoro::Task<void> AccountController::confirmLogoutTask()
{
    QPointer<AccountController> self(this);
    const QStringList buttons{QStringLiteral("取消"), QStringLiteral("确定")};
    const QStringList styles{DialogService::PlainButton, DialogService::StrongButton};
    // The answer is compared with the confirm button's label, so the two texts must stay the same.
    // Any other answer leaves the user logged in.
    const QString answer = co_await DialogService::instance().ask(QStringLiteral("提示"), QStringLiteral("确定要退出登录吗？"),
                                                                  buttons, true, styles);
    if (answer == QStringLiteral("确定") && self)
        co_await self->logOut();
}

QCoro::Task<void> AccountController::logOut()
{
    QPointer<AccountController> self(this);
    // Only the name and the expiry are cleared. The first-login marker stays, so logging in again
    // on this device does not bring a second reward.
    co_await JsonFileStore::write(QStringLiteral("username"), QString());
    co_await JsonFileStore::write(QStringLiteral("viptime"), QString());
    if (!self)
        co_return;
    // The displayed values change after the store, so a refresh started from here on no longer
    // reads the old name.
    setLoggedOutValues();
    showTextToast(QStringLiteral("已退出登录"));
    publish(AccountUpdate);
}

QCoro::Task<void> requireLoginThenShare()
{
    const auto name = co_await storedUserName();
    Navigator::instance().push(name ? QStringLiteral("/share") : QStringLiteral("/login"));
}

QCoro::Task<void> grantNewUserAdFreeDay()
{
    const auto marker = co_await JsonFileStore::read(QStringLiteral("usernew"));
    // Presence alone counts: any stored value, even an empty one, means that the day was taken.
    if (marker) {
        showTextToast(QStringLiteral("您已经领取过了请观看广告吧"));
        co_return;
    }
    auto &g = PlayerGlobals::instance();
    g.pauseVideoController();
    // The gate comes down at once for the current video. The stored "time" is in milliseconds,
    // unlike viptime: 86400000 is one day, so 1700000000000 becomes 1700086400000.
    g.setAdGateUp(false);
    // Started without waiting: the store finishes its file work before it
    // first suspends.
    JsonFileStore::write(QStringLiteral("time"), QString::number(WallClock::nowMs() + 86400000));
    JsonFileStore::write(QStringLiteral("usernew"), QStringLiteral("str"));
    showTextToast(QStringLiteral("恭喜获得1天免广特权"));
}

// Differs from openSharePoster() in taking the name from the store and the image from the player's
// current state, so one request is enough.
QCoro::Task<void> shareFromDetail()
{
    const auto name = co_await storedUserName();
    if (!name) {
        Navigator::instance().push(QStringLiteral("/login"));
        co_return;
    }
    auto &toast = ToastService::instance();
    toast.showLoading();
    const auto linkBase = urlOfSuccess(co_await accountGet(accountUrl(serviceBaseUrl(), QStringLiteral("/share/get_url.php"))));
    toast.closeAllLoading();
    // Tested after the loading display is closed; without a link base no page is opened.
    if (!linkBase) {
        showTextToast(QStringLiteral("网络配置获取失败请重试"));
        co_return;
    }
    Navigator::instance().pushPage(QUrl(QString::fromLatin1(SharePosterPageUrl)),
                                   {{QStringLiteral("link"), invitationLink(*linkBase, *name)},
                                    {QStringLiteral("imageUrl"), PlayerGlobals::instance().imgurl()}});
}

} // namespace yj
