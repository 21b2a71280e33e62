#pragma once

#include <QString>
#include <QtDebug>

namespace yj::novels {

// One console line of the novel side, written as it is.
inline void novelLog(const QString &line) { qInfo().noquote() << line; }

} // namespace yj::novels
