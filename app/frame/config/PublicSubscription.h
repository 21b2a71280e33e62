#pragma once

#include <QCoroTask>
#include <QString>

namespace yj {

// Makes sure the one public subscription row of `dingyue` carries the
// address: the operator's row (named "公共订阅", the operator contact in
// dyzz) with another address gets this address (unless another row already
// has it); without a row of that name, inserts
// {"公共订阅", address, operator contact} unless a row already carries the
// address. Both run in one transaction, so the start-up chain and the welcome
// page never write it twice. Waits (briefly) for mydb.sql to be open. True
// when the row exists afterwards. Callers start it without awaiting it, so
// the address is taken by value: the coroutine outlives their argument.
QCoro::Task<bool> ensurePublicSubscription(QString address);

// Waits until mydb.sql is open, at most `ms` milliseconds. True when open.
QCoro::Task<bool> waitForVideoDatabase(int ms = 3000);

} // namespace yj
