#pragma once

#include <QCoroTask>
#include <QString>

namespace yj {

// Makes sure the public subscription row exists in `dingyue`: inserts
// {"公共订阅", address, operator contact} unless a row already carries that
// name or that address. Lookup and insert are one statement, so the start-up
// chain and the welcome page never write it twice. Waits (briefly) for
// mydb.sql to be open. True when the row exists afterwards.
QCoro::Task<bool> ensurePublicSubscription(const QString &address);

// Waits until mydb.sql is open, at most `ms` milliseconds. True when open.
QCoro::Task<bool> waitForVideoDatabase(int ms = 3000);

} // namespace yj
