#pragma once

#include <QString>

namespace yj {

// The texts of a parse picker row: "code:" + the masked interface address,
// line breaks removed, cut at the first ":" into the title and the rest (the
// other pieces joined again with ":", so a scheme or a port stays whole).
struct ParsePickerRow {
    QString title;
    QString subtitle;
};

ParsePickerRow parsePickerRow(const QString &code, const QString &parseAddress);

} // namespace yj
