#include "sources/MaskHost.h"

#include <QStringList>

namespace yj {

QString maskHost(const QString &address)
{
    QStringList pieces = address.toLower().split(QLatin1Char('.'));
    if (pieces.size() < 2)
        return pieces.constFirst();
    pieces[1] = QStringLiteral("****");
    return pieces.join(QLatin1Char('.'));
}

} // namespace yj
