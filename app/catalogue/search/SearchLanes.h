#pragma once

#include <QMutex>
#include <QString>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace yj {

// The sources of a search are asked and their answers read on a few threads
// of their own (each with its own network clients), so a run over a thousand
// API sources, or over web sources answering pages of half a megabyte, keeps
// the UI loop free. Completions come back to the UI thread queued, in the
// order each thread finished them, collected into batches while the UI thread
// is busy.
//
// What a lane touches is its own (its clients, the row and keyword copies it
// was given) or safe from any thread (the settings, the log, the run below).

// Replies at least this long are read on the background pool instead of the
// lane that received them.
constexpr qsizetype OffLaneReadChars = 16 * 1024;

// One source's end: its row and its hits.
struct SearchCompletion {
    // Taken when the answer came (or at once for a row without an address):
    // the run applies its completions in ticket order.
    quint64 ticket = 0;
    nlohmann::ordered_json row;
    std::vector<nlohmann::ordered_json> hits;
};

// One run's link between the UI thread and the lanes.
class SearchRun {
public:
    // Runs on the UI thread with the completions gathered since its last call.
    using Deliver = std::function<void(std::vector<SearchCompletion>)>;
    // `receiver` lives on the UI thread: `deliver` runs in its context (never
    // after it was destroyed). `dropped` counts the answers that came after
    // drop() and were thrown away on the lanes.
    SearchRun(QObject *receiver, Deliver deliver, std::shared_ptr<std::atomic<int>> dropped);

    // UI thread. The run is no longer wanted (replaced or closed, or its
    // receiver goes): once this returns no completion is queued for the
    // receiver any more, and later answers are not read.
    void drop();
    bool wanted() const { return m_wanted.load(std::memory_order_relaxed); }
    // Any thread: the next ticket of this run, from 0.
    quint64 takeTicket() { return m_tickets.fetch_add(1); }

    // Any thread: queues one completion for the receiver.
    static void post(const std::shared_ptr<SearchRun> &run, SearchCompletion completion);

private:
    void deliverInbox();

    std::atomic<bool> m_wanted{true};
    std::atomic<quint64> m_tickets{0};
    const std::shared_ptr<std::atomic<int>> m_dropped;
    QMutex m_mutex;
    QObject *m_receiver; // under m_mutex; null once dropped
    std::vector<SearchCompletion> m_inbox; // under m_mutex
    const Deliver m_deliver; // UI thread only
};

// UI thread. Searches every API row (the row's `searchurl` followed by the
// keyword, its `searchua`, `seconds` of time-out) and every web row (by its
// way: an HTML page, an XML document or the suggestion endpoint) on the lanes
// and reads the answers there, long ones on the background pool; every row
// gives exactly one completion while the run is wanted. The requests go out
// in row order, API rows first. The lanes are made on first use and ended
// with the application object (what still runs on them is cut short); a later
// application object makes them again.
void searchSourcesOnLanes(const std::shared_ptr<SearchRun> &run, const QString &keyword,
                          std::vector<nlohmann::ordered_json> apiRows, std::vector<nlohmann::ordered_json> webRows,
                          int seconds);

} // namespace yj
