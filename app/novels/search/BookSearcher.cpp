/*
 * Runs a book search across the enabled sources and turns their answer pages into hits.
 * runBookSearchRounds prepares the requests up front and starts them as gate slots come free.
 * searchBooksWithSource sends one request and, on status 200, takes the page lock and hands the
 * page to parseSearchResponse. That applies the rules on a worker through parseSearchResults, then
 * stores and reports the hits one by one. The shared BookSearcher ties this together: its tokens
 * decide whether a search goes on, its gate how many requests run, its lock whose page is handled
 * next.
 */
#include "novels/search/BookSearcher.h"

#include "frame/net/HttpClient.h"
#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/database/NovelDatabase.h"
#include "novels/parser/PageRules.h"
#include "novels/parser/RuleParserSession.h"
#include "novels/requests/GbkText.h"
#include "novels/requests/UrlTemplate.h"
#include "platform/threads/WorkerPriority.h"
#include "platform/time/Clock.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QCoroTimer>
#include <QTimer>
#include <memory>

namespace yj::novels {

namespace {

// Bounds a single request, not the whole search: each 302 followed by searchBooksWithSource starts
// a fresh 8 seconds.
constexpr int SearchBoundMs = 8000;
constexpr int MaxRedirects = 10;

BookSearcher *g_searcher = nullptr;

// Strips a leading author label, so "作 者： X" becomes "X". The pattern is anchored at the start,
// hence the trim before it; a label without a colon stays. A text that is only the label becomes
// empty, and parseSearchResults then drops the hit.
QString cleanAuthor(const QString &author)
{
    static const QRegularExpression label(QStringLiteral("^(作者|作\\s*者)\\s*[:：]\\s*"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString a = author.trimmed();
    a.remove(label);
    return a.trimmed();
}

} // namespace

// Created on first use and not deleted here, because running coroutines keep a reference to it
// across their suspensions.
BookSearcher &BookSearcher::instance()
{
    if (!g_searcher)
        g_searcher = new BookSearcher;
    return *g_searcher;
}

void BookSearcher::resetForTests()
{
    // Work of the old instance may still be under way (a fetch whose answer
    // comes after the test): it keeps running against the retired instance,
    // which stays until the process ends.
    static auto *retired = new QList<BookSearcher *>; // never freed: still reachable at exit
    if (g_searcher)
        retired->append(g_searcher);
    g_searcher = nullptr;
}

QList<BookInfoBean> parseSearchResults(const SearchParseInput &input)
{
    const BookSearchRuleBean &rules = input.rules;
    novelLog(QStringLiteral("搜索解析规则->[") + rules.toString() + QLatin1Char(']'));
    QList<BookInfoBean> hits;
    try {
        RuleParserSession session(input.response);
        if (!rules.bookList)
            throw NovelError(QStringLiteral("缺少bookList规则"));
        const QString batch = session.parseRaw(*rules.bookList);
        const qint64 count = session.batchSize(batch);
        // Runs one field rule on element i and keeps the first text it gives. Null means no rule
        // or no result, while an empty text counts as a value; the fallback and the checks below
        // depend on that difference.
        auto first = [&](const OptText &rule, qint64 i) -> OptText {
            if (!rule || rule->isEmpty())
                return std::nullopt;
            const QStringList r = session.parseStrForParent(batch, rule, i);
            return r.isEmpty() ? OptText() : OptText(r.first());
        };
        for (qint64 i = 0; i < count; ++i) {
            BookInfoBean hit;
            hit.id = 0;
            hit.name = first(rules.name, i);
            hit.author = first(rules.author, i);
            const OptText kind = first(rules.kind, i);
            // A kind of several lines becomes one line, "A\nB" giving "A|B"; without a kind the
            // field holds an empty text.
            hit.kind = kind ? QString(*kind).replace(QLatin1Char('\n'), QLatin1Char('|')) : QString();
            hit.intro = first(rules.intro, i);
            hit.lastChapter = first(rules.lastChapter, i);
            hit.wordCount = first(rules.wordCount, i);
            hit.bookUrl = first(rules.bookUrl, i);
            // The table-of-contents address stands in only when the book address is null. An empty
            // book address does not fall back, and the hit is dropped below.
            if (!hit.bookUrl)
                hit.bookUrl = first(rules.tocUrl, i);
            hit.coverUrl = first(rules.coverUrl, i);
            // The null check has to come before the dereferences below. The second check is needed
            // because trimming and label removal can leave nothing.
            if (!hit.name || !hit.author || !hit.bookUrl)
                continue;
            hit.name = hit.name->trimmed();
            hit.author = cleanAuthor(*hit.author);
            if (hit.name->isEmpty() || hit.author->isEmpty() || hit.bookUrl->isEmpty())
                continue;
            hits.append(std::move(hit));
        }
        session.endBatch(batch);
        session.end();
    } catch (const std::exception &e) {
        novelLog(QStringLiteral("搜索解析错误:") + errorText(e));
    }
    return hits;
}

QCoro::Task<void> parseSearchResponse(QString page, BookSearchUrlBean request, HitHandler onHit,
                                      std::optional<BookSourceBean> validatedSource)
{
    std::optional<BookSourceBean> source = validatedSource;
    // An id in the request takes precedence: the rules then come from the stored source even if
    // validatedSource was given. validatedSource still decides further down whether hits are
    // stored.
    if (request.sourceId)
        source = NovelDatabase::instance().loadSourceById(*request.sourceId);
    const QString logId = QString::number(request.sourceId.value_or(-1));
    QElapsedTimer started;
    started.start();
    novelLog(QStringLiteral("解析搜索返回内容：") + logId + QLatin1Char('|') + logTime());
    // Thrown outside the try below, so it reaches searchBooksWithSource, which frees the page lock
    // and logs it.
    if (!source)
        throw NovelError(QStringLiteral("书源不存在"));
    SearchParseInput input{page, request.url, searchRulesOf(*source)};
    novelLog(QStringLiteral("解析搜索返回内容开始：") + logId + QLatin1Char('|') + QString::number(started.elapsed()));
    try {
        // The page is read on a worker (the page lock stays held meanwhile);
        // its hits are stored here, in the page's order.
        QFuture<QList<BookInfoBean>> parsing = runOnWorker(backgroundPool(), [input] { return parseSearchResults(input); });
        const QList<BookInfoBean> parsed = co_await parsing;
        novelLog(QStringLiteral("解析搜索返回内容结束：") + logId + QLatin1Char('|') + QString::number(started.elapsed()));
        novelLog(QStringLiteral("解析搜索返回内容完成：") + logId + QLatin1Char('|') + QString::number(started.elapsed()));
        for (BookInfoBean hit : parsed) {
            // Relative addresses resolve against the address last requested, which after a
            // followed 302 is the redirect target rather than the source's own search address.
            hit.bookUrl = resolveAbsoluteUrl(request.url, hit.bookUrl);
            hit.coverUrl = resolveAbsoluteUrl(request.url, hit.coverUrl);
            // Only hits of a regular search are tied to their source, filtered and stored. With
            // validatedSource they go straight to onHit and keep id 0.
            if (!validatedSource) {
                hit.sourceId = source->id.value_or(-1);
                hit.source = source;
                if (!hit.name || !hit.author || hit.bookUrl->isEmpty())
                    continue;
                hit.name = hit.name->trimmed();
                hit.author = cleanAuthor(*hit.author);
                // Exact match wants full equality of both the trimmed name and the cleaned author,
                // so a caller that sets exactMatch must supply the author too.
                if (request.exactMatch && (hit.name != request.matchName || hit.author != request.matchAuthor))
                    continue;
                // Storing comes before reporting, so that onHit receives the hit with its database
                // id.
                hit.id = NovelDatabase::instance().upsertSearchedBook(hit);
            }
            if (onHit)
                onHit(hit);
            // Back to the event loop between hits: the pages of up to eight
            // sources arriving together are stored interleaved instead of
            // holding the loop for all of them at once.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    } catch (const std::exception &e) {
        novelLog(QStringLiteral("搜索解析错误[") + source->bookSourceName + QLatin1Char(',') + source->bookSourceUrl
                 + QStringLiteral("]:") + errorText(e));
    }
}

QCoro::Task<void> searchBooksWithSource(BookSearcher &searcher, BookSearchUrlBean request, HitHandler onHit,
                                        DoneHandler onDone, std::optional<BookSourceBean> validatedSource)
{
    // Each pass sends one request. Passes 0 to 9 may follow a 302; a 302 on pass 10 falls through
    // to the throw, so at most eleven requests go out.
    for (int redirects = 0;; ++redirects) {
        // Declared outside the try so that the handler can log it; it is updated once the address
        // has been encoded.
        QString failureUrl = request.url;
        try {
            const HeaderMap headers
                = buildRuleHeaders(request.url, QLatin1String(HtmlContentType), &request.headers);
            if (request.charset == QLatin1String("gbk")) {
                request.url = *gbkUrlEncode(request.url);
                request.body = gbkUrlEncode(request.body);
            }
            failureUrl = request.url;
            novelLog(QStringLiteral("搜索书籍:") + request.toString() + QLatin1Char(',') + headers.toString());

            // The 8 s bound ends the search and cancels the request.
            auto cancel = std::make_unique<HttpCancelToken>();
            // Tells a cancel by the timer from other request failures, which surface as the same
            // exception type. The slot writes to this local by reference; its connection ends with
            // the token, which belongs to the same pass.
            bool boundHit = false;
            QTimer *bound = Clock::makeTimer(SearchBoundMs, cancel.get(), true);
            QObject::connect(bound, &QTimer::timeout, cancel.get(), [&boundHit, token = cancel.get()] {
                boundHit = true;
                token->cancel();
            });
            bound->start();

            RuleRequest rr;
            rr.url = request.url;
            rr.method = request.method;
            rr.body = request.body.value_or(QString()).toUtf8();
            rr.headers = headers;
            rr.connectTimeoutMs = ruleTimeouts().searchConnectMs;
            rr.sendTimeoutMs = ruleTimeouts().sendMs;
            rr.receiveTimeoutMs = ruleTimeouts().receiveMs;
            // The client follows redirects for GET only. For other methods such as POST the 302
            // comes back here and is turned into a GET below.
            rr.followRedirects = request.method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0;
            rr.cancel = cancel.get();
            RuleResponse response;
            try {
                response = co_await sendRuleRequest(rr);
            } catch (const NovelError &e) {
                if (boundHit)
                    throw NovelError(QStringLiteral("搜索超时(8秒)"));
                throw;
            }
            // Stopped before the page lock is awaited: waiting behind other pages and parsing do
            // not count towards the 8 seconds.
            bound->stop();

            if (response.status == 200) {
                novelLog(QStringLiteral("搜索请求成功[") + request.url + QLatin1Char(']'));
                co_await searcher.pageLock.lock();
                try {
                    co_await parseSearchResponse(response.text, request, onHit, validatedSource);
                } catch (...) {
                    // The lock has no guard object, so both ways out must unlock by hand. A missed
                    // unlock would leave all later pages waiting forever.
                    searcher.pageLock.unlock();
                    throw;
                }
                searcher.pageLock.unlock();
                if (onDone)
                    onDone();
                co_return;
            }
            // Other 2xx answers end the search without a parse and without onDone.
            if (response.status > 200 && response.status <= 299) {
                novelLog(QStringLiteral("搜索错误:书源错误") + QString::number(response.status));
                co_return;
            }
            if (response.status == 302 && redirects < MaxRedirects) {
                static const QRegularExpression upToLastSlash(QStringLiteral("^https?:.*\\/"));
                // The match is greedy up to the last slash: a path of /a/b?q=1 leaves a base
                // ending in /a/, against which a relative location is resolved.
                const QRegularExpressionMatch m = upToLastSlash.match(request.url);
                const QString base = m.hasMatch() ? m.captured(0) : request.url;
                const QByteArray location = response.header("location");
                const QString target = resolveAbsoluteUrl(
                    base, location.isNull() ? OptText(QString()) : OptText(QString::fromUtf8(location)));
                novelLog(QStringLiteral("302 error 重构请求->") + target);
                request.url = target;
                // The redirected request carries no body, but keeps the headers and charset of the
                // first one.
                request.method = QStringLiteral("GET");
                request.body = QString();
                continue;
            }
            // Takes what is left: other 3xx codes, a 302 beyond the limit, and client or server
            // errors. The handler just below logs it, so nothing reaches the caller.
            throw NovelError(QStringLiteral("服务器返回错误（状态码：") + QString::number(response.status)
                             + QStringLiteral("）"));
        } catch (const std::exception &e) {
            novelLog(QStringLiteral("搜索错误[") + failureUrl + QStringLiteral("]:") + errorText(e));
            co_return;
        }
    }
}

namespace {

// One search started by the rounds: gives its gate slot back when it ends.
QCoro::Task<void> runOneSearch(BookSearcher &searcher, BookSearchUrlBean request, HitHandler onHit, DoneHandler onDone)
{
    // searchBooksWithSource turns standard exceptions into log lines, so the release is reached
    // after failures as well. A slot not given back would lower the number of parallel requests
    // and hold up the final wait of the rounds.
    co_await searchBooksWithSource(searcher, std::move(request), onHit, onDone);
    searcher.gate.release();
}

} // namespace

QCoro::Task<int> runBookSearchRounds(BookSearcher &searcher, QString keyword, QString token, HitHandler onHit,
                                     SearchRoundOptions options)
{
    QList<BookSourceBean> sources;
    try {
        sources = NovelDatabase::instance().loadEnabledSources();
    } catch (const std::exception &e) {
        // A failed load leaves the list empty; the search still takes its token, calls onStarted
        // and completes with 0.
        novelLog(QStringLiteral("搜索错误[书源]:") + errorText(e));
    }
    // Nothing suspends between this check and the append, so two searches on the same loop cannot
    // both take one token.
    if (searcher.tokens.contains(token)) {
        novelLog(QStringLiteral("---***搜索结束[token重复]***---"));
        co_return -1;
    }
    searcher.tokens.append(token);
    if (options.onStarted)
        options.onStarted();

    UrlTemplateFiller filler;
    // Only the first page is searched. An address piece "{{(page-1)*20}}" therefore becomes "0",
    // and "{{page}}" becomes "1".
    filler.variables.insert(QStringLiteral("page"), qint64(1));
    filler.variables.insert(QStringLiteral("key"), searchKeyValue(keyword));
    QList<std::optional<BookSearchUrlBean>> requests;
    for (const BookSourceBean &source : sources) {
        if (!source.searchUrl || source.searchUrl->isEmpty())
            continue;
        std::optional<BookSearchUrlBean> request = buildSourceRequest(source);
        if (request) {
            try {
                request->url = fillUrlTemplate(filler, request->url);
                if (request->body)
                    request->body = fillUrlTemplate(filler, request->body);
            } catch (const std::exception &e) {
                novelLog(QStringLiteral("搜索模板错误[") + source.bookSourceName + QStringLiteral("]:") + errorText(e));
                // A template that cannot be filled drops this source alone. Its null entry is
                // still queued, and the loop below passes over it without taking a gate slot.
                request.reset();
            }
        }
        if (request) {
            request->exactMatch = options.exactMatch;
            if (options.exactMatch) {
                request->matchName = keyword;
                request->matchAuthor = options.author;
            }
        }
        requests.append(std::move(request));
    }

    // The token is looked up again before each request is taken, which is how stopBookSearch ends
    // the rounds. Requests already sent are not cancelled by it.
    while (searcher.tokens.contains(token) && !requests.isEmpty()) {
        novelLog(QStringLiteral("开启一轮搜索:本次剩余书源->") + QString::number(requests.size()));
        std::optional<BookSearchUrlBean> request = requests.takeFirst();
        if (!request)
            continue;
        // The slot is taken here and given back in runOneSearch, so each acquire needs exactly one
        // started search.
        co_await searcher.gate.acquire();
        runOneSearch(searcher, std::move(*request), onHit, options.onDone); // not awaited
    }
    // Frees the token before the last searches have ended, so it can be used again from here on.
    // After an earlier stop the token is already gone, and the call only logs.
    stopBookSearch(searcher, token);
    co_await searcher.gate.whenIdle();
    novelLog(QStringLiteral("---***搜索结束***---"));
    co_return 0;
}

void stopBookSearch(BookSearcher &searcher, const QString &token)
{
    searcher.tokens.removeOne(token);
    novelLog(QStringLiteral("搜索企图终止->") + token);
}

} // namespace yj::novels
