#include "ads/RemoteAdConfig.h"

#include "host/HostSettings.h"
#include "host/UserDefaults.h"

#include <QCoroSignal>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace yj {

namespace {
constexpr const char *CopiedKeys[] = {defaults_keys::AdAppId, defaults_keys::AdKey, defaults_keys::SplashSlot,
                                      defaults_keys::FullscreenSlot, defaults_keys::UmId};

bool isTransportFailure(const QNetworkReply &reply)
{
    if (reply.error() == QNetworkReply::NoError)
        return false;
    // An answer with an error status still carries the operator's body.
    const bool answered = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    return !answered || reply.error() < QNetworkReply::ContentAccessDenied;
}
} // namespace

bool RemoteAdConfig::apply(const QByteArray &body, UserDefaults &defaults)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        qInfo() << "广告配置不是 UTF-8 文本";
        return false;
    }
    const auto json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        qInfo() << "广告配置不是 JSON 对象";
        return false;
    }
    for (const char *key : CopiedKeys) {
        const QString name = QString::fromLatin1(key);
        const auto member = json.find(key);
        if (member == json.end())
            defaults.remove(name);
        else if (member->is_string())
            defaults.setText(name, QString::fromStdString(member->get<std::string>()));
        else
            qInfo().noquote() << "广告配置项不是文本，保留原值:" << name;
    }
    defaults.sync();
    return true;
}

QCoro::Task<bool> RemoteAdConfig::fetchAndApply(QString url, std::shared_ptr<UserDefaults> defaults, int timeoutMs)
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qInfo().noquote() << "广告配置地址无效:" << url;
        co_return false;
    }
    // The manager (and with it its reply) goes with deleteLater, from the
    // event loop: a reply that times out emits finished from inside its own
    // handling and goes on using itself after the signal returns. Deleted
    // right after the await, inside that emission, Qt's network code wrote
    // into the freed reply (valgrind, scripts/check-memory.sh).
    struct DeleteLater {
        void operator()(QObject *object) const { object->deleteLater(); }
    };
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
    QNetworkRequest request(address);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager->get(request); // a child of the manager
    auto oversized = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [oversized, reply](qint64 received, qint64) {
        if (received > kMaxBodyBytes && !*oversized) {
            *oversized = true;
            reply->abort();
        }
    });
    // (the signal's awaiter resumes from the event loop, after the emission)
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    if (*oversized) {
        qInfo() << "广告配置过大，已忽略";
        co_return false;
    }
    if (isTransportFailure(*reply)) {
        qInfo().noquote() << "广告配置请求失败:" << reply->errorString();
        co_return false;
    }
    const QByteArray body = reply->readAll();
    if (body.isEmpty())
        co_return false;
    co_return apply(body, *defaults);
}

} // namespace yj
