/*
 * Turns episode titles into sort keys and orders them. parseEpisodeNumber() tries numbers in
 * Arabic digits, then Chinese numerals, and falls back on parseEpisodeDate() when neither gives a
 * number. compareEpisodes() then ranks two keys, using the input position only where neither has
 * one.
 */
#include "downloads/offline/EpisodeSort.h"

#include <QHash>
#include <QRegularExpression>

namespace yj {

std::optional<QDate> parseEpisodeDate(const QString &title)
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})")),
        QRegularExpression(QStringLiteral("(\\d{4})(\\d{2})(\\d{2})")),
        QRegularExpression(QStringLiteral("(\\d{4})年(\\d{1,2})月(\\d{1,2})日")),
    };
    for (const auto &re : patterns) {
        const auto m = re.match(title);
        if (!m.hasMatch())
            continue;
        bool a = false, b = false, c = false;
        const int y = m.captured(1).toInt(&a), mo = m.captured(2).toInt(&b), d = m.captured(3).toInt(&c);
        // Three converted fields settle the result, and the patterns after this one are not tried.
        if (a && b && c)
            return QDate(y, mo, d);
    }
    return std::nullopt;
}

EpisodeSortKey parseEpisodeNumber(const QString &title)
{
    // From the most explicit form to the loosest: "第12集 1080" gives 12 by the first pattern,
    // though the last one would take the 1080 at the end.
    static const QRegularExpression arabic[] = {
        QRegularExpression(QStringLiteral("第\\s*(\\d+)\\s*[集话期部]")),
        QRegularExpression(QStringLiteral("[Ee][Pp]\\s*(\\d+)")),
        QRegularExpression(QStringLiteral("^\\s*(\\d+)\\s*$")),
        QRegularExpression(QStringLiteral("[#\\[(]\\s*(\\d+)\\s*[\\])]")),
        QRegularExpression(QStringLiteral("(\\d+)(?:集|话|期|部)?$")),
    };
    for (const auto &re : arabic) {
        const auto m = re.match(title);
        if (!m.hasMatch())
            continue;
        // toInt() fails when the digits exceed the int range; the Chinese and date forms below are
        // still tried then.
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        if (ok)
            return {n, std::nullopt};
        break; // the first matching pattern decides
    }
    // Built once, for 0 to 30. "二十三" is entered with i = 2, so 21 + 2 = 23.
    static const QHash<QString, int> chinese = [] {
        QHash<QString, int> t;
        const QString digits = QStringLiteral("一二三四五六七八九");
        t.insert(QStringLiteral("零"), 0);
        t.insert(QStringLiteral("〇"), 0);
        for (int i = 0; i < 9; ++i)
            t.insert(digits.mid(i, 1), i + 1);
        t.insert(QStringLiteral("十"), 10);
        for (int i = 0; i < 9; ++i)
            t.insert(QStringLiteral("十") + digits.mid(i, 1), 11 + i);
        t.insert(QStringLiteral("二十"), 20);
        for (int i = 0; i < 9; ++i)
            t.insert(QStringLiteral("二十") + digits.mid(i, 1), 21 + i);
        t.insert(QStringLiteral("三十"), 30);
        return t;
    }();
    static const QRegularExpression withUnit(QStringLiteral("([零〇一二三四五六七八九十]+)[集话期部]"));
    static const QRegularExpression withPrefix(QStringLiteral("第\\s*([零〇一二三四五六七八九十]+)"));
    // A numeral followed by a unit wins; the "第" form is used only without one, as in "第十二", which
    // gives 12.
    auto m = withUnit.match(title);
    if (!m.hasMatch())
        m = withPrefix.match(title);
    if (m.hasMatch()) {
        const auto it = chinese.constFind(m.captured(1));
        if (it != chinese.constEnd())
            return {*it, std::nullopt};
    }
    if (const auto date = parseEpisodeDate(title))
        return {std::nullopt, date};
    return {};
}

int compareEpisodes(const EpisodeSortEntry &a, const EpisodeSortEntry &b)
{
    const auto &ka = a.key, &kb = b.key;
    // Equal numbers compare as 0, so it is the stable sort in sortEpisodesBy() that keeps their
    // input order.
    if (ka.number && kb.number)
        return *ka.number < *kb.number ? -1 : (*ka.number > *kb.number ? 1 : 0);
    if (ka.date && kb.date)
        return ka.date < kb.date ? -1 : (ka.date > kb.date ? 1 : 0);
    // Numbered before dated before neither.
    const int ra = ka.number ? 0 : (ka.date ? 1 : 2);
    const int rb = kb.number ? 0 : (kb.date ? 1 : 2);
    // The lower rank goes first: a number against a date is 0 - 1 = -1.
    if (ra != rb)
        return ra - rb;
    // Only two entries without a key get here, since equal ranks 0 and 1 have returned above.
    return a.index - b.index;
}

} // namespace yj
