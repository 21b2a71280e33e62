#pragma once

#include <QCoroTask>
#include <QString>

namespace yj {

// Opens the update address in another application. Only http and https
// addresses are opened; anything else is refused with a toast.
// True when the address was handed to the platform.
QCoro::Task<bool> openUpdateLink(const QString &address);

} // namespace yj
