#pragma once

// The account service's wire rules shared by every account request: the
// address of an endpoint under the service base, which addresses may carry an
// account form, the form POST itself and how its replies are read.

#include "frame/net/HttpTypes.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace yj {

struct HttpRequest;

using AccountForm = QList<QPair<QString, QString>>;

// Time-outs of the account requests, in milliseconds: the connect (with the
// form's send) and the wait for the reply, 5000 each. Tests change them;
// nothing else does.
struct AccountTimeouts {
    int connectMs = 5000;
    int receiveMs = 5000;
};
AccountTimeouts accountTimeouts();
void setAccountTimeouts(AccountTimeouts timeouts);
// Puts the account time-outs on a request.
void applyAccountTimeouts(HttpRequest &request);

// The service base (ending in "/") and an account path (beginning with "/")
// joined by exactly one "/".
QString accountUrl(const QString &serviceBase, const QString &path);

// Account forms (names, passwords, points) travel only over https, or to
// loopback (127.0.0.1, ::1, localhost) for tests and the demo.
bool mayCarryAccountForm(const QString &url);

// The message of a refused address, as logged and reported.
QString refusedAddressMessage();

// "application/x-www-form-urlencoded" body of the fields, in order.
QByteArray encodeAccountForm(const AccountForm &fields);

// POSTs the form with the account time-outs on a request of its own and an
// empty "Cookie" header. A 2xx reply gives its decoded body; any failure
// (an address refused by mayCarryAccountForm included) is reported once to
// the error endpoint with the address only, and gives nullopt. The form body
// is never logged.
QCoro::Task<std::optional<ReplyData>> postAccountForm(QString url, AccountForm fields);

// A GET with no headers of its own and the account time-outs, reported like
// httpGetText (which it is, with the time-outs in milliseconds).
QCoro::Task<std::optional<ReplyData>> accountGet(QString url);

// The reply as a JSON value when it declares JSON; null (a failure for
// every caller) when it does not, whatever its text.
nlohmann::ordered_json replyJson(const ReplyData &reply);
// The reply as one log text.
QString replyLogText(const std::optional<ReplyData> &reply);

// `code` is the integer 200 (not the text "200", not 200.5).
bool hasSuccessCode(const nlohmann::ordered_json &reply);
// A member shown as text: a text as it is, a number in decimal, anything
// else (missing, null) as `fallback`.
QString memberText(const nlohmann::ordered_json &object, const char *key, const QString &fallback = QStringLiteral("0"));
// `msg` when it is a text, else nullopt.
std::optional<QString> messageOf(const nlohmann::ordered_json &reply);

// The latest time the account's expiry arithmetic accepts (9999-12-31
// 23:59:59 UTC, in seconds): a server time or stored expiry past it is
// treated as no value, so that adding days can never overflow.
inline constexpr qint64 MaxAccountSeconds = 253402300799;

// A text of decimal digits only (not empty) that fits in 64 bits.
std::optional<qint64> digitsValue(const QString &text);

// The server time of "/share/time.php" (integer seconds), or nullopt.
QCoro::Task<std::optional<qint64>> fetchServerTime();

// The invitation link: the link base, "share/?username=" and the user name
// percent-encoded as a query value (letters and digits stay as they are).
QString invitationLink(const QString &linkBase, const QString &userName);

} // namespace yj
