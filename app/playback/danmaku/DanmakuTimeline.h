#pragma once

// The clock and store through which every danmaku reaches the overlay.
//
// Queued items (the overlay's seeds) wait in minute buckets and fire when the
// clock passes their time; direct items (server rows, sent comments) are shown
// at once and never stored. Each firing replaces the immutable state and
// notifies every listener once.
//
// The timeline owns no timer: whoever drives it (DanmakuController) calls
// step() every 100 ms once the clock was started, so tests step it directly.

#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace yj {

// How one comment looks: the overlay renders it once into a texture.
struct DanmakuView {
    QString text;        // always drawn as plain text
    QColor colour;
    int pointSize = 16;
    bool pill = true;    // server style: weight 600, shadow, rounded background
};

struct DanmakuItem {
    DanmakuView view;
    std::int64_t timeMs = 0;
};

// One set of a minute bucket: sorted by time, one item per time value.
using DanmakuBucket = std::vector<DanmakuItem>;
using DanmakuBuckets = std::map<std::int64_t, DanmakuBucket>;

struct DanmakuTimelineState {
    std::int64_t timeMs = 0;        // clock reading of the last firing
    std::int64_t totalCount = 0;    // queued items the state was built from (those kept)
    std::int64_t emittedCount = 0;  // items fired so far, queued and direct
    std::int64_t queuedFiredCount = 0; // queued items fired so far
    std::vector<DanmakuItem> itemsToShow; // fired by the last firing
    std::shared_ptr<const DanmakuBuckets> buckets;

    // Built from a list: time 0, nothing to show, every item in the set of its
    // minute (an item whose time is already in the set is left out).
    static std::shared_ptr<const DanmakuTimelineState> fromItems(const std::vector<DanmakuItem> &items);
};

class DanmakuTimeline {
public:
    static constexpr int TickMs = 100;
    using Listener = std::function<void(const DanmakuTimelineState &)>;

    DanmakuTimeline();

    static std::int64_t minuteOf(std::int64_t timeMs) { return timeMs / 60000; }

    std::int64_t clockMs() const { return m_clockMs; }
    const DanmakuTimelineState &value() const { return *m_value; }
    std::shared_ptr<const DanmakuTimelineState> valuePtr() const { return m_value; }

    // Replaces the value and notifies.
    void setValue(std::shared_ptr<const DanmakuTimelineState> state);
    // Enters the seeds when nothing was ever queued (total count 0); otherwise
    // leaves the value alone and notifies nobody. True when entered.
    bool seedIfEmpty(const std::vector<DanmakuItem> &items);

    // Whether the clock runs: it was started and some queued item is unfired.
    bool clockStarted() const { return m_started; }
    void startClock() { m_started = true; }
    bool clockWanted() const { return m_started && m_value->queuedFiredCount < m_value->totalCount; }

    // One tick of the clock: when a queued item is still unfired, the clock
    // moves on by 100 ms and fires what became due.
    void step();

    // Fires the queued items due by the clock (every bucket between the last
    // firing, exclusive, and the clock, inclusive) followed by `direct`.
    void fireDanmaku(const std::vector<DanmakuItem> &direct = {});

    // The overlay's gate: false makes overlays ignore batches.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

    int addListener(Listener listener);
    int addEnabledListener(std::function<void(bool)> listener);
    void removeListener(int id);

private:
    void notify();

    std::int64_t m_clockMs = 0;
    bool m_started = false;
    bool m_enabled = true;
    std::shared_ptr<const DanmakuTimelineState> m_value;
    int m_nextListenerId = 1;
    std::map<int, Listener> m_listeners;
    std::map<int, std::function<void(bool)>> m_enabledListeners;
};

} // namespace yj
