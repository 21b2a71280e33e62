/*
 * Splits the lower-cased text at its dots and blanks the second piece, so "a.b" becomes "a.****"
 * and "a.b.c" becomes "a.****.c".
 */
#include "sources/MaskHost.h"

#include <QStringList>

namespace yj {

QString maskHost(const QString &address)
{
    const QString lower = address.toLower();
    QStringList pieces = lower.split(QLatin1Char('.'));
    if (pieces.size() < 2)
        return lower;
    pieces[1] = QStringLiteral("****");
    return pieces.join(QLatin1Char('.'));
}

} // namespace yj
