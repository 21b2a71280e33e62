#include "frame/welfare/IsoDateTime.h"

#include <QRegularExpression>

namespace yj {

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // 1 year, 2 month, 3 day; 4 hour, 5 minute, 6 second, 7 fraction; 8 zone.
    // The separators are each optional, so the basic and the extended form
    // (and a mix of them, as other readers of these texts allow) are read.
    static const QRegularExpression form(QStringLiteral(
        R"(^([+-]\d{4,6}|\d{4})-?(\d{2})-?(\d{2})(?:[Tt ](\d{2})(?::?(\d{2})(?::?(\d{2}))?)?(?:[.,](\d+))?)"
        R"((?: ?([Zz]|[+-]\d{2}(?::?\d{2})?))?)?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // A fraction belongs to the last unit written down, and only seconds may
    // carry one here: "12,5" (half past twelve) is not read.
    if (m.hasCaptured(7) && !m.hasCaptured(6))
        return std::nullopt;
    QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        const int hour = m.captured(4).toInt();
        const int minute = m.hasCaptured(5) ? m.captured(5).toInt() : 0;
        const int second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        const QString fraction = m.captured(7);
        const int ms = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
        if (hour == 24 && minute == 0 && second == 0 && fraction.count(QLatin1Char('0')) == fraction.size()) {
            date = date.addDays(1); // the end of the day is the next day's midnight
        } else {
            time = QTime(hour, minute, second, ms);
            if (!time.isValid())
                return std::nullopt;
        }
    }
    if (!m.hasCaptured(8))
        return QDateTime(date, time, Qt::LocalTime);
    const QString zone = m.captured(8);
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, Qt::UTC);
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
}

} // namespace yj
