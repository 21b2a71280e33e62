/*
 * Turns a web source's detail page into playback lines by XPath rules. The address is checked and
 * fetched first, then the page is parsed once, the block rule cuts it into one document per line,
 * and the episode rules run inside each of those. Names and links are matched by index, which is
 * why the list sizes are checked before anything is read from them.
 */
#include "catalogue/web/WebDetailParser.h"

#include "catalogue/detail/DetailRequests.h"
#include "catalogue/web/XPathDocument.h"
#include "frame/net/HttpHelpers.h"
#include "frame/net/HttpTypes.h"

#include <QtDebug>

#include <optional>

namespace yj {

namespace {

// The texts a rule gives: those of its attribute and text steps. A rule that
// selects elements gives no text for them. nullopt when the rule is refused.
std::optional<QStringList> ruleTexts(const XPathDocument &doc, const QString &rule)
{
    if (!doc.isValid(rule))
        return std::nullopt;
    QStringList all = doc.texts(rule);
    if (all.isEmpty())
        return all;
    // `[self::*]` keeps only elements, so `//a/@href` counts 0 and its texts stand. The
    // parentheses keep a union inside one expression. For a rule that gives a string the count
    // itself is refused, which reads as 0 as well.
    const QString countRule = QStringLiteral("count((") + rule + QStringLiteral(")[self::*])");
    const int elements = doc.firstText(countRule).toInt();
    if (elements > 0 && elements >= all.size())
        return QStringList();
    return all;
}

QString episodeUrl(const QString &link, const QString &base)
{
    if (link.contains(QLatin1String("http")))
        return link;
    // Joined as plain text with no slash added, so one of the two has to bring it.
    return base + link;
}

} // namespace

QString decodeRuleQuotes(QString rule)
{
    rule.replace(QLatin1String("&&&"), QLatin1String("\""));
    return rule;
}

PlaybackLines linesFromWebDetailPage(const QByteArray &page, const WebDetailRules &rules)
{
    const auto doc = XPathDocument::parseHtml(page);
    // An empty page can still give a document, but one without a root; its null rootName ends the
    // work here.
    if (!doc || doc->rootName() != QLatin1String("html"))
        return {};

    const QString blockRule = decodeRuleQuotes(rules.blockRule);
    const QString lineNameRule = decodeRuleQuotes(rules.lineNameRule);
    const QString episodeNameRule = decodeRuleQuotes(rules.episodeNameRule);
    const QString episodeLinkRule = decodeRuleQuotes(rules.episodeLinkRule);

    if (!doc->isValid(blockRule))
        return {};
    const auto blocks = doc->blocks(blockRule);
    const auto lineNames = ruleTexts(*doc, lineNameRule);
    // Block i takes line name i. Spare names are ignored: 3 blocks and 5 names use the first 3.
    if (!lineNames || qsizetype(blocks.size()) > lineNames->size())
        return {};

    PlaybackLines lines;
    lines.reserve(qsizetype(blocks.size()));
    for (size_t i = 0; i < blocks.size(); ++i) {
        const XPathDocument &block = *blocks[i];
        // The block is a document of its own, so even a rule starting with `//` finds only this
        // block's episodes.
        const auto names = ruleTexts(block, episodeNameRule);
        const auto links = ruleTexts(block, episodeLinkRule);
        // A block with no episode names passes and becomes a line with an empty playurl.
        if (!names || !links || links->size() < names->size())
            return {};
        PlaybackLine line;
        line.xlname = lineNames->at(qsizetype(i));
        line.playurl.reserve(names->size());
        for (qsizetype j = 0; j < names->size(); ++j)
            line.playurl.push_back(EpisodeLink{names->at(j), episodeUrl(links->at(j), rules.baseUrl)});
        lines.push_back(std::move(line));
    }
    return lines;
}

QCoro::Task<PlaybackLines> parseWebSourceDetail(QString detailUrl, QString userAgent, WebDetailRules rules)
{
    if (!isRequestableDetailAddress(detailUrl)) {
        qWarning().noquote() << "详情地址不是 http 或 https，不请求:" << detailUrl;
        co_return PlaybackLines{};
    }
    const auto reply = co_await getWithHeaders(detailUrl, userAgent, DetailRequestSeconds);
    if (!reply || reply->isJson)
        co_return PlaybackLines{};
    co_return linesFromWebDetailPage(reply->text.toUtf8(), rules);
}

} // namespace yj
