#pragma once

#include <QString>
#include <QtDebug>

namespace yj {

// Console lines of the downloads: "===== " + text + " =====".
inline void downloadLog(const QString &text)
{
    qInfo().noquote() << QStringLiteral("===== ") + text + QStringLiteral(" =====");
}

} // namespace yj
