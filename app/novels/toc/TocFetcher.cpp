/*
 * Walks a book's list pages, collects their chapter entries and stores them. The fetch first
 * settles the list address, which may take a request to the book's page, then works through a
 * queue of addresses: each page is requested, read on a worker and may add further links to the
 * queue. Cancelling is cooperative: cancel only records the task id, and the fetch looks for it
 * around its page requests. Nothing is stored until the whole walk has ended, so a failed or
 * cancelled fetch leaves the stored chapters as they were.
 */
#include "novels/toc/TocFetcher.h"

#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/database/NovelDatabase.h"
#include "novels/parser/PageRules.h"
#include "novels/parser/RuleParserSession.h"
#include "novels/requests/RuleRequests.h"
#include "platform/threads/WorkerPriority.h"
#include "platform/time/WallClock.h"

#include <QCoroFuture>
#include <chrono>

namespace yj::novels {

namespace {


TocFetcher *g_fetcher = nullptr;

// One list page, read: its entries with an address (made absolute, tagged
// with the book), whether it had no entries at all, and its next-page link.
struct TocPage {
    QList<BookChapterBean> kept;
    bool noEntries = false;
    QString next;
    // Set when reading threw; the other fields may then be only partly filled.
    std::optional<QString> failure;
};

// Exceptions are handed back as text in the result instead of leaving the worker; the fetch throws
// them again as a NovelError.
TocPage readTocPage(const QString &text, const BookTocRuleBean &tocRules, const QString &address, qint64 bookId,
                    qint64 sourceId)
{
    TocPage page;
    try {
        QList<BookChapterBean> entries = parseTocEntries(text, tocRules);
        if (tocRules.nextTocUrl && !tocRules.nextTocUrl->trimmed().isEmpty()) {
            RuleParserSession session(text);
            const QStringList found = session.parseStr(tocRules.nextTocUrl);
            session.end();
            if (!found.isEmpty())
                page.next = found.first();
        }
        for (BookChapterBean &entry : entries) {
            // An entry without an address (a volume heading) is left out;
            // the rest of the list stays readable.
            if (!entry.url || entry.url->trimmed().isEmpty() || entry.url->trimmed() == QLatin1String("null"))
                continue;
            entry.url = resolveAbsoluteUrl(address, entry.url);
            entry.bookId = bookId;
            entry.sourceId = sourceId;
            page.kept.append(std::move(entry));
        }
        // Judged by the parsed entries, not the kept ones: a page holding nothing but volume
        // headings has entries and does not end the walk.
        page.noEntries = entries.isEmpty();
    } catch (const std::exception &e) {
        page.failure = errorText(e);
    }
    return page;
}

} // namespace

TocFetcher &TocFetcher::instance()
{
    if (!g_fetcher)
        g_fetcher = new TocFetcher;
    return *g_fetcher;
}

void TocFetcher::resetForTests()
{
    // Work of the old instance may still be under way (a fetch whose answer
    // comes after the test): it keeps running against the retired instance,
    // which stays until the process ends.
    static auto *retired = new QList<TocFetcher *>; // never freed: still reachable at exit
    if (g_fetcher)
        retired->append(g_fetcher);
    g_fetcher = nullptr;
}

void TocFetcher::cancel(const QString &taskId)
{
    if (!taskId.isEmpty())
        m_cancelled.append(taskId);
}

void TocFetcher::checkCancelled(const QString &taskId)
{
    // Uses up one recorded cancel, so an id cancelled twice stays in the list once.
    if (m_cancelled.removeOne(taskId))
        throw NovelError(QStringLiteral("用户取消"));
}

QString TocFetcher::newTaskId()
{
    const QDateTime now = WallClock::now();
    // Microseconds of the current second from the system clock (QDateTime
    // keeps milliseconds only).
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count()
        % 1000;
    // The milliseconds are followed by three zero-padded digits: with micros at 45, "12:00:01.123"
    // becomes "12:00:01.123045".
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
}

void TocFetcher::enqueueNextTocLink(const QString &pageUrl, const QString &link, QStringList &queue, QStringList &queued)
{
    if (link == QLatin1String("null"))
        return;
    // Compared only after resolving and trimming, so a relative and an absolute link to the same
    // page count as one.
    const QString next = resolveAbsoluteUrl(pageUrl, link).trimmed();
    if (next == QLatin1String("null") || next.isEmpty() || queued.contains(next))
        return;
    queue.append(next);
    queued.append(next);
}

QList<BookChapterBean> TocFetcher::loadStoredChapters(qint64 bookId)
{
    return NovelDatabase::instance().loadChapters(bookId);
}

QCoro::Task<QList<BookChapterBean>> TocFetcher::fetchTableOfContents(qint64 bookId, qint64 sourceId,
                                                                     TocFetchOptions options)
{
    const QString taskId = newTaskId();
    // Handed out before the first request, so the caller can cancel the fetch from its very
    // beginning.
    if (options.onTaskId)
        options.onTaskId(taskId);
    NovelDatabase &db = NovelDatabase::instance();
    // A book given in the options spares the database lookup; the entries are later tagged with
    // this record's ids, not with the parameters.
    const BookInfoBean book = options.book ? *options.book : db.loadBookWithSource(bookId, sourceId);
    if (!book.source)
        throw NovelError(QStringLiteral("书源不存在"));
    const BookTocRuleBean tocRules = tocRulesOf(*book.source);
    std::optional<BookInfoRuleBean> infoRules;
    if (!book.source->ruleBookInfo.isNull() && !book.source->ruleBookInfo.columnText().isEmpty())
        infoRules = bookInfoRulesOf(*book.source);

    const QString bookUrl = book.bookUrl.value_or(QString());
    // The book's own address serves as the list address unless a rule finds another one below.
    QString listUrl = bookUrl;
    // One header set for every request of the fetch, host included.
    const HeaderMap headers = buildRuleHeaders(bookUrl, QLatin1String(HtmlContentType), nullptr);
    auto get = [&](const QString &url) -> QCoro::Task<RuleResponse> {
        RuleRequest r;
        r.url = url;
        r.headers = headers;
        r.connectTimeoutMs = ruleTimeouts().connectMs;
        r.sendTimeoutMs = ruleTimeouts().pageSendMs;
        r.receiveTimeoutMs = ruleTimeouts().pageReceiveMs;
        co_return co_await sendRuleRequest(r);
    };

    QList<BookChapterBean> result;
    try {
        if (infoRules && infoRules->tocUrl && !infoRules->tocUrl->isEmpty()) {
            checkCancelled(taskId);
            const RuleResponse page = co_await get(bookUrl);
            // A failed lookup of the list address is not fatal: the walk then starts at the book's
            // page.
            if (page.status == 200) {
                const QString found = evalFirstRuleResult(page.text, *infoRules, listUrl);
                novelLog(QStringLiteral("解析真正的目录请求[") + bookUrl + QStringLiteral("] 结果[") + found
                         + QStringLiteral("] 规则[") + *infoRules->tocUrl + QLatin1Char(']'));
                const QString resolved = resolveAbsoluteUrl(bookUrl, found);
                if (!resolved.isEmpty())
                    listUrl = resolved;
            } else {
                novelLog(QStringLiteral("解析真正的目录请求失败 ") + bookUrl);
            }
        }

        QStringList queue{listUrl};
        // Unlike queue, this list never shrinks. If page 1 links to 2 and 2 back to 1, the second
        // link is skipped and the walk ends.
        QStringList queued{listUrl};
        int pages = 0;
        while (!queue.isEmpty()) {
            // Pages answered with 404 count too. The 501st address is not requested, and the
            // entries gathered until then are kept.
            if (++pages > MaxListPages) {
                novelLog(QStringLiteral("目录分页超过500页"));
                break;
            }
            const QString address = queue.takeFirst();
            novelLog(QStringLiteral("目录请求 ") + address);
            checkCancelled(taskId);
            const RuleResponse page = co_await get(address);
            // Checked again because a cancel may have arrived while the request was under way; the
            // page is then not parsed.
            checkCancelled(taskId);
            if (page.status == 200) {
                novelLog(QStringLiteral("目录解析 ") + address);
                // The page is read on a worker; the queue and the list stay here.
                QFuture<TocPage> reading = runOnWorker(
                    backgroundPool(), [text = page.text, tocRules, address, bookId = book.id, sourceId = book.sourceId] {
                        return readTocPage(text, tocRules, address, bookId, sourceId);
                    });
                TocPage read = co_await reading;
                if (read.failure)
                    throw NovelError(*read.failure);
                // One result may hold several links separated by commas: "p2,p3" queues two pages.
                if (tocRules.nextTocUrl && !tocRules.nextTocUrl->trimmed().isEmpty())
                    for (const QString &part : read.next.split(QLatin1Char(',')))
                        enqueueNextTocLink(address, part, queue, queued);
                // Ends the whole walk, including addresses still queued; what earlier pages gave
                // is kept.
                if (read.noEntries)
                    break;
                if (options.latestOnly) {
                    // One entry for each page: three list pages give up to three results, in page
                    // order.
                    if (!read.kept.isEmpty())
                        result.append(read.kept.last());
                } else {
                    result.append(read.kept);
                }
            } else if (page.status == 404) {
                // A missing page is skipped and the rest of the queue goes on; any other status
                // but 200 discards the whole fetch.
                continue;
            } else {
                novelLog(QStringLiteral("目录解析错误:") + listUrl + QStringLiteral(",网络错误") + QString::number(page.status));
                throw NovelError(QStringLiteral("网络错误") + QString::number(page.status));
            }
        }
        novelLog(QStringLiteral("目录解析完成,目录数量:") + QString::number(result.size()));
    } catch (const std::exception &e) {
        // A cancel that came after the last check would otherwise stay in the list. The same
        // cleanup follows a successful walk.
        m_cancelled.removeOne(taskId);
        const QString text = errorText(e);
        novelLog(listUrl + QStringLiteral(" 目录解析错误[使用规则") + tocRules.toString() + QStringLiteral("]:") + text);
        throw NovelError(text);
    }
    m_cancelled.removeOne(taskId);

    // An empty list is never stored, so a walk that found nothing does not touch the saved
    // chapters.
    if (result.isEmpty() || options.dontSave)
        co_return result;
    novelLog(QStringLiteral("目录插入开始 ") + logTime());
    // Stored and read back on the database thread, in this order.
    QCoro::Task<QList<BookChapterBean>> storing = db.offThread([result, bookId = book.id] {
        // The instance is looked up again inside the lambda, on the thread that does the work. The
        // result is the stored list, not the fetched one.
        NovelDatabase &there = NovelDatabase::instance();
        there.insertChapters(result);
        novelLog(QStringLiteral("目录插入结束 ") + logTime());
        QList<BookChapterBean> stored = there.loadChapters(bookId);
        novelLog(QStringLiteral("目录二查结束 ") + logTime());
        return stored;
    });
    co_return co_await std::move(storing);
}

} // namespace yj::novels
