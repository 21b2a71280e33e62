/*
 * Carries a user from the login form to the share page. When the page starts, it loads the stored
 * inviter name and, as a separate task, opens the newcomer dialog if a reward is pending. A login
 * posts the credentials with that inviter. Only an accepted reply goes on to store the user name,
 * draw the first-login reward, refresh the account state and navigate. Each step waits for the one
 * before it, so a failure leaves the later ones undone.
 */
#include "account/login/LoginController.h"

#include "account/AccountController.h"
#include "account/service/AccountRequests.h"
#include "account/session/LoginRestore.h"
#include "catalogue/home/HomeBannerController.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/store/JsonFileStore.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/SnackBarService.h"
#include "platform/time/Clock.h"

#include <QPointer>
#include <QUrl>
#include <QtDebug>

namespace yj {

namespace {
// The initialiser declares the class to the registry; the constant itself is not read.
const bool declaredLoginController = ControllerRegistry::declare<LoginController>();
constexpr int LoginSnackMs = 4000;
} // namespace

LoginController::LoginController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> LoginController::start()
{
    loadInviterName();
    showNewcomerDialogIfPending();
    co_return;
}

QCoro::Task<void> LoginController::loadInviterName()
{
    // The controller can be destroyed while the file is read, so members are touched only after
    // this pointer is checked.
    QPointer<LoginController> self(this);
    const auto stored = co_await JsonFileStore::read(QStringLiteral("usernameupup"));
    if (!self)
        co_return;
    // With no stored value the placeholder text stands in, and logInTask compares against it to
    // leave the inviter out of the form.
    const QString name = stored.value_or(NoInviterName);
    if (name != m_inviterName) {
        m_inviterName = name;
        emit inviterNameChanged();
    }
}

QCoro::Task<void> LoginController::showNewcomerDialogIfPending()
{
    QPointer<LoginController> self(this);
    ControllerRegistry::instance().findOrCreate<AccountController>();
    const bool pending = co_await isFirstLoginRewardPending();
    if (!pending || !self || !self->mounted())
        co_return;
    co_await Clock::delay(NewcomerDelayMs);
    // Checked again because the page can close during the delay, and the dialog would then open
    // over another page.
    if (!self || !self->mounted())
        co_return;
    DialogService::instance().open(QUrl(QString::fromLatin1(NewcomerRewardDialogUrl)),
                                   {{QStringLiteral("dismissible"), false}});
}

QCoro::Task<void> LoginController::logInTask(QString userName, QString password)
{
    QPointer<LoginController> self(this);
    // The trimmed values are the ones checked, sent and stored, so a password made only of spaces
    // counts as empty.
    const QString name = userName.trimmed();
    const QString secret = password.trimmed();
    if (name.isEmpty() || secret.isEmpty()) {
        SnackBarService::instance().show(QStringLiteral("请填写用户名和密码"), LoginSnackMs);
        co_return;
    }
    AccountForm form;
    form.append({QStringLiteral("username"), name});
    form.append({QStringLiteral("password"), secret});
    if (m_inviterName != NoInviterName)
        form.append({QStringLiteral("usernameup"), m_inviterName});

    // After this wait no member is read except through self, so the remaining steps do not depend
    // on the page staying open.
    const auto reply = co_await postAccountForm(accountUrl(serviceBaseUrl(), QStringLiteral("/share/login.php")), form);
    qInfo().noquote() << QStringLiteral("===== 登录返回: ") + replyLogText(reply) + QStringLiteral(" =====");
    if (!reply)
        co_return;
    const auto value = replyJson(*reply);
    // A reply without a text message ends the login here, even if its code is 200.
    const auto message = messageOf(value);
    if (!message)
        co_return;
    SnackBarService::instance().show(*message, LoginSnackMs);
    if (!hasSuccessCode(value))
        co_return;
    if (!co_await JsonFileStore::write(QStringLiteral("username"), name))
        co_return;

    QPointer<AccountController> account = ControllerRegistry::instance().findOrCreate<AccountController>();
    if (co_await isFirstLoginRewardPending()) {
        qInfo("===== 检测到首次登录，开始抽奖 =====");
        // Stays -1 when no draw takes place, which the test for a positive number below filters
        // out.
        int days = -1; // (no co_await inside a conditional: scripts/check-coawait-temporaries.py)
        if (account)
            days = co_await account->grantFirstLoginReward();
        if (days > 0 && self && self->mounted())
            DialogService::instance().open(QUrl(QString::fromLatin1(LotteryResultDialogUrl)),
                                           {{QStringLiteral("days"), days}, {QStringLiteral("dismissible"), false}});
    }
    if (account)
        account->refreshLoginState();
    // Looked up without creating it: it may be null now or by the time the callback runs, hence
    // the guarded pointer and the check inside.
    QPointer<HomeBannerController> home = ControllerRegistry::instance().find<HomeBannerController>();
    restoreLoginAndDetectInviter([home](const QString &stored) {
        if (home)
            home->recordLogin(stored);
    });

    co_await Clock::delay(ShareDelayMs);
    // The user may have reached the share page during the delay; the check avoids stacking a
    // second one.
    if (Navigator::instance().currentRoute() != QStringLiteral("/share"))
        Navigator::instance().push(QStringLiteral("/share"));
}

} // namespace yj
