/*
 * Brings book-source JSON into the database from a link or from text, and can try out a single
 * source before it is saved. A fetched body goes to the shared BookSourceImporter, which parses it
 * and then saves the kept sources; one log covers both, cleared by the parse and extended by the
 * save, so it is read after the step it should show. One path returns an outcome struct, the other
 * reports each step through a progress callback. The trial runs search, chapter list and chapter
 * text in turn, each step feeding on the result of the one before.
 */
#include "novels/importer/SourceImport.h"

#include "frame/net/HttpClient.h"
#include "novels/content/ChapterText.h"
#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/importer/BookSourceImporter.h"
#include "novels/requests/RuleRequests.h"
#include "novels/requests/UrlTemplate.h"
#include "novels/search/BookSearcher.h"
#include "novels/toc/TocFetcher.h"
#include "platform/time/Clock.h"

#include <QTimer>

namespace yj::novels {

QCoro::Task<QString> fetchImportText(QString address)
{
    HttpRequest request;
    request.url = address;
    request.connectTimeoutMs = ImportFetchTimeoutMs;
    request.receiveTimeoutMs = ImportFetchTimeoutMs;
    request.responseType = HttpRequest::ResponseType::Text;
    // The bound covers the whole fetch: a reply that keeps sending a byte now
    // and then is cut off too.
    auto cancel = std::make_unique<HttpCancelToken>();
    // Lives in the coroutine frame, as the token does, so the timer's lambda can hold it by
    // reference across the co_await.
    bool timedOut = false;
    QTimer *bound = Clock::makeTimer(ImportFetchTimeoutMs, cancel.get(), true);
    QObject::connect(bound, &QTimer::timeout, cancel.get(), [&timedOut, token = cancel.get()] {
        timedOut = true;
        token->cancel();
    });
    bound->start();
    request.cancel = cancel.get();
    const HttpResult result = co_await HttpClient::send(std::move(request));
    // Stopped as soon as the answer is in, so the flag tested next can no longer change.
    bound->stop();
    // Tested before the result: a cancelled request may also come back as a failure, and its text
    // would hide that the time ran out.
    if (timedOut)
        throw NovelError(QStringLiteral("服务器响应超时"));
    if (!result.ok()) {
        // Asked only after a failure, to give an address the client does not fetch its own message
        // instead of a network error.
        if (!HttpClient::isFetchable(QUrl(address)))
            throw NovelError(QStringLiteral("不支持的链接:") + address);
        throw NovelError(describeNetworkError(*result.failure));
    }
    co_return result.reply->text;
}

SourceImportOutcome importText(const QString &text)
{
    SourceImportOutcome outcome;
    BookSourceImporter &importer = BookSourceImporter::instance();
    try {
        const QList<BookSourceBean> sources = importer.parseBookSourceJson(text);
        // Counts what the parse kept. An empty list still goes through the save, so the log is
        // collected the same way.
        outcome.parsed = int(sources.size());
        outcome.saved = importer.saveBookSources(sources);
        outcome.importLog = importer.importLogText();
        novelLog(outcome.importLog);
    } catch (const std::exception &e) {
        outcome.error = errorText(e);
    }
    return outcome;
}

QCoro::Task<SourceImportOutcome> importFromLink(QString url)
{
    QString body;
    try {
        body = co_await fetchImportText(url.trimmed());
    } catch (const std::exception &e) {
        // `fetched` stays false here, which tells a failed download from text that arrived but did
        // not import.
        SourceImportOutcome failed;
        failed.error = errorText(e);
        co_return failed;
    }
    SourceImportOutcome outcome = importText(body);
    outcome.fetched = true;
    co_return outcome;
}

QCoro::Task<void> importBookSources(QString address, bool verify, ImportProgress progress)
{
    // Called without a null check, unlike in validateBookSource: the caller must pass a callable,
    // since an empty std::function throws.
    progress(QStringLiteral("请求网络..."), false);
    BookSourceImporter &importer = BookSourceImporter::instance();
    QString body;
    try {
        body = co_await fetchImportText(address);
    } catch (const std::exception &e) {
        progress(QStringLiteral("网络异常 ") + errorText(e), true);
        co_return;
    }
    // A list that gives no source says first which element stopped it and
    // why: the log after it can run to thousands of lines.
    QList<BookSourceBean> sources;
    try {
        sources = importer.parseBookSourceJson(body);
    } catch (const std::exception &e) {
        progress(QStringLiteral("NULL 获取书源失败: ") + errorText(e) + QLatin1Char('\n') + importer.importLogText(), true);
        co_return;
    }
    if (sources.isEmpty()) {
        // A reference into the shared importer, which the next parse resets; it is used up before
        // anything can suspend.
        const std::optional<QString> &why = importer.parseFailure();
        progress(QStringLiteral("NULL 获取书源失败") + (why ? QStringLiteral(": ") + *why : QString()) + QLatin1Char('\n')
                     + importer.importLogText(),
                 true);
        co_return;
    }
    // Two or more sources are saved unverified even with `verify` set; only a list of exactly one
    // is tried out.
    if (sources.size() == 1 && verify) {
        bool passed = false;
        try {
            // The source is passed by value, so the rule encoding done for the trial never reaches
            // the record saved below.
            passed = co_await validateBookSource(sources.first(), progress);
        } catch (const std::exception &e) {
            novelLog(QStringLiteral("source import _verify error->") + errorText(e));
            progress(QStringLiteral("可能不兼容书源(T_T)"), true);
            progress(QStringLiteral("出错了!可能不兼容书源(T_T)"), true);
            co_return;
        }
        if (!passed) {
            progress(QStringLiteral("校验失败,可能不兼容书源(T_T)"), true);
            co_return;
        }
        progress(QStringLiteral("校验成功..."), false);
    }
    importer.saveBookSources(sources);
    novelLog(importer.importLogText());
    // A save that stopped is no success, however many sources went in before.
    if (const std::optional<QString> &failure = importer.saveFailure()) {
        progress(QStringLiteral("保存书源失败: ") + *failure, true);
        co_return;
    }
    progress(sources.size() == 1 ? QStringLiteral("导入成功...") : QStringLiteral("批量导入成功,请关闭..."), true);
}

namespace {

// Collects the hits of one keyword on the first result page. A source that yields no search
// request gives an empty list, the same as a search without hits.
QCoro::Task<QList<BookInfoBean>> searchForValidation(const BookSourceBean &source, const QString &key)
{
    QList<BookInfoBean> hits;
    std::optional<BookSearchUrlBean> request = buildSourceRequest(source);
    if (!request)
        co_return hits;
    UrlTemplateFiller filler;
    filler.variables.insert(QStringLiteral("page"), qint64(1));
    filler.variables.insert(QStringLiteral("key"), key);
    request->url = fillUrlTemplate(filler, request->url);
    // A request may have no body; the placeholders are filled only where there is one.
    if (request->body)
        request->body = fillUrlTemplate(filler, request->body);
    request->exactMatch = false;
    // Named locals: no temporaries with destructors inside a co_await.
    const HitHandler onHit = [&hits](const BookInfoBean &hit) { hits.append(hit); };
    const DoneHandler onDone;
    const BookSearchUrlBean filled = *request;
    co_await searchBooksWithSource(BookSearcher::instance(), filled, onHit, onDone, source);
    co_return hits;
}

} // namespace

QCoro::Task<bool> validateBookSource(BookSourceBean source, ImportProgress progress)
{
    // Sends only interim messages: the final one, with done true, is left to the caller, who knows
    // the returned verdict. A missing callback is allowed here.
    auto report = [&progress](const QString &text) {
        if (progress)
            progress(text, false);
    };
    // Must come before the requests are built and before the copy put into the book, so that every
    // step works with the encoded rules.
    source.encodeRulesForSearch();
    if (!buildSourceRequest(source))
        co_return false;
    QList<BookInfoBean> hits = co_await searchForValidation(source, QStringLiteral("我的"));
    // The second keyword is tried only when the first finds nothing, so one unlucky word does not
    // reject a source.
    if (hits.isEmpty()) {
        if (!buildSourceRequest(source))
            co_return false;
        hits = co_await searchForValidation(source, QStringLiteral("凡人修仙"));
    }
    if (hits.isEmpty()) {
        report(QStringLiteral("搜索书籍失败"));
        novelLog(QStringLiteral("source import _verify books.isEmpty"));
        co_return false;
    }

    BookInfoBean book = hits.first();
    book.source = source;
    // A source without an id leaves the hit's own sourceId in place; the book carries the source
    // itself either way.
    if (source.id)
        book.sourceId = *source.id;
    TocFetchOptions options;
    options.book = book;
    options.dontSave = true;
    // A failing chapter list fails the validation with its error.
    const QList<BookChapterBean> chapters
        = co_await TocFetcher::instance().fetchTableOfContents(book.id, book.sourceId, options);
    if (chapters.isEmpty()) {
        report(QStringLiteral("目录解析失败"));
        co_return false;
    }

    ChapterTextOptions text;
    text.source = source;
    text.url = chapters.first().url.value_or(QString());
    // With a single chapter there is no next address and the field stays unset; with two or more
    // it is that of the second.
    if (chapters.size() > 1)
        text.nextChapterUrl = chapters.at(1).url;
    QString content;
    try {
        content = co_await fetchChapterText(0, text);
    } catch (const std::exception &e) {
        // Unlike an error from the chapter list, one from the text is caught here and becomes a
        // plain false, with the cause only in the log.
        report(QStringLiteral("解析正文失败"));
        novelLog(QStringLiteral("source _verify content error->") + errorText(e));
        co_return false;
    }
    if (content.isEmpty()) {
        report(QStringLiteral("解析正文失败"));
        co_return false;
    }
    report(QStringLiteral("解析正文成功"));
    source.decodeRulesAfterSearch();
    co_return true;
}

} // namespace yj::novels
