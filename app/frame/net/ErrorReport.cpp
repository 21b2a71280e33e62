#include "frame/net/ErrorReport.h"

#include "frame/core/FrameSettings.h"
#include "frame/net/HttpClient.h"

#include <QDebug>
#include <QUrl>
#include <ctime>

namespace yj {

QString addressWithoutUserInfo(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.userInfo().isEmpty())
        return url;
    return parsed.adjusted(QUrl::RemoveUserInfo).toString();
}

QString formatReportTime(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(when.time_since_epoch());
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    auto micros = (sinceEpoch - seconds).count();
    if (micros < 0) { // before 1970: keep the fraction positive
        micros += 1000000;
        seconds -= std::chrono::seconds(1);
    }
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    QString text = QString::fromLatin1(buf);
    text += QStringLiteral(".%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
    if (micros % 1000 != 0)
        text += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

nlohmann::ordered_json buildErrorReport(const QString &description, const QString &url,
                                        std::chrono::system_clock::time_point when)
{
    nlohmann::ordered_json report = nlohmann::ordered_json::object();
    report["url"] = addressWithoutUserInfo(url).toStdString();
    report["error"] = description.toStdString();
    report["time"] = formatReportTime(when).toStdString();
    return report;
}

namespace {

bool isReportEndpoint(const QString &url, const QString &endpoint)
{
    if (url == endpoint)
        return true;
    const QUrl a(url), b(endpoint);
    return a.isValid() && b.isValid() && !a.host().isEmpty()
        && a.adjusted(QUrl::RemoveUserInfo) == b.adjusted(QUrl::RemoveUserInfo);
}

} // namespace

QCoro::Task<void> reportError(const QString &description, const QString &url)
{
    const QString endpoint = FrameSettings::instance().errorReportUrl();
    qWarning().noquote() << "----- 请求失败:" << description << addressWithoutUserInfo(url);
    // An empty endpoint setting turns reporting off: no request at all.
    if (endpoint.trimmed().isEmpty() || isReportEndpoint(url, endpoint))
        co_return;

    const auto report = buildErrorReport(description, url, std::chrono::system_clock::now());
    HttpRequest request = HttpRequest::get(endpoint, 5);
    request.method = "POST";
    request.withHeader("Content-Type", "application/json");
    request.body = QByteArray::fromStdString(
        report.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    const HttpResult result = co_await HttpClient::send(std::move(request));
    if (!result.ok())
        qWarning().noquote() << "----- 错误上报失败:" << describeNetworkError(*result.failure);
}

} // namespace yj
