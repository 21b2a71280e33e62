/*
 * Reads a sort key out of an episode title and compares items by such keys. A title is tried for
 * Arabic digits, then Chinese numerals, then a date, and the first reading found is the key. The
 * sorting template in the header builds the keys, sorts with the comparison and reports exceptions
 * through the log function. The patterns are function statics, built on first use and then shared
 * by later calls.
 */
#include "catalogue/detail/EpisodeOrder.h"

#include <QRegularExpression>

namespace yj {

namespace {

// White space as titles from web pages use it: the ASCII blanks, line
// breaks, the no-break and ideographic spaces and the other Unicode spaces.
// Digits are ASCII only: a full-width digit is not a number here.
#define YJ_WS "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"
#define YJ_CN "[零〇一二三四五六七八九十]"

QRegularExpression pattern(const char *source)
{
    return QRegularExpression(QString::fromUtf8(source), QRegularExpression::UseUnicodePropertiesOption);
}

const QList<QRegularExpression> &arabicPatterns()
{
    // Tried in order, from the most telling form to bare digits at the end. "第2季 EP03" fails the
    // first, as 季 is not among its units, and gives 3 by the second. The \z accepts only the very
    // end, where $ would also match before a final line break.
    static const QList<QRegularExpression> patterns = {
        pattern("第" YJ_WS "*([0-9]+)" YJ_WS "*[集话期部]"),
        pattern("[Ee][Pp]" YJ_WS "*([0-9]+)"),
        pattern("^" YJ_WS "*([0-9]+)" YJ_WS "*\\z"),
        pattern("[#\\[(]" YJ_WS "*([0-9]+)" YJ_WS "*[\\])]"),
        pattern("([0-9]+)(?:集|话|期|部)?\\z"),
    };
    return patterns;
}

std::optional<qint64> chineseValue(const QString &run)
{
    static const QStringList units = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                      QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                      QStringLiteral("七"), QStringLiteral("八"), QStringLiteral("九")};
    if (run == QStringLiteral("零") || run == QStringLiteral("〇"))
        return 0;
    // The list index is one less than the value: 一 is at 0. So 十五 gives 11 + 4 = 15 and 二十五 gives
    // 21 + 4 = 25 further down.
    if (const auto u = units.indexOf(run); u >= 0)
        return u + 1;
    if (run == QStringLiteral("十"))
        return 10;
    if (run.size() == 2 && run.startsWith(QStringLiteral("十"))) {
        if (const auto u = units.indexOf(run.mid(1)); u >= 0)
            return 11 + u;
        return std::nullopt;
    }
    if (run == QStringLiteral("二十"))
        return 20;
    if (run == QStringLiteral("三十"))
        return 30;
    if (run.size() == 3 && run.startsWith(QStringLiteral("二十"))) {
        if (const auto u = units.indexOf(run.mid(2)); u >= 0)
            return 21 + u;
    }
    return std::nullopt;
}

// Rounds down where plain division rounds toward zero: -1 by 12 gives -1, not 0. The divisor must
// be positive.
qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 .. 12).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // Counts years from March, so January and February belong to the year before and a leap day
    // falls at the year's end. For 1970-01-01 this gives era 4, year 369 of the era and day 306 of
    // the year, and the sum comes to 0.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

QDate rolledDate(qint64 year, qint64 month, qint64 day)
{
    // By arithmetic on the first of the month: month 13 is January of the
    // next year, month 0 December of the year before, day 0 the last day of
    // the month before.
    const qint64 months = month - 1;
    year += floorDiv(months, 12);
    month = months - floorDiv(months, 12) * 12 + 1;
    constexpr qint64 UnixEpochJulianDay = 2440588;
    // The day is added as a plain offset, so 2023-02-30 becomes 1 February plus 29 days, 2 March.
    return QDate::fromJulianDay(daysFromCivil(year, month, 1) + (day - 1) + UnixEpochJulianDay);
}

} // namespace

std::optional<qint64> parseEpisodeNumberArabic(const QString &title)
{
    for (const auto &re : arabicPatterns()) {
        const auto m = re.match(title);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const qint64 value = m.capturedView(1).toLongLong(&ok);
        if (!ok)
            return std::nullopt; // too long for 64 bits: the later patterns are not tried
        return value;
    }
    return std::nullopt;
}

std::optional<qint64> parseEpisodeNumberChinese(const QString &title)
{
    static const QRegularExpression beforeUnit = pattern("(" YJ_CN "+)[集话期部]");
    static const QRegularExpression afterDi = pattern("第" YJ_WS "*(" YJ_CN "+)");
    // A match here is final even when its value cannot be read. "第十二回" has no listed unit after
    // the numerals and is left to the second pattern, which gives 12.
    if (const auto m = beforeUnit.match(title); m.hasMatch())
        return chineseValue(m.captured(1));
    if (const auto m = afterDi.match(title); m.hasMatch())
        return chineseValue(m.captured(1));
    return std::nullopt;
}

std::optional<QDate> parseEpisodeDate(const QString &title)
{
    static const QList<QRegularExpression> patterns = {
        pattern("([0-9]{4})-([0-9]{2})-([0-9]{2})"),
        pattern("([0-9]{4})([0-9]{2})([0-9]{2})"),
        pattern("([0-9]{4})年([0-9]{1,2})月([0-9]{1,2})日"),
    };
    for (const auto &re : patterns) {
        const auto m = re.match(title);
        if (m.hasMatch())
            return rolledDate(m.capturedView(1).toLongLong(), m.capturedView(2).toLongLong(),
                              m.capturedView(3).toLongLong());
    }
    return std::nullopt;
}

EpisodeSortKey parseEpisodeNumber(const QString &title)
{
    // The date comes last, so eight bare digits sort as a number; "2024年5月1日" matches no number
    // pattern and becomes a date.
    if (auto n = parseEpisodeNumberArabic(title))
        return {n, std::nullopt};
    if (auto n = parseEpisodeNumberChinese(title))
        return {n, std::nullopt};
    return {std::nullopt, parseEpisodeDate(title)};
}

int compareEpisodes(const EpisodeSortItem &a, const EpisodeSortItem &b)
{
    // Compares instead of subtracting, which could overflow for large 64-bit numbers.
    const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.number && b.number)
        return order(*a.number, *b.number);
    if (a.date && b.date)
        return order(a.date->toJulianDay(), b.date->toJulianDay());
    // Numbers first, then dates, then the keyless ones.
    const auto rank = [](const EpisodeSortItem &i) { return i.number ? 0 : (i.date ? 1 : 2); };
    if (rank(a) != rank(b))
        return order(rank(a), rank(b));
    // Reached only when both items are keyless. Equal numbers or dates gave 0 above, and the
    // stable sort keeps their input order.
    return order(a.position, b.position);
}

void logEpisodeSortFailure(const QString &error)
{
    qWarning().noquote() << "===== 排序失败，保持原顺序: " + error + " =====";
}

} // namespace yj
