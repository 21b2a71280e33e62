#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>

namespace yj {

class UserDefaults;

// The operator's advertising configuration: a JSON object whose members
// "adid", "adkey", "adkai", "adcha" and "umid" replace the stored identifiers.
class RemoteAdConfig {
public:
    // Largest body that is read.
    static constexpr qint64 kMaxBodyBytes = 256 * 1024;
    // Time without progress after which the request is given up.
    static constexpr int kTimeoutMs = 15000;

    // Copies the members of a reply body into user defaults, key by key in
    // the order above: a text member is stored, a missing member removes the
    // stored value, a member of another JSON type (null included) leaves the
    // stored value as it was. A body that is not UTF-8, not JSON or not a
    // JSON object changes nothing and gives false.
    static bool apply(const QByteArray &body, UserDefaults &defaults);

    // GET of the address (http or https only) and apply() of its body,
    // whatever the HTTP status. A transport failure, a time-out (timeoutMs
    // without progress), an oversized body or any other address changes
    // nothing and gives false. The request's objects are let go of from the
    // event loop once it ends.
    static QCoro::Task<bool> fetchAndApply(QString url, std::shared_ptr<UserDefaults> defaults,
                                           int timeoutMs = kTimeoutMs);
};

} // namespace yj
