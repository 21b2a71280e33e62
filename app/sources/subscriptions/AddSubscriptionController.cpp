/*
 * Imports a subscription from a typed address. The address checks start importSubscription, which
 * fetches and checks the document and leaves it in m_document for saveImportedSubscription to
 * store. The importing flag spans both coroutines, and an import that ends while the dialog is
 * open reports through importFinished. After a wait the controller may be gone, so it is reached
 * through a QPointer.
 */
#include "sources/subscriptions/AddSubscriptionController.h"

#include "frame/database/SourcesFlag.h"
#include "frame/net/HttpHelpers.h"
#include "platform/PropertyUpdate.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/ToastService.h"
#include "sources/common/GroupLink.h"
#include "sources/records/RecordJson.h"
#include "sources/store/SubscriptionStore.h"
#include "sources/subscriptions/SubscriptionListController.h"

#include <QPointer>

namespace yj {

namespace {
// Initialising this constant performs the declaration when the program's statics are set up; the
// value itself is not read here.
const bool declaredAddSubscriptionController = ControllerRegistry::declare<AddSubscriptionController>();
int g_fetchSeconds = AddSubscriptionController::FetchSeconds;

// Present and not null.
bool hasValue(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}
} // namespace

void AddSubscriptionController::setFetchSecondsForTesting(int seconds)
{
    // Negative values restore the default too.
    g_fetchSeconds = seconds > 0 ? seconds : FetchSeconds;
}

int AddSubscriptionController::fetchSeconds() { return g_fetchSeconds; }

AddSubscriptionController::AddSubscriptionController(QObject *parent) : RouteBoundController(parent) {}

void AddSubscriptionController::setAddress(const QString &v)
{
    updateProperty(this, m_address, v, &AddSubscriptionController::addressChanged);
}

void AddSubscriptionController::setImporting(bool v)
{
    updateProperty(this, m_importing, v, &AddSubscriptionController::importingChanged);
}

void AddSubscriptionController::openGroupLink() { openSourceGroupPage(); }

void AddSubscriptionController::validateSubscriptionAddress(bool firstRun)
{
    if (m_address.isEmpty()) {
        showTextToast(QStringLiteral("订阅地址不可为空"));
        return;
    }
    if (!m_address.contains(QLatin1String("http://")) && !m_address.contains(QLatin1String("https://"))) {
        showTextToast(QStringLiteral("请检查地址是否正确"));
        return;
    }
    // The coroutine runs up to its first wait before this returns, so importing is already true by
    // then.
    importSubscription(firstRun); // not awaited
}

QCoro::Task<void> AddSubscriptionController::importSubscription(bool firstRun)
{
    QPointer<AddSubscriptionController> self(this);
    const QString address = m_address;
    setImporting(true);
    const auto reply = co_await httpGetText(address, g_fetchSeconds);
    // A closed dialog ends the import silently, without a toast or importFinished.
    if (!self || self->isClosed())
        co_return;
    // Clears the flag before the signal, so handlers of importFinished already see importing as
    // false.
    auto finish = [&self](bool stored) {
        self->setImporting(false);
        emit self->importFinished(stored);
    };
    if (!reply) {
        showTextToast(QStringLiteral("接口访问失败请检查"));
        finish(false);
        co_return;
    }
    nlohmann::ordered_json value;
    // A body already decoded is used as it is; other text gets a parse of its own, so JSON served
    // as plain text is accepted.
    if (reply->isJson) {
        value = reply->json;
    } else {
        value = nlohmann::ordered_json::parse(reply->text.toStdString(), nullptr, false);
        if (value.is_discarded()) {
            showTextToast(QStringLiteral("JSON格式有误"));
            finish(false);
            co_return;
        }
    }
    if (!value.is_object()) {
        // A list, a string or a number: nothing stored, no message.
        finish(false);
        co_return;
    }
    // Kept before the remaining checks, so document() also shows an object that is then refused.
    m_document = value;
    const QString name = record_json::text(value, "dyname");
    const QString author = record_json::text(value, "dyzuozhe");
    if (name.isEmpty() || author.isEmpty()) {
        showTextToast(QStringLiteral("名称和作者不可为空"));
        finish(false);
        co_return;
    }
    // Short contacts pass without "@": eight characters are accepted, nine are refused.
    if (!author.contains(QLatin1Char('@')) && author.size() > 8) {
        showTextToast(QStringLiteral("请输入正确的邮箱"));
        finish(false);
        co_return;
    }
    // Only absent or null counts as missing; an empty list satisfies this check.
    if (!hasValue(value, "apiyuan") && !hasValue(value, "zhanyuan")) {
        showTextToast(QStringLiteral("Api和zhanyuan不可都为空"));
        finish(false);
        co_return;
    }
    co_await saveImportedSubscription(firstRun);
}

QCoro::Task<void> AddSubscriptionController::saveImportedSubscription(bool firstRun)
{
    QPointer<AddSubscriptionController> self(this);
    // Address and document are copied before the first wait, so edits made during the database
    // calls cannot alter the row being stored.
    const QString address = m_address;
    const nlohmann::ordered_json document = m_document;
    const SubscriptionStore store;
    const auto stored = co_await store.loadSubscriptions();
    if (!self || self->isClosed())
        co_return;
    // Checks the controller itself, because it is also called after the insert, during which the
    // dialog may have closed.
    auto finish = [&self](bool ok) {
        if (self && !self->isClosed()) {
            self->setImporting(false);
            emit self->importFinished(ok);
        }
    };
    // A failed load counts as no rows, leaving the insert to report the failure.
    for (const Subscription &row : stored.value_or(QList<Subscription>{})) {
        if (row.dyurl.contains(address)) {
            showTextToast(QStringLiteral("不要重复添加"));
            finish(false);
            co_return;
        }
    }
    Subscription row;
    row.dyname = record_json::text(document, "dyname");
    row.dyurl = address;
    row.dyzz = record_json::text(document, "dyzuozhe");
    const auto id = co_await store.insertSubscription(row);
    if (!id) {
        showTextToast(QStringLiteral("添加失败，请重试"));
        finish(false);
        co_return;
    }
    // Set even if the dialog has closed meanwhile, since the row is stored by now.
    SourcesFlag::instance().set(true);
    finish(true);
    // The first run goes to "/" and skips both the list reload and closing the dialog's own route.
    if (firstRun) {
        Navigator::instance().replaceAll(QStringLiteral("/"));
        co_return;
    }
    if (auto *list = ControllerRegistry::instance().find<SubscriptionListController>(); list && !list->isClosed())
        list->reloadSubscriptions(); // not awaited
    // Tested again because handlers of importFinished may have closed or destroyed the controller.
    if (self && !self->isClosed())
        self->closeOwnRoute();
}

} // namespace yj
