#pragma once

#include "catalogue/detail/PlaybackLine.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace yj {

// The detail rules of a web source (XPath; "&&&" stands for a double quote)
// and the site's base address for links that are not absolute.
struct WebDetailRules {
    QString baseUrl;         // searchUrl
    QString blockRule;       // detaillist: one block per line, from the page root
    QString lineNameRule;    // detailxl: the line names, from the page root
    QString episodeNameRule; // detailjs: episode names, the block as root
    QString episodeLinkRule; // detailjsurl: episode links, the block as root
};

// Replaces every "&&&" by a double quote.
QString decodeRuleQuotes(QString rule);

// Extracts the lines of a detail page. Any fault (a rule the evaluator
// refuses, fewer line names than blocks, fewer links than episode names in a
// block, a page without an html element) gives no line at all.
PlaybackLines linesFromWebDetailPage(const QByteArray &page, const WebDetailRules &rules);

// Fetches the detail page (User-Agent = userAgent, 5 s) and extracts its lines;
// empty on any failure. Only http and https addresses are requested.
QCoro::Task<PlaybackLines> parseWebSourceDetail(QString detailUrl, QString userAgent,
                                                WebDetailRules rules);

} // namespace yj
