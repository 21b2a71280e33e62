// The page rules of book sources over the rule parser: table of contents,
// chapter text with replace rules, next-page links, the book page's
// chapter-list address; and the decoding of every rule request's answer
// (GBK or UTF-8).
#include "FuzzSupport.h"

#include "novels/core/NovelError.h"
#include "novels/parser/PageRules.h"
#include "novels/requests/GbkText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj::novels;
    // Parts: page, then rules.
    const yj::fuzz::Input in(data, size, 5);
    const QString page = in.text(0);
    try {
        switch (in.selector % 5) {
        case 0: {
            BookTocRuleBean rules;
            rules.chapterList = in.text(1);
            rules.chapterName = in.text(2);
            rules.chapterUrl = in.text(3);
            (void)parseTocEntries(page, rules);
            break;
        }
        case 1: {
            BookContentRuleBean rules;
            rules.content = in.text(1);
            if (!in.bytes(2).isEmpty())
                rules.replaceRegex = in.text(2);
            (void)parseChapterContent(page, rules);
            (void)parseNextPageLink(page, in.text(3));
            break;
        }
        case 2:
            (void)applyReplaceRules(page, in.text(1));
            break;
        case 3: {
            BookInfoRuleBean rules;
            rules.tocUrl = in.text(1);
            const QString toc = evalFirstRuleResult(page, rules, in.text(2));
            (void)resolveAbsoluteUrl(in.text(2), toc);
            break;
        }
        case 4: {
            const QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", in.bytes(1)}};
            (void)decodeRuleResponse(in.bytes(0), headers);
            (void)gbkUrlEncode(in.text(0));
            break;
        }
        }
    } catch (const NovelError &) {
        // Reported to the user by the caller.
    }
    return 0;
}
