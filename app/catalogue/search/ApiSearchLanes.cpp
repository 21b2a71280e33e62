#include "catalogue/search/ApiSearchLanes.h"

#include "catalogue/search/ApiSearchKind.h"
#include "catalogue/search/SearchJson.h"
#include "catalogue/search/SearchRequests.h"
#include "catalogue/search/SearchSourceRows.h"
#include "frame/net/HttpClientPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace yj {

using search_json::Json;

void ApiSearchRun::post(const std::shared_ptr<ApiSearchRun> &run, ApiSearchCompletion completion)
{
    bool first = false;
    {
        QMutexLocker lock(&run->m_mutex);
        first = run->m_inbox.empty();
        run->m_inbox.push_back(std::move(completion));
    }
    if (!first)
        return; // the batch already on its way takes this one too
    // The application object outlives every run; the run's own deliver
    // function checks on the UI thread whether anyone still wants it.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return; // the application is ending
    QMetaObject::invokeMethod(
        app,
        [run] {
            std::vector<ApiSearchCompletion> batch;
            {
                QMutexLocker lock(&run->m_mutex);
                batch.swap(run->m_inbox);
            }
            if (!batch.empty())
                run->m_deliver(std::move(batch));
        },
        Qt::QueuedConnection);
}

namespace {

// One lane: a thread with its event loop and its own pool of network clients.
class ApiSearchLane : public QObject {
public:
    ApiSearchLane() = default;

    // On the lane's thread.
    void makePool() { HttpClientPool::makeForThisThread(this); }

    void search(std::shared_ptr<ApiSearchRun> run, QString keyword, std::vector<Json> rows, int seconds)
    {
        for (Json &row : rows) {
            if (!run->wanted()) {
                ApiSearchRun::post(run, {std::move(row), {}});
                continue;
            }
            askOne(run, keyword, std::move(row), seconds);
        }
    }

private:
    static QCoro::Task<void> askOne(std::shared_ptr<ApiSearchRun> run, QString keyword, Json row, int seconds)
    {
        std::vector<Json> hits;
        const auto searchurl = search_json::stringMember(row, "searchurl");
        if (!searchurl) {
            ApiSearchRun::post(run, {std::move(row), std::move(hits)});
            co_return;
        }
        const ApiSearchKind kind = classifyApiSearchUrl(*searchurl);
        const QString ua = search_json::asText(search_json::member(row, "searchua"));
        const auto reply = co_await searchGet(*searchurl + encodeSearchKeyword(keyword), ua, seconds);
        if (reply && run->wanted())
            hits = parseApiSearchReply(kind, *reply, row);
        ApiSearchRun::post(run, {std::move(row), std::move(hits)});
    }
};

// The lanes of the process, made on first use (from the UI thread).
class ApiSearchLanes : public QObject {
public:
    explicit ApiSearchLanes(QObject *parent) : QObject(parent)
    {
        // Reading the answers of a thousand sources takes a few hundred
        // milliseconds of one core: a few lanes share it.
        const int count = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
        for (int i = 0; i < count; ++i) {
            auto *thread = new QThread;
            thread->setObjectName(QStringLiteral("api-search-%1").arg(i));
            auto *lane = new ApiSearchLane;
            lane->moveToThread(thread);
            thread->start();
            QMetaObject::invokeMethod(lane, [lane] { lane->makePool(); }, Qt::QueuedConnection);
            m_lanes.push_back({thread, lane});
        }
    }
    static ApiSearchLanes &instance()
    {
        // Kept to the end of the process, like the threads of the pools.
        static auto *lanes = new ApiSearchLanes(nullptr);
        return *lanes;
    }

    void search(const std::shared_ptr<ApiSearchRun> &run, const QString &keyword, std::vector<Json> rows, int seconds)
    {
        // Rows are dealt out in turn; each lane sends its share in row order.
        const size_t count = m_lanes.size();
        std::vector<std::vector<Json>> shares(count);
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
    std::vector<std::pair<QThread *, ApiSearchLane *>> m_lanes;
};

} // namespace

void searchApiSourcesOnLanes(const std::shared_ptr<ApiSearchRun> &run, const QString &keyword, std::vector<Json> rows,
                             int seconds)
{
    ApiSearchLanes::instance().search(run, keyword, std::move(rows), seconds);
}

} // namespace yj
