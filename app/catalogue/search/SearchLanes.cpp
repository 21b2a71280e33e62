#include "catalogue/search/SearchLanes.h"

#include "catalogue/search/ApiSearchKind.h"
#include "catalogue/search/SearchJson.h"
#include "catalogue/search/SearchRequests.h"
#include "catalogue/search/SearchSourceRows.h"
#include "catalogue/web/WebSearchRules.h"
#include "frame/net/HttpClientPool.h"
#include "platform/threads/WorkerPriority.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QThread>

#include <algorithm>

namespace yj {

using search_json::Json;

SearchRun::SearchRun(QObject *receiver, Deliver deliver, std::shared_ptr<std::atomic<int>> dropped)
    : m_dropped(std::move(dropped)), m_receiver(receiver), m_deliver(std::move(deliver))
{
}

void SearchRun::drop()
{
    m_wanted.store(false, std::memory_order_relaxed);
    QMutexLocker lock(&m_mutex);
    m_receiver = nullptr;
}

void SearchRun::post(const std::shared_ptr<SearchRun> &run, SearchCompletion completion)
{
    QMutexLocker lock(&run->m_mutex);
    if (!run->m_receiver) {
        lock.unlock();
        run->m_dropped->fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const bool first = run->m_inbox.empty();
    run->m_inbox.push_back(std::move(completion));
    if (!first)
        return; // the batch already on its way takes this one too
    // The receiver cannot go while the lock is held: drop() comes first.
    QMetaObject::invokeMethod(run->m_receiver, [run] { run->deliverInbox(); }, Qt::QueuedConnection);
}

void SearchRun::deliverInbox()
{
    std::vector<SearchCompletion> batch;
    {
        QMutexLocker lock(&m_mutex);
        batch.swap(m_inbox);
    }
    if (!batch.empty())
        m_deliver(std::move(batch));
}

namespace {

// A row of a run as a lane searches it.
struct LaneRow {
    bool web = false;
    Json row;
};

bool readOffLane(const SearchReply &reply)
{
    return !reply.declaredJson && reply.text.size() >= OffLaneReadChars;
}

// The hits of a reply (none without one). A long reply is read on the
// background pool, so that the lane goes on reading its other answers: a
// search page of some hundred kilobytes takes tens of milliseconds.
template <typename Read>
QCoro::Task<std::vector<Json>> readHits(std::optional<SearchReply> reply, Read read)
{
    if (!reply)
        co_return std::vector<Json>();
    if (!readOffLane(*reply))
        co_return read(*reply);
    QFuture<std::vector<Json>> parsed = runOnWorker(backgroundPool(), [read, body = std::move(*reply)] { return read(body); });
    co_return co_await parsed;
}

std::vector<Json> readWebHits(WebSearchWay way, const SearchReply &reply, const Json &row)
{
    switch (way) {
    case WebSearchWay::Html: return parseWebHtmlHits(reply, row);
    case WebSearchWay::Xml: return parseWebXmlHits(reply, row);
    case WebSearchWay::Suggest: return parseSuggestHits(reply, row);
    }
    return {};
}

// One lane: a thread with its event loop and its own pool of network clients.
// Everything here runs on the lane's thread.
class SearchLane : public QObject {
public:
    // First thing on the lane's thread: it reads answers below the UI
    // thread, and so do its network clients' threads, started from here.
    void start()
    {
        lowerThreadPriority();
        HttpClientPool::makeForThisThread(this);
    }

    void search(const std::shared_ptr<SearchRun> &run, const QString &keyword, std::vector<LaneRow> rows, int seconds)
    {
        for (LaneRow &row : rows) {
            if (!run->wanted()) {
                SearchRun::post(run, {0, std::move(row.row), {}});
                continue;
            }
            if (row.web)
                searchWebSource(run, keyword, std::move(row.row), seconds);
            else
                runApiSourceSearch(run, keyword, std::move(row.row), seconds);
        }
    }

    // The application ends: what still runs is cut short (each request fails
    // at once, and so does the error report it sends), so every coroutine of
    // the lane ends before its clients go. False when some did not end in time.
    bool finish()
    {
        const QDeadlineTimer deadline(3000);
        while (m_running > 0 && !deadline.hasExpired()) {
            const auto replies = findChildren<QNetworkReply *>();
            for (QNetworkReply *reply : replies)
                reply->abort();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return m_running == 0;
    }

private:
    QCoro::Task<void> runApiSourceSearch(std::shared_ptr<SearchRun> run, QString keyword, Json row, int seconds)
    {
        ++m_running;
        std::vector<Json> hits;
        quint64 ticket = 0;
        const auto searchurl = search_json::stringMember(row, "searchurl");
        if (searchurl) {
            const ApiSearchKind kind = classifyApiSearchUrl(*searchurl);
            const QString ua = search_json::asText(search_json::member(row, "searchua"));
            const QString url = *searchurl + encodeSearchKeyword(keyword);
            std::optional<SearchReply> reply = co_await searchGet(url, ua, seconds);
            // Answers keep the order they came in, however long each takes to read.
            ticket = run->takeTicket();
            if (reply && run->wanted()) {
                auto read = [kind, row](const SearchReply &r) { return parseApiSearchReply(kind, r, row); };
                hits = co_await readHits(std::move(reply), read);
            }
        } else {
            ticket = run->takeTicket();
        }
        SearchRun::post(run, {ticket, std::move(row), std::move(hits)});
        --m_running;
    }

    // The way is chosen by the row's `websearchurl`: an HTML page, an XML
    // document, or the site's suggestion endpoint when it has none.
    QCoro::Task<void> searchWebSource(std::shared_ptr<SearchRun> run, QString keyword, Json row, int seconds)
    {
        ++m_running;
        const WebSearchWay way = webSearchWay(row);
        const WebSearchRequest request = webSearchRequest(way, keyword, row);
        // (no co_await inside a conditional expression: GCC 12 destroys its result twice)
        std::optional<SearchReply> reply;
        if (request.post)
            reply = co_await searchPostJson(request.url, request.body, seconds);
        else
            reply = co_await searchGet(request.url, request.userAgent, seconds);
        const quint64 ticket = run->takeTicket();
        std::vector<Json> hits;
        if (reply && run->wanted()) {
            auto read = [way, row](const SearchReply &r) { return readWebHits(way, r, row); };
            hits = co_await readHits(std::move(reply), read);
        }
        SearchRun::post(run, {ticket, std::move(row), std::move(hits)});
        --m_running;
    }

    int m_running = 0; // searches not yet ended
};

// The lanes of the application object, made on first use. UI thread only.
class SearchLanes {
public:
    SearchLanes()
    {
        // Reading the answers of a thousand sources takes a few hundred
        // milliseconds of one core, and each lane's network client has a
        // thread of its own: one lane a core (at most eight) shares it out.
        const int count = std::clamp(QThread::idealThreadCount(), 1, 8);
        for (int i = 0; i < count; ++i) {
            auto *thread = new QThread;
            thread->setObjectName(QStringLiteral("search-lane-%1").arg(i));
            auto *lane = new SearchLane;
            lane->moveToThread(thread);
            thread->start();
            QMetaObject::invokeMethod(lane, [lane] { lane->start(); }, Qt::QueuedConnection);
            m_lanes.push_back({thread, lane});
        }
    }

    // With the application object: the lanes end their work, their clients
    // go on their own threads, the threads end.
    ~SearchLanes()
    {
        for (auto &[thread, lane] : m_lanes) {
            bool ended = false;
            QMetaObject::invokeMethod(
                lane,
                [lane, &ended] {
                    ended = lane->finish();
                    if (ended)
                        delete lane; // its pool, clients and replies with it
                },
                Qt::BlockingQueuedConnection);
            thread->quit();
            thread->wait();
            if (ended)
                delete thread;
            // else a coroutine still holds the lane: both are kept to the
            // end of the process rather than freed under it.
        }
    }

    static SearchLanes &instance()
    {
        if (!s_lanes) {
            s_lanes = new SearchLanes;
            qAddPostRoutine([] {
                delete s_lanes;
                s_lanes = nullptr;
            });
        }
        return *s_lanes;
    }

    void search(const std::shared_ptr<SearchRun> &run, const QString &keyword, std::vector<Json> apiRows,
                std::vector<Json> webRows, int seconds)
    {
        // Rows are dealt out in turn, API rows first; each lane sends its
        // share in row order.
        const size_t count = m_lanes.size();
        const size_t rows = apiRows.size() + webRows.size();
        std::vector<std::vector<LaneRow>> shares(count);
        for (auto &share : shares)
            share.reserve(rows / count + 1);
        size_t next = 0;
        for (Json &row : apiRows)
            shares[next++ % count].push_back({false, std::move(row)});
        for (Json &row : webRows)
            shares[next++ % count].push_back({true, std::move(row)});
        for (size_t i = 0; i < count; ++i) {
            if (shares[i].empty())
                continue;
            SearchLane *lane = m_lanes[i].second;
            QMetaObject::invokeMethod(
                lane,
                [lane, run, keyword, share = std::move(shares[i]), seconds]() mutable {
                    lane->search(run, keyword, std::move(share), seconds);
                },
                Qt::QueuedConnection);
        }
    }

private:
    static inline SearchLanes *s_lanes = nullptr;
    std::vector<std::pair<QThread *, SearchLane *>> m_lanes;
};

} // namespace

void searchSourcesOnLanes(const std::shared_ptr<SearchRun> &run, const QString &keyword, std::vector<Json> apiRows,
                          std::vector<Json> webRows, int seconds)
{
    SearchLanes::instance().search(run, keyword, std::move(apiRows), std::move(webRows), seconds);
}

} // namespace yj
