/*
 * Loads the invitees of one user into the list model. begin() stores the name and starts a load;
 * each load takes a new generation number, and only the latest one may touch the state after its
 * request returns. Failures end the loading state and show a snack bar, while the rows already
 * listed stay.
 */
#include "account/invitees/InviteesController.h"

#include "account/AccountController.h"
#include "account/service/AccountRequests.h"
#include "frame/net/HttpClient.h"
#include "platform/PropertyUpdate.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/SnackBarService.h"

#include <QPointer>

namespace yj {

namespace {
const bool declaredInviteesController = ControllerRegistry::declare<InviteesController>();
constexpr int InviteesSnackMs = 4000;
} // namespace

InviteesController::InviteesController(QObject *parent) : Controller(parent) {}

void InviteesController::setLoading(bool v) { updateProperty(this, m_loading, v, &InviteesController::loadingChanged); }

void InviteesController::begin(const QString &userName)
{
    // Must be set before the load, which reads the name from m_userName.
    updateProperty(this, m_userName, userName, &InviteesController::userNameChanged);
    loadInvitees();
}

QCoro::Task<void> InviteesController::loadInvitees()
{
    QPointer<InviteesController> self(this);
    const quint64 generation = ++m_generation;
    setLoading(true);
    auto *account = ControllerRegistry::instance().findOrCreate<AccountController>();
    const QString url = account->downlineUrl();

    // False once the controller is destroyed or closed, or a newer load has started.
    auto stillWanted = [self, generation] { return self && !self->isClosed() && self->m_generation == generation; };
    // Uses self without a test, so it may be called only before the request or after stillWanted()
    // has passed.
    auto fail = [self](const QString &why) {
        self->setLoading(false);
        SnackBarService::instance().show(QStringLiteral("网络异常: ") + why, InviteesSnackMs);
    };

    // The address is checked before the form with the user name is built or sent.
    if (!mayCarryAccountForm(url)) {
        fail(refusedAddressMessage());
        co_return;
    }
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    applyAccountTimeouts(request);
    request.withHeader("Content-Type", "application/x-www-form-urlencoded");
    AccountForm form;
    form.append({QStringLiteral("username"), m_userName});
    request.body = encodeAccountForm(form);
    const HttpResult result = co_await HttpClient::send(std::move(request));
    // An outdated load leaves silently and does not clear the loading flag, which now belongs to
    // the newer one.
    if (!stillWanted())
        co_return;
    if (!result.ok()) {
        fail(describeNetworkError(*result.failure));
        co_return;
    }
    const auto value = replyJson(*result.reply);
    if (!value.is_object()) {
        fail(QStringLiteral("返回的数据不是对象"));
        co_return;
    }
    // Both the HTTP status and the code in the body must report success.
    if (result.reply->status == 200 && hasSuccessCode(value)) {
        const auto data = value.find("data");
        if (data == value.end() || !data->is_array()) {
            fail(QStringLiteral("data 不是列表"));
            co_return;
        }
        std::vector<InviteeListModel::Row> rows;
        rows.reserve(data->size());
        for (const auto &item : *data)
            rows.push_back(InviteeListModel::rowFromJson(item));
        m_model.setRows(std::move(rows));
        setLoading(false);
        co_return;
    }
    // A well-formed refusal shows the service's message, or a fixed text without one.
    setLoading(false);
    SnackBarService::instance().show(messageOf(value).value_or(QStringLiteral("接口返回异常")), InviteesSnackMs);
}

} // namespace yj
