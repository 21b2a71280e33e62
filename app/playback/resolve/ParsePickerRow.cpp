/*
 * Splits a masked interface address into the two texts of a picker row.
 */
#include "playback/resolve/ParsePickerRow.h"

#include "sources/MaskHost.h"

#include <QStringList>

namespace yj {

ParsePickerRow parsePickerRow(const QString &code, const QString &parseAddress)
{
    QString label = code + QLatin1Char(':') + maskHost(parseAddress);
    label.remove(QLatin1Char('\r'));
    label.remove(QLatin1Char('\n'));
    const QStringList pieces = label.split(QLatin1Char(':'));
    ParsePickerRow row;
    row.title = pieces.value(0);
    if (pieces.size() >= 2)
        row.subtitle = pieces.mid(1).join(QLatin1Char(':'));
    return row;
}

} // namespace yj
