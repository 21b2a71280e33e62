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
    if (entries.size() < 2)
        return;
    // Last position of every url (absent urls share one key).
    QHash<QString, qsizetype> last;
    const QString absent = QStringLiteral("\x01absent");
    auto keyOf = [&](const BookChapterBean &c) { return c.url ? *c.url : absent; };
    for (qsizetype i = 0; i < entries.size(); ++i)
        last.insert(keyOf(entries[i]), i);
    if (last.value(keyOf(entries[0])) == 0)
        return;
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
        RuleParserSession session(page);
        const QString batch = session.parseRaw(*rules.chapterList);
        novelLog(QStringLiteral("目录解析开始 ") + logTime() + QStringLiteral("->") + rules.toString());
        const qint64 count = session.batchSize(batch);
        const QByteArray batchUtf8 = batch.toUtf8();
        const QByteArray nameRule = rules.chapterName.value_or(QString()).toUtf8();
        const QByteArray urlRule = rules.chapterUrl.value_or(QString()).toUtf8();
        out.reserve(count);
        for (qint64 i = 0; i < count; ++i) {
            BookChapterBean c;
            const QStringList names = session.parseStrForParent(batchUtf8, nameRule, i);
            if (!names.isEmpty())
                c.name = QString(names.first()).remove(QLatin1Char('\n'));
            const QStringList urls = session.parseStrForParent(batchUtf8, urlRule, i);
            if (!urls.isEmpty())
                c.url = urls.first();
            if (c.name && !c.name->isEmpty())
                out.append(std::move(c));
        }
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
    if (!address || address->isEmpty() || *address == QLatin1String("null"))
        return QString();
    const QString t = address->trimmed();
    if (t.startsWith(QLatin1String("http")))
        return t;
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
        if (rules.content && !rules.content->isEmpty())
            text = session.parseStr(rules.content).join(QLatin1Char('\n'));
        session.end();
    }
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
        const QChar c = replacement.at(i);
        if (c != QLatin1Char('$')) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        while (j < replacement.size() && replacement.at(j).isDigit() && replacement.at(j).unicode() < 128)
            ++j;
        if (j == i + 1)
            throw NovelError(QStringLiteral("替换规则错误:$ 后没有组号"));
        bool ok = false;
        const int n = replacement.mid(i + 1, j - i - 1).toInt(&ok);
        if (!ok || n > groups)
            throw NovelError(QStringLiteral("替换规则错误:没有组$") + replacement.mid(i + 1, j - i - 1));
        if (m.capturedStart(n) < 0)
            throw NovelError(QStringLiteral("替换规则错误:组$") + QString::number(n) + QStringLiteral("未参与匹配"));
        out += m.captured(n);
        i = j - 1;
    }
    return out;
}

} // namespace

QString applyReplaceRules(const QString &text, const QString &rule)
{
    if (rule.isEmpty() || !rule.startsWith(QLatin1String("##")))
        return text;
    const QStringList parts = rule.split(QStringLiteral("##"));
    if (parts.size() < 2)
        throw NovelError(QStringLiteral("无法解析的替换规则->") + rule);
    if (parts.size() >= 5)
        return text;
    // Unicode classes, so that \s also takes the no-break and ideographic spaces
    // of Chinese pages.
    const QRegularExpression re(parts[1],
                                QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!re.isValid())
        throw NovelError(QStringLiteral("替换规则错误:") + re.errorString() + QStringLiteral("->") + rule);
    const int groups = re.captureCount();
    const QString replacement = parts.size() >= 3 ? parts[2] : QString();
    const bool firstOnly = parts.size() == 4;
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    bool stopped = false;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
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
    return results.isEmpty() ? QString() : results.first();
}

} // namespace yj::novels
