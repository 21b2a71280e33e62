/*
 * Brings back a stored login name and asks the service for the name of an inviter, which it then
 * stores. A static initializer hands this work to the home banner controller, which supplies the
 * callback that receives the login name. The coroutine keeps a fixed order: read the name, report
 * it, send the request, check the reply step by step, write the result.
 */
#include "account/session/LoginRestore.h"

#include "catalogue/home/HomeBannerController.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/net/HttpHelpers.h"
#include "frame/store/JsonFileStore.h"

#include <QtDebug>

namespace yj {

namespace {
// The home tab's start restores the login through the account.
const bool handedToTheHomeTab = [] {
    // Runs during static initialization; the constant only gives the registration a place to
    // happen.
    HomeBannerController::setLoginRestore(
        [](std::function<void(const QString &)> recordLogin) { restoreLoginAndDetectInviter(std::move(recordLogin)); });
    return true;
}();
} // namespace

QCoro::Task<std::optional<QString>> storedUserName()
{
    const std::optional<QString> stored = co_await JsonFileStore::read(QStringLiteral("username"));
    if (!stored || stored->isEmpty())
        co_return std::nullopt;
    co_return stored;
}

QString inviterRequestUrl(const QString &serviceBase)
{
    QString base = serviceBase;
    // Takes off all trailing slashes, so a base ending in two of them still gets a single one
    // before "share".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/share");
}

QCoro::Task<void> restoreLoginAndDetectInviter(std::function<void(const QString &userName)> recordLogin)
{
    const std::optional<QString> stored = co_await JsonFileStore::read(QStringLiteral("username"));
    qInfo().noquote() << "===== 读取用户名:" << stored.value_or(QStringLiteral("null"));
    if (stored && !stored->isEmpty()) {
        qInfo().noquote() << QStringLiteral("已登录的用户名 ") + *stored;
        // Reported ahead of the request, so a slow or failing service cannot hold back the login.
        if (recordLogin)
            recordLogin(*stored);
    }

    const auto reply = co_await httpGetText(inviterRequestUrl(serviceBaseUrl()), 5);
    QString shown = QStringLiteral("null");
    if (reply)
        shown = reply->isJson ? QString::fromStdString(reply->json.dump()) : reply->text;
    qInfo().noquote() << QStringLiteral("======ipipip ") + shown;
    if (!reply) {
        qInfo().noquote() << "inviter detection: no reply";
        co_return;
    }
    // The service declares its JSON: a text reply is a failure.
    if (!reply->isJson) {
        qInfo().noquote() << "inviter detection: the reply is not declared JSON";
        co_return;
    }
    const nlohmann::ordered_json &value = reply->json;
    if (!value.is_object()) {
        qInfo().noquote() << "inviter detection: the reply is no object";
        co_return;
    }
    const auto code = value.find("code");
    // The code must be a JSON integer: the text "200" or the number 200.0 ends here too, without a
    // log line.
    if (code == value.end() || !code->is_number_integer() || code->get<long long>() != 200)
        co_return;
    const auto name = value.find("username");
    if (name == value.end() || !name->is_string()) {
        qInfo().noquote() << "inviter detection: username is no text";
        co_return;
    }
    // Nothing is written before this point, so each earlier exit leaves a previously stored
    // inviter as it was.
    co_await JsonFileStore::write(QStringLiteral("usernameupup"), QString::fromStdString(name->get<std::string>()));
}

} // namespace yj
