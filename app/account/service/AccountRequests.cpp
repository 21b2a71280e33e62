/*
 * Builds, sends and interprets the requests to the account service. A form passes the address
 * check first, then gets the shared time-outs and its encoded body; a GET needs only the
 * time-outs. Replies are reduced to JSON, and small readers pick members out of it without
 * throwing on a missing member or an unexpected type. Failures travel as nullopt or a null JSON
 * value, so callers test the result instead of catching exceptions.
 */
#include "account/service/AccountRequests.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/net/ErrorReport.h"
#include "frame/net/HttpClient.h"
#include "frame/net/HttpHelpers.h"

#include <QHostAddress>
#include <QUrl>
#include <QtDebug>

namespace yj {

namespace {
// One set of time-outs for the whole process; a change affects requests prepared afterwards, not
// those already built.
AccountTimeouts &timeouts()
{
    static AccountTimeouts t;
    return t;
}
} // namespace

AccountTimeouts accountTimeouts() { return timeouts(); }
void setAccountTimeouts(AccountTimeouts t) { timeouts() = t; }

void applyAccountTimeouts(HttpRequest &request)
{
    request.connectTimeoutMs = timeouts().connectMs;
    request.receiveTimeoutMs = timeouts().receiveMs;
}

QString accountUrl(const QString &serviceBase, const QString &path)
{
    QString base = serviceBase;
    // All slashes at the joint are stripped before one is put back: "base//" and "/share/time.php"
    // give "base/share/time.php".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString tail = path;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    return base + QLatin1Char('/') + tail;
}

bool mayCarryAccountForm(const QString &url)
{
    const QUrl parsed(url);
    // QUrl accepts a relative text as valid, so the host test is what rejects an address without a
    // server.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = parsed.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    // QHostAddress parses numeric addresses and looks up no names, so another host name gives a
    // null address that matches neither loopback form.
    const QHostAddress address(host);
    return address == QHostAddress(QHostAddress::LocalHost) || address == QHostAddress(QHostAddress::LocalHostIPv6);
}

QString refusedAddressMessage() { return QStringLiteral("账号请求只发往 https 地址，已拒绝"); }

QByteArray encodeAccountForm(const AccountForm &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // A non-empty body is a reliable sign of an earlier field, since each one adds at least
        // "=".
        if (!body.isEmpty())
            body += '&';
        // Encoding both sides keeps separators inside a value from splitting it: the password
        // "a&b" is sent as "a%26b".
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QCoro::Task<std::optional<ReplyData>> postAccountForm(QString url, AccountForm fields)
{
    // Tested before the form is encoded, so a refused address never gets a request with
    // credentials in it.
    if (!mayCarryAccountForm(url)) {
        qInfo().noquote() << QStringLiteral("===== 账号请求被拒绝: ") + addressWithoutUserInfo(url) + QStringLiteral(" =====");
        co_await reportError(refusedAddressMessage(), url);
        co_return std::nullopt;
    }
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    applyAccountTimeouts(request);
    // Qt drops a header whose value is empty; set as the service expects.
    request.withHeader("Cookie", QByteArray());
    request.withHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = encodeAccountForm(fields);
    co_return co_await sendReportingFailure(std::move(request));
}

QCoro::Task<std::optional<ReplyData>> accountGet(QString url)
{
    HttpRequest request = HttpRequest::get(url, 5);
    // Applied after the request is created, so the account time-outs are the ones it is sent with.
    applyAccountTimeouts(request);
    co_return co_await sendReportingFailure(std::move(request));
}

// The null value returned for a non-JSON reply is not an object, so hasSuccessCode, messageOf and
// memberText take their failure paths without a special case.
nlohmann::ordered_json replyJson(const ReplyData &reply)
{
    // The service declares its JSON: a reply that does not is a failure,
    // whatever its text looks like.
    return reply.isJson ? reply.json : nlohmann::ordered_json();
}

QString replyLogText(const std::optional<ReplyData> &reply)
{
    if (!reply)
        return QStringLiteral("null");
    // Invalid UTF-8 would make a default dump throw; the replace handler substitutes it, so
    // logging a bad reply cannot end a login. The -1 keeps the text on one line.
    if (reply->isJson)
        return QString::fromStdString(reply->json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return reply->text;
}

bool hasSuccessCode(const nlohmann::ordered_json &reply)
{
    if (!reply.is_object())
        return false;
    const auto code = reply.find("code");
    // The type is checked before the value is read, so a text or a fraction gives false instead of
    // an exception or a rounded match.
    return code != reply.end() && code->is_number_integer() && code->get<long long>() == 200;
}

QString memberText(const nlohmann::ordered_json &object, const char *key, const QString &fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Integers must be tested first, because is_number() is true for them as well; what reaches
    // the next test is a fraction, written as JSON writes it.
    if (it->is_number_integer())
        return QString::number(it->get<long long>());
    if (it->is_number())
        return QString::fromStdString(it->dump());
    // A boolean becomes the word, not the fallback.
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return fallback;
}

std::optional<QString> messageOf(const nlohmann::ordered_json &reply)
{
    if (!reply.is_object())
        return std::nullopt;
    const auto it = reply.find("msg");
    if (it == reply.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> digitsValue(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // toLongLong would accept signs and surrounding spaces, so "+5" and " 5" are refused here.
    // After this loop only overflow can fail: "9223372036854775808" gives nullopt.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QCoro::Task<std::optional<qint64>> fetchServerTime()
{
    const auto reply = co_await accountGet(accountUrl(serviceBaseUrl(), QStringLiteral("/share/time.php")));
    if (!reply)
        co_return std::nullopt;
    const auto value = replyJson(*reply);
    if (!value.is_object())
        co_return std::nullopt;
    const auto time = value.find("time");
    // A time sent as text is refused, even if it holds only digits.
    if (time == value.end() || !time->is_number_integer())
        co_return std::nullopt;
    // An unsigned value past the signed range reads as negative: refused too.
    const qint64 seconds = time->get<qint64>();
    // Both ends of the range are accepted, zero included.
    if (seconds < 0 || seconds > MaxAccountSeconds) {
        qInfo().noquote() << QStringLiteral("服务器时间无效: ") + QString::fromStdString(time->dump());
        co_return std::nullopt;
    }
    co_return seconds;
}

QString invitationLink(const QString &linkBase, const QString &userName)
{
    // The link base must bring its own final "/", as none is added. Percent-encoded text is plain
    // ASCII, so the Latin-1 conversion loses nothing.
    return linkBase + QStringLiteral("share/?username=") + QString::fromLatin1(QUrl::toPercentEncoding(userName));
}

} // namespace yj
