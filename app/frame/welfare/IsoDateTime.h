#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace yj {

// An ISO-8601 reader for the end times the operator writes, in the extended
// and the basic form alike:
//   date: "YYYY-MM-DD" or "YYYYMMDD" (a year may carry a sign and up to six
//         digits: "+002099-01-01");
//   then optionally "T", "t" or a space and a time: "HH", "HH:MM", "HHMM",
//         "HH:MM:SS", "HHMMSS", each with an optional fraction of the last
//         unit's seconds after "." or "," ("12:30:00.123456"; kept to the
//         millisecond); "24:00" is midnight at the end of the day;
//   then optionally, right after the time or after a space, a zone: "Z", "z",
//         "+HH", "+HHMM" or "+HH:MM" (or "-").
// Local time unless a zone is named. Blanks around the text are ignored.
// Nothing for any other text or an impossible date or time (a 30th of
// February is refused, not carried into March).
std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace yj
