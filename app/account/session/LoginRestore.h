#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace yj {

// The stored login name ("username"): present and not empty, else nothing.
// Every login check applies this rule.
QCoro::Task<std::optional<QString>> storedUserName();

// Restores the stored login on the holder and asks the service who invited
// this device ("/share"), storing the inviter under "usernameupup".
// `recordLogin` receives the stored name when there is one; the caller keeps
// it safe to call after the awaits (it is called before the first request).
// Failures are logged and swallowed.
QCoro::Task<void> restoreLoginAndDetectInviter(std::function<void(const QString &userName)> recordLogin);

// The inviter address: the service base and "share" joined by one slash.
QString inviterRequestUrl(const QString &serviceBase);

} // namespace yj
