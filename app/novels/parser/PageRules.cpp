/*
 * Applies the rule records of a book source to fetched pages: chapter list, chapter-list address,
 * chapter text and next-page link. Each page function opens a RuleParserSession in an inner block,
 * copies the results out and ends the session before it works on them further. Chapter text may
 * then pass through applyReplaceRules, which translates the rule's ECMAScript pattern with
 * replacePatternForEngine, compiles it and expands the replacement for each match it handles.
 * Nothing is kept between calls; errors leave as exceptions. Addresses come back as the page gave
 * them, and resolveAbsoluteUrl is a separate step for the caller.
 */
#include "novels/parser/PageRules.h"

#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/parser/RuleParserSession.h"
#include "novels/requests/UrlTemplate.h"
#include "platform/time/WallClock.h"

#include <QHash>
#include <QRegularExpression>

namespace yj::novels {

QString logTime() { return WallClock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

void cutLeadingBlock(QList<BookChapterBean> &entries)
{
    // Finds the first entry whose url does not occur again later and removes everything before it.
    // With urls 9, 8, 1, 2, 8, 9 the last positions of 9 and 8 are 5 and 4, so the scan stops at
    // index 2 and leaves 1, 2, 8, 9.
    if (entries.size() < 2)
        return;
    // Last position of every url (absent urls share one key).
    QHash<QString, qsizetype> last;
    // An absent url needs a key of its own, or it would count as equal to a url that is present
    // but empty.
    const QString absent = QStringLiteral("\x01absent");
    auto keyOf = [&](const BookChapterBean &c) { return c.url ? *c.url : absent; };
    for (qsizetype i = 0; i < entries.size(); ++i)
        last.insert(keyOf(entries[i]), i);
    // A first entry that never comes back means there is no leading block, so the list stays as it
    // is.
    if (last.value(keyOf(entries[0])) == 0)
        return;
    // The scan always finds a stop, at the latest at the final entry, which is its own last
    // occurrence. At least one entry therefore remains.
    for (qsizetype p = 1; p < entries.size(); ++p) {
        if (last.value(keyOf(entries[p])) == p) {
            entries.remove(0, p);
            return;
        }
    }
}

QList<BookChapterBean> parseTocEntries(const QString &page, const BookTocRuleBean &rules)
{
    if (!rules.chapterList)
        throw NovelError(QStringLiteral("目录规则缺少chapterList"));
    QList<BookChapterBean> out;
    {
        // The block ends the parser's transaction before the list is trimmed; from there on only
        // copied strings are used.
        RuleParserSession session(page);
        const QString batch = session.parseRaw(*rules.chapterList);
        novelLog(QStringLiteral("目录解析开始 ") + logTime() + QStringLiteral("->") + rules.toString());
        const qint64 count = session.batchSize(batch);
        // The batch id and both rules are converted once here, because the loop would otherwise
        // encode them again for each entry. A missing rule becomes an empty one, which yields no
        // results.
        const QByteArray batchUtf8 = batch.toUtf8();
        const QByteArray nameRule = rules.chapterName.value_or(QString()).toUtf8();
        const QByteArray urlRule = rules.chapterUrl.value_or(QString()).toUtf8();
        out.reserve(count);
        for (qint64 i = 0; i < count; ++i) {
            BookChapterBean c;
            const QStringList names = session.parseStrForParent(batchUtf8, nameRule, i);
            // Only the first result counts. The copy is needed because the result list is const
            // and remove() edits in place.
            if (!names.isEmpty())
                c.name = QString(names.first()).remove(QLatin1Char('\n'));
            const QStringList urls = session.parseStrForParent(batchUtf8, urlRule, i);
            if (!urls.isEmpty())
                c.url = urls.first();
            // The name alone decides whether an entry is kept; one with a name but no url stays in
            // the list with an absent url.
            if (c.name && !c.name->isEmpty())
                out.append(std::move(c));
        }
        // The batch was taken from the page's transaction, so it is given back first. Ending
        // explicitly also lets an error reach the caller, which the session's destructor would
        // swallow.
        session.endBatch(batch);
        session.end();
        novelLog(QStringLiteral("目录解析结束 ") + logTime());
    }
    cutLeadingBlock(out);
    novelLog(QStringLiteral("解析的总目录") + QString::number(out.size()));
    return out;
}

QString evalFirstRuleResult(const QString &page, const BookInfoRuleBean &rules, const QString &baseUrl)
{
    QStringList results;
    {
        RuleParserSession session(page);
        results = session.parseStr(rules.tocUrl);
        session.end();
    }
    // An empty first result is still an answer and is returned; only an empty list or the literal
    // text "null" leads to the template.
    if (!results.isEmpty() && results.first() != QLatin1String("null"))
        return results.first();
    UrlTemplateFiller filler;
    filler.variables.insert(QStringLiteral("baseUrl"), baseUrl);
    return fillUrlTemplate(filler, rules.tocUrl);
}

// The first "http://…" or "https://…" in the base up to its path or query
// (the scheme and host with any port), or the whole base when it holds none.
// Runs once per chapter entry, so it scans instead of matching a pattern.
static QString originOf(const QString &base)
{
    for (qsizetype at = base.indexOf(QLatin1String("http")); at >= 0; at = base.indexOf(QLatin1String("http"), at + 1)) {
        qsizetype rest = at + 4;
        if (rest < base.size() && base.at(rest) == QLatin1Char('s'))
            ++rest;
        if (QStringView(base).mid(rest).startsWith(QLatin1String("://"))) {
            qsizetype end = rest + 3;
            while (end < base.size() && base.at(end) != QLatin1Char('/') && base.at(end) != QLatin1Char('?'))
                ++end;
            return base.mid(at, end - at);
        }
    }
    return base;
}

QString resolveAbsoluteUrl(const QString &base, const OptText &address)
{
    // The text "null" is treated like a missing address, so a rule result can be passed in
    // unchecked.
    if (!address || address->isEmpty() || *address == QLatin1String("null"))
        return QString();
    const QString t = address->trimmed();
    if (t.startsWith(QLatin1String("http")))
        return t;
    // This test must come before the one for a single slash, which would also accept "//host/x"
    // and put the base's origin in front of it. Here only the scheme is taken from the base.
    if (t.startsWith(QLatin1String("//")))
        return (base.startsWith(QLatin1String("https")) ? QStringLiteral("https:") : QStringLiteral("http:")) + t;
    if (t.startsWith(QLatin1Char('/'))) {
        return originOf(base) + t;
    }
    QString joined = base;
    if (!base.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    joined += t;
    return joined.trimmed();
}

QString parseChapterContent(const QString &page, const BookContentRuleBean &rules)
{
    novelLog(QStringLiteral("开始解析正文 ") + rules.toString());
    QString text;
    {
        RuleParserSession session(page);
        // Without a content rule the text stays empty, but a replace rule is still applied to it
        // below.
        if (rules.content && !rules.content->isEmpty())
            text = session.parseStr(rules.content).join(QLatin1Char('\n'));
        session.end();
    }
    // The rule sees the joined text, not the single results, so a pattern can match across the
    // "\n" between two of them.
    if (rules.replaceRegex && !rules.replaceRegex->isEmpty())
        return applyReplaceRules(text, *rules.replaceRegex);
    return text;
}

namespace {

// The replacement text for one match: "$" followed by all its digits is that
// group; anything else is copied.
QString expandReplacement(const QString &replacement, const QRegularExpressionMatch &m, int groups)
{
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        // In "a$1b" the "$" is at 1 and the digit scan stops at 3, so group 1 is inserted and the
        // loop goes on with "b". "$12" means group 12, never group 1 followed by a "2", and "$0"
        // is the whole match.
        const QChar c = replacement.at(i);
        if (c != QLatin1Char('$')) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        // isDigit() also accepts the digits of other scripts, hence the extra limit to ASCII.
        while (j < replacement.size() && replacement.at(j).isDigit() && replacement.at(j).unicode() < 128)
            ++j;
        if (j == i + 1)
            throw NovelError(QStringLiteral("替换规则错误:$ 后没有组号"));
        bool ok = false;
        const int n = replacement.mid(i + 1, j - i - 1).toInt(&ok);
        // A number too large for an int fails the conversion and ends in the same error as a group
        // the pattern lacks.
        if (!ok || n > groups)
            throw NovelError(QStringLiteral("替换规则错误:没有组$") + replacement.mid(i + 1, j - i - 1));
        // A group that took no part has start -1, while one that matched an empty text has a real
        // position and inserts nothing.
        if (m.capturedStart(n) < 0)
            throw NovelError(QStringLiteral("替换规则错误:组$") + QString::number(n) + QStringLiteral("未参与匹配"));
        out += m.captured(n);
        // The loop's own increment then lands on the first character after the digits.
        i = j - 1;
    }
    return out;
}

} // namespace

namespace {

// ECMAScript's white space and line terminators as members of a class.
const QString &ecmaWhiteSpace()
{
    // The members come without brackets so that callers can place them in a plain class, in a
    // negated one or behind other members.
    static const QString members = QStringLiteral(
        "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    return members;
}

// "\uXXXX" at `at` (the backslash) as the engine's "\x{XXXX}", or "".
QString unicodeEscapeAt(const QString &p, qsizetype at)
{
    if (at + 6 > p.size() || p.at(at + 1) != QLatin1Char('u'))
        return {};
    const QString digits = p.mid(at + 2, 4);
    for (const QChar d : digits) {
        const char16_t u = d.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return {};
    }
    return QStringLiteral("\\x{") + digits + QLatin1Char('}');
}

// True for the escapes that stand for a whole set of characters. Such a set cannot be the end of a
// range, which is why rewriteClass treats a hyphen beside one as plain.
bool isClassEscape(QChar e)
{
    return e == QLatin1Char('d') || e == QLatin1Char('D') || e == QLatin1Char('w') || e == QLatin1Char('W')
        || e == QLatin1Char('s') || e == QLatin1Char('S');
}

// The class that starts with "[" at i, appended to out; returns the index
// after its "]".
qsizetype rewriteClass(const QString &p, qsizetype i, QString &out)
{
    const qsizetype n = p.size();
    qsizetype j = i + 1;
    bool negated = false;
    if (j < n && p.at(j) == QLatin1Char('^')) {
        negated = true;
        ++j;
    }
    // PCRE2 would read a "]" in first place as a member and look for a later one to close the
    // class, so both empty forms need a replacement.
    if (j < n && p.at(j) == QLatin1Char(']')) {
        // "[]" matches nothing, "[^]" any character.
        out += negated ? QStringLiteral("[\\s\\S]") : QStringLiteral("(?!)");
        return j + 1;
    }
    // Members are collected one by one so that a range hyphen, stored as "-", can still be turned
    // into "\-" once its neighbour is known. "[a-\d]" ends up as "[a\-\d]".
    QStringList items;
    // \s and \S are only noted here, because they are written out as explicit white space after
    // the loop.
    bool space = false;
    bool nonSpace = false;
    bool afterClassEscape = false; // a hyphen right after \d, \w or \s is a plain one
    const QString hyphen = QStringLiteral("-");
    const QString plainHyphen = QStringLiteral("\\-");
    while (j < n && p.at(j) != QLatin1Char(']')) {
        const QChar c = p.at(j);
        if (c == QLatin1Char('\\') && j + 1 < n) {
            const QChar e = p.at(j + 1);
            if (isClassEscape(e)) {
                // ... and so is one right before them.
                if (!items.isEmpty() && items.last() == hyphen)
                    items.last() = plainHyphen;
                if (e == QLatin1Char('s'))
                    space = true;
                else if (e == QLatin1Char('S'))
                    nonSpace = true;
                else
                    items.append(p.mid(j, 2));
                afterClassEscape = true;
                j += 2;
                continue;
            }
            const QString unicode = unicodeEscapeAt(p, j);
            // The escape is stored as one item: "\]" does not close the class, and an escaped
            // hyphen is not mistaken for a range.
            items.append(unicode.isEmpty() ? p.mid(j, 2) : unicode);
            j += unicode.isEmpty() ? 2 : 6;
            afterClassEscape = false;
            continue;
        }
        if (c == QLatin1Char('-') && afterClassEscape)
            items.append(plainHyphen);
        else if (c == QLatin1Char('[') || c == QLatin1Char('^'))
            items.append(QLatin1Char('\\') + c); // plain characters here, never a POSIX class or a negation
        else
            items.append(c);
        afterClassEscape = false;
        ++j;
    }
    if (j >= n) { // unterminated: the engine reports it
        out += p.mid(i);
        return n;
    }
    if (!space && !nonSpace) {
        out += QLatin1Char('[') + QString(negated ? QStringLiteral("^") : QString()) + items.join(QString())
            + QLatin1Char(']');
        return j + 1;
    }
    // The white space goes after the other members: a hyphen at either end
    // of them must stay a plain one.
    if (!items.isEmpty() && items.first() == hyphen)
        items.first() = plainHyphen;
    if (!items.isEmpty() && items.last() == hyphen)
        items.last() = plainHyphen;
    QString members = items.join(QString());
    if (space)
        members += ecmaWhiteSpace();
    const QString ws = ecmaWhiteSpace();
    // A set and the complement of white space cannot share one class, so \S beside other members
    // becomes an alternation: "[\Sx]" gives "[x]" or anything but white space. Negated, it is
    // white space that fails a lookahead for the members. With both \s and \S the members hold the
    // white space, so "[\s\S]" matches any character and "[^\s\S]" none. The enclosing group keeps
    // a following quantifier on the whole.
    if (!nonSpace)
        out += QLatin1Char('[') + QString(negated ? QStringLiteral("^") : QString()) + members + QLatin1Char(']');
    else if (members.isEmpty())
        out += negated ? QLatin1Char('[') + ws + QLatin1Char(']') : QStringLiteral("[^") + ws + QLatin1Char(']');
    else if (!negated) // a member, or anything but white space
        out += QStringLiteral("(?:[") + members + QStringLiteral("]|[^") + ws + QStringLiteral("])");
    else // white space that is no member
        out += QStringLiteral("(?:(?![") + members + QStringLiteral("])[") + ws + QStringLiteral("])");
    return j + 1;
}

} // namespace

QString replacePatternForEngine(const QString &pattern)
{
    QString out;
    out.reserve(pattern.size());
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = pattern.at(i);
        // Only an unescaped "[" arrives here, since the escape branches below consume "\[" as a
        // pair.
        if (c == QLatin1Char('[')) {
            i = rewriteClass(pattern, i, out);
            continue;
        }
        // A lone backslash at the very end is copied too and left to the engine to judge.
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar e = pattern.at(i + 1);
        if (e == QLatin1Char('s')) {
            out += QLatin1Char('[') + ecmaWhiteSpace() + QLatin1Char(']');
            i += 2;
        } else if (e == QLatin1Char('S')) {
            out += QStringLiteral("[^") + ecmaWhiteSpace() + QLatin1Char(']');
            i += 2;
        } else if (const QString unicode = unicodeEscapeAt(pattern, i); !unicode.isEmpty()) {
            out += unicode;
            i += 6;
        } else if (e == QLatin1Char('Q')) {
            // The engine takes everything up to "\E" as it stands.
            const qsizetype end = pattern.indexOf(QLatin1String("\\E"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(pattern).mid(i, stop - i);
            i = stop;
        } else {
            // Both characters are consumed together. For an escaped backslash followed by "s" this
            // keeps the second backslash from being read as the start of \s.
            out += c;
            out += e;
            i += 2;
        }
    }
    return out;
}

QString applyReplaceRules(const QString &text, const QString &rule)
{
    // Text without the leading "##" is not a replace rule. Splitting at "##" puts an empty part
    // first, so the pattern is part 1 and the replacement part 2.
    if (rule.isEmpty() || !rule.startsWith(QLatin1String("##")))
        return text;
    const QStringList parts = rule.split(QStringLiteral("##"));
    if (parts.size() < 2)
        throw NovelError(QStringLiteral("无法解析的替换规则->") + rule);
    if (parts.size() >= 5)
        return text;
    // \s takes the no-break and ideographic spaces of Chinese pages; \w, \d
    // and \b stay ASCII, as in the rule's ECMAScript syntax.
    const QRegularExpression re(replacePatternForEngine(parts[1]), QRegularExpression::MultilineOption);
    if (!re.isValid())
        throw NovelError(QStringLiteral("替换规则错误:") + re.errorString() + QStringLiteral("->") + rule);
    const int groups = re.captureCount();
    // Without a replacement part the matches are deleted. The closing "##" of the first-match form
    // adds an empty fourth part: on "a1b2", "##\d##-" gives "a-b-" and "##\d##-##" gives "a-b2".
    const QString replacement = parts.size() >= 3 ? parts[2] : QString();
    const bool firstOnly = parts.size() == 4;
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    bool stopped = false;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The text between the previous match and this one is copied unchanged; `last` marks how
        // much of the input is already dealt with.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += expandReplacement(replacement, m, groups);
        last = m.capturedEnd();
        if (firstOnly) {
            stopped = true;
            break;
        }
    }
    // The iterator also ends when the engine gives up (its match or depth
    // limit): that is no "nothing left to replace".
    if (!stopped && !it.isValid())
        throw NovelError(QStringLiteral("替换规则错误:匹配超出引擎限制->") + rule);
    // Adds what follows the last match, or the whole text when nothing matched.
    out += QStringView(text).mid(last);
    return out;
}

QString parseNextPageLink(const QString &page, const QString &rule)
{
    novelLog(QStringLiteral("解析下一页的链接 rule->") + rule);
    QStringList results;
    {
        RuleParserSession session(page);
        results = session.parseStr(rule);
        session.end();
    }
    // Unlike evalFirstRuleResult this does not filter the text "null"; resolveAbsoluteUrl turns it
    // into an empty address.
    return results.isEmpty() ? QString() : results.first();
}

} // namespace yj::novels
