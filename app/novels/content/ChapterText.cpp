/*
 * Serves a chapter's text from the database or downloads it page by page, following next-page
 * links and parsing each page with the content rules of its source. The text gathers in memory and
 * is written once, after the last page. The request headers travel from page to page in a value
 * that lives as long as one fetch.
 */
#include "novels/content/ChapterText.h"

#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/database/NovelDatabase.h"
#include "novels/parser/PageRules.h"
#include "novels/requests/RuleRequests.h"

namespace yj::novels {

namespace {

constexpr int MaxChapterPages = 10;

// One page of a chapter; the first page's headers (host included) are kept
// for the later pages.
QCoro::Task<QString> requestChapterPage(std::optional<HeaderMap> &carried, QString url)
{
    // `carried` is still empty on the first page, so a null pointer goes in; later pages pass the
    // headers of the page before. It is a reference held while the coroutine is suspended, so the
    // caller's variable must outlive the await.
    const HeaderMap headers = buildRuleHeaders(url, QLatin1String(HtmlContentType), carried ? &*carried : nullptr);
    carried = headers;
    novelLog(QStringLiteral("正文请求 ") + url + QLatin1Char(',') + headers.toString());
    RuleRequest r;
    r.url = url;
    r.headers = headers;
    r.connectTimeoutMs = ruleTimeouts().connectMs;
    r.sendTimeoutMs = ruleTimeouts().pageSendMs;
    r.receiveTimeoutMs = ruleTimeouts().pageReceiveMs;
    RuleResponse response;
    try {
        response = co_await sendRuleRequest(r);
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("正文请求错误[") + url + QStringLiteral("]:") + errorText(e);
        novelLog(text);
        throw NovelError(text);
    }
    // Other 2xx answers count as failures as well.
    if (response.status != 200) {
        const QString text = QStringLiteral("正文请求失败[") + QString::number(response.status) + QStringLiteral("] ") + url;
        novelLog(text);
        throw NovelError(text);
    }
    co_return response.text;
}

} // namespace

QCoro::Task<QString> getChapterContent(qint64 chapterId, std::optional<qint64> nextChapterId, bool forceRefresh)
{
    novelLog(QStringLiteral("企图获取章节内容 ") + QString::number(chapterId));
    const QString stored = NovelDatabase::instance().loadStoredChapterText(chapterId);
    // A chapter without a row also reads as empty here and goes on to the fetch.
    if (!stored.isEmpty() && !forceRefresh)
        co_return stored;
    ChapterTextOptions options;
    options.nextChapterId = nextChapterId;
    co_return co_await fetchChapterText(chapterId, options);
}

QCoro::Task<QString> fetchChapterText(qint64 chapterId, ChapterTextOptions options)
{
    NovelDatabase &db = NovelDatabase::instance();
    const BookSourceBean source = options.source ? *options.source : db.loadChapterSource(chapterId);
    const QString url = options.url ? *options.url : db.loadChapterUrl(chapterId);
    OptText nextChapterUrl = options.nextChapterUrl;
    if (!nextChapterUrl && options.nextChapterId)
        nextChapterUrl = db.loadChapterUrl(*options.nextChapterId);
    const BookContentRuleBean rules = contentRulesOf(source);

    try {
        std::optional<HeaderMap> carried;
        QString text;
        int pages = 0;
        OptText address = url;
        while (true) {
            // An empty address marks the end of the page chain.
            if (!address) {
                if (text.isEmpty())
                    throw NovelError(QStringLiteral("正文请求成功 解析失败"));
                if (chapterId > 0)
                    db.storeChapterText(chapterId, text);
                co_return text;
            }
            // Counted before the request: ten pages are fetched, and an eleventh address throws,
            // which discards the text of the first ten.
            if (++pages > MaxChapterPages)
                throw NovelError(QStringLiteral("正文分页超过十页"));
            const QString page = co_await requestChapterPage(carried, *address);
            if (page.isEmpty())
                throw NovelError(QStringLiteral("正文请求失败 null"));
            const QString pageText = parseChapterContent(page, rules);
            novelLog(QStringLiteral("完成解析正文 ") + *address + QStringLiteral(" -> ") + pageText.left(100)
                     + QStringLiteral("..."));
            text += pageText;
            if (!rules.nextContentUrl || rules.nextContentUrl->isEmpty()) {
                address.reset();
                continue;
            }
            const QString link = parseNextPageLink(page, *rules.nextContentUrl);
            if (link.trimmed().isEmpty() || link == QLatin1String("null")) {
                address.reset();
                continue;
            }
            // The link is resolved against the page it came from, because the comparison below
            // needs a full address.
            const QString next = resolveAbsoluteUrl(*address, link);
            novelLog(QStringLiteral("下一页链接 ") + next);
            // Without a known next chapter this test is skipped, and a link leading into that
            // chapter would be followed and its text appended.
            if (nextChapterUrl && next == *nextChapterUrl)
                address.reset();
            else
                address = next;
        }
    } catch (const std::exception &e) {
        // The log prints the failure's text form, "Exception: " + message.
        const QString text = errorText(e);
        novelLog(QStringLiteral("正文获取异常 Exception: ") + text);
        // Other exception types, such as those of a parser, leave here as NovelError too.
        throw NovelError(text);
    }
}

} // namespace yj::novels
