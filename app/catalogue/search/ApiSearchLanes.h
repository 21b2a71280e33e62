#pragma once

#include <QMutex>
#include <QString>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace yj {

// The API sources of a search are asked and their answers read on a few
// threads of their own (each with its own network client), so a run over a
// thousand sources keeps the UI loop free. Completions come back to the UI
// thread queued, in the order each thread finished them, collected into
// batches while the UI thread is busy.
struct ApiSearchCompletion {
    nlohmann::ordered_json row;
    std::vector<nlohmann::ordered_json> hits;
};

// One run's link between the UI thread and the lanes.
class ApiSearchRun {
public:
    // Runs on the UI thread with the completions gathered since its last call.
    using Deliver = std::function<void(std::vector<ApiSearchCompletion>)>;
    explicit ApiSearchRun(Deliver deliver) : m_deliver(std::move(deliver)) {}

    // A run no longer wanted (replaced or closed): its later answers are not
    // read, only reported back empty (the UI thread drops them).
    void drop() { m_wanted.store(false, std::memory_order_relaxed); }
    bool wanted() const { return m_wanted.load(std::memory_order_relaxed); }

    // Any thread: queues one completion for the UI thread.
    static void post(const std::shared_ptr<ApiSearchRun> &run, ApiSearchCompletion completion);

private:
    std::atomic<bool> m_wanted{true};
    QMutex m_mutex;
    std::vector<ApiSearchCompletion> m_inbox;
    Deliver m_deliver;
};

// Sends the request of each API row (the row's `searchurl` followed by the
// keyword, its `searchua`, `seconds` of time-out) on the lanes and reads the
// answers there; every row gives exactly one completion.
void searchApiSourcesOnLanes(const std::shared_ptr<ApiSearchRun> &run, const QString &keyword,
                             std::vector<nlohmann::ordered_json> rows, int seconds);

} // namespace yj
