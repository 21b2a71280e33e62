#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace yj {

// A small ISO-8601 reader: "YYYY-MM-DD", optionally followed by "T" or a
// space and "HH:MM", "HH:MM:SS" or "HH:MM:SS.fraction" (up to 9 digits), and
// then optionally a zone: "Z", "+HH", "+HHMM" or "+HH:MM" (or "-"). Local
// time unless a zone is named. Nothing for any other text or an impossible
// date or time.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace yj
