// Web sources: pages and rules. The search rules over a search reply (HTML,
// XML or suggestions), the detail rules over a detail page, and the XPath
// document with rules and blocks as the rules use it.
#include "FuzzSupport.h"
#include "FuzzReply.h"

#include "catalogue/web/WebDetailParser.h"
#include "catalogue/web/WebSearchRules.h"
#include "catalogue/web/XPathDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj;
    // Parts: the source (JSON) or the rules, then the page.
    const fuzz::Input in(data, size, 6);
    switch (in.selector % 4) {
    case 0: {
        const nlohmann::ordered_json source = fuzz::objectOf(in.bytes(0));
        const ReplyData reply = fuzz::replyOf(in.bytes(1), in.selector & 0x80);
        const SearchReply search =
            reply.isJson ? SearchReply::fromJson(reply.json) : SearchReply::fromText(reply.text);
        switch (webSearchWay(source)) {
        case WebSearchWay::Html: (void)parseWebHtmlHits(search, source); break;
        case WebSearchWay::Xml: (void)parseWebXmlHits(search, source); break;
        case WebSearchWay::Suggest: (void)parseSuggestHits(search, source); break;
        }
        (void)webSearchRequest(webSearchWay(source), QStringLiteral("关键词"), source);
        break;
    }
    case 1: {
        WebDetailRules rules;
        rules.baseUrl = in.text(1);
        rules.blockRule = decodeRuleQuotes(in.text(2));
        rules.lineNameRule = decodeRuleQuotes(in.text(3));
        rules.episodeNameRule = decodeRuleQuotes(in.text(4));
        rules.episodeLinkRule = decodeRuleQuotes(in.text(5));
        (void)linesFromWebDetailPage(in.bytes(0), rules);
        break;
    }
    case 2:
    case 3: {
        const bool xml = in.selector % 4 == 3;
        const auto doc = xml ? XPathDocument::parseXml(in.bytes(0)) : XPathDocument::parseHtml(in.bytes(0));
        if (!doc)
            break;
        (void)doc->rootName();
        const QString rule = in.text(1);
        (void)doc->tryTexts(rule);
        (void)doc->isValid(rule);
        int n = 0;
        for (const auto &block : doc->blocks(rule)) {
            if (++n > 8)
                break;
            (void)block->texts(in.text(2));
            (void)block->firstText(in.text(3));
        }
        break;
    }
    }
    return 0;
}
