#include "catalogue/search/ApiSearchLanes.h"

#include "catalogue/search/ApiSearchKind.h"
#include "catalogue/search/SearchJson.h"
#include "catalogue/search/SearchRequests.h"
#include "catalogue/search/SearchSourceRows.h"
#include "frame/net/HttpClientPool.h"
#include "platform/threads/WorkerPriority.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QThread>

#include <algorithm>

namespace yj {

using search_json::Json;

ApiSearchRun::ApiSearchRun(QObject *receiver, Deliver deliver, std::shared_ptr<std::atomic<quint64>> tickets,
                           std::shared_ptr<std::atomic<int>> dropped)
    : m_tickets(std::move(tickets)), m_dropped(std::move(dropped)), m_receiver(receiver), m_deliver(std::move(deliver))
{
}

void ApiSearchRun::drop()
{
    m_wanted.store(false, std::memory_order_relaxed);
    QMutexLocker lock(&m_mutex);
    m_receiver = nullptr;
}

void ApiSearchRun::post(const std::shared_ptr<ApiSearchRun> &run, ApiSearchCompletion completion)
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

void ApiSearchRun::deliverInbox()
{
    std::vector<ApiSearchCompletion> batch;
    {
        QMutexLocker lock(&m_mutex);
        batch.swap(m_inbox);
    }
    if (!batch.empty())
        m_deliver(std::move(batch));
}

namespace {

// One lane: a thread with its event loop and its own pool of network clients.
// Everything here runs on the lane's thread.
class ApiSearchLane : public QObject {
public:
    // First thing on the lane's thread: it reads answers below the UI
    // thread, and so do its network clients' threads, started from here.
    void start()
    {
        lowerThreadPriority();
        HttpClientPool::makeForThisThread(this);
    }

    void search(const std::shared_ptr<ApiSearchRun> &run, const QString &keyword, std::vector<Json> rows, int seconds)
    {
        for (Json &row : rows) {
            if (!run->wanted()) {
                ApiSearchRun::post(run, {0, std::move(row), {}});
                continue;
            }
            askOne(run, keyword, std::move(row), seconds);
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
    QCoro::Task<void> askOne(std::shared_ptr<ApiSearchRun> run, QString keyword, Json row, int seconds)
    {
        ++m_running;
        std::vector<Json> hits;
        quint64 ticket = 0;
        const auto searchurl = search_json::stringMember(row, "searchurl");
        if (searchurl) {
            const ApiSearchKind kind = classifyApiSearchUrl(*searchurl);
            const QString ua = search_json::asText(search_json::member(row, "searchua"));
            const QString url = *searchurl + encodeSearchKeyword(keyword);
            const auto reply = co_await searchGet(url, ua, seconds);
            // Answers keep the order they came in, however long each takes to read.
            ticket = run->takeTicket();
            if (reply && run->wanted())
                hits = parseApiSearchReply(kind, *reply, row);
        } else {
            ticket = run->takeTicket();
        }
        ApiSearchRun::post(run, {ticket, std::move(row), std::move(hits)});
        --m_running;
    }

    int m_running = 0; // askOne coroutines not yet ended
};

// The lanes of the application object, made on first use. UI thread only.
class ApiSearchLanes {
public:
    ApiSearchLanes()
    {
        // Reading the answers of a thousand sources takes a few hundred
        // milliseconds of one core, and each lane's network client has a
        // thread of its own: one lane a core (at most eight) shares it out.
        const int count = std::clamp(QThread::idealThreadCount(), 1, 8);
        for (int i = 0; i < count; ++i) {
            auto *thread = new QThread;
            thread->setObjectName(QStringLiteral("api-search-%1").arg(i));
            auto *lane = new ApiSearchLane;
            lane->moveToThread(thread);
            thread->start();
            QMetaObject::invokeMethod(lane, [lane] { lane->start(); }, Qt::QueuedConnection);
            m_lanes.push_back({thread, lane});
        }
    }

    // With the application object: the lanes end their work, their clients
    // go on their own threads, the threads end.
    ~ApiSearchLanes()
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

    static ApiSearchLanes &instance()
    {
        if (!s_lanes) {
            s_lanes = new ApiSearchLanes;
            qAddPostRoutine([] {
                delete s_lanes;
                s_lanes = nullptr;
            });
        }
        return *s_lanes;
    }

    void search(const std::shared_ptr<ApiSearchRun> &run, const QString &keyword, std::vector<Json> rows, int seconds)
    {
        // Rows are dealt out in turn; each lane sends its share in row order.
        const size_t count = m_lanes.size();
        std::vector<std::vector<Json>> shares(count);
        for (auto &share : shares)
            share.reserve(rows.size() / count + 1);
        for (size_t i = 0; i < rows.size(); ++i)
            shares[i % count].push_back(std::move(rows[i]));
        for (size_t i = 0; i < count; ++i) {
            if (shares[i].empty())
                continue;
            ApiSearchLane *lane = m_lanes[i].second;
            QMetaObject::invokeMethod(
                lane,
                [lane, run, keyword, share = std::move(shares[i]), seconds]() mutable {
                    lane->search(run, keyword, std::move(share), seconds);
                },
                Qt::QueuedConnection);
        }
    }

private:
    static inline ApiSearchLanes *s_lanes = nullptr;
    std::vector<std::pair<QThread *, ApiSearchLane *>> m_lanes;
};

} // namespace

void searchApiSourcesOnLanes(const std::shared_ptr<ApiSearchRun> &run, const QString &keyword, std::vector<Json> rows,
                             int seconds)
{
    ApiSearchLanes::instance().search(run, keyword, std::move(rows), seconds);
}

} // namespace yj
