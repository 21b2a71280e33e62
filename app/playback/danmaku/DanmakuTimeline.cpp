/*
 * Keeps queued comments in a map from minute to time-sorted lists and hands them out as a clock,
 * moved by its caller, passes their times. Seeding and firing each build a new state and swap it
 * in through setValue, which then notifies the listeners. Successive firings share the bucket map,
 * so only the items to show are copied. The number of queued items fired, set against the total,
 * decides whether step still moves the clock.
 */
#include "playback/danmaku/DanmakuTimeline.h"

#include <algorithm>

namespace yj {

std::shared_ptr<const DanmakuTimelineState> DanmakuTimelineState::fromItems(const std::vector<DanmakuItem> &items)
{
    auto buckets = std::make_shared<DanmakuBuckets>();
    std::int64_t kept = 0;
    for (const DanmakuItem &item : items) {
        // The clock starts at 0 and fires only what lies after its last
        // reading: an item at 0 (a seed may be drawn there) never fires.
        if (item.timeMs <= 0)
            continue;
        DanmakuBucket &set = (*buckets)[DanmakuTimeline::minuteOf(item.timeMs)];
        // The first item not earlier than the new one serves both as the duplicate check and as
        // the place that keeps the set sorted.
        auto at = std::lower_bound(set.begin(), set.end(), item.timeMs,
                                   [](const DanmakuItem &a, std::int64_t t) { return a.timeMs < t; });
        if (at != set.end() && at->timeMs == item.timeMs)
            continue; // one item per time value: the first one stays
        set.insert(at, item);
        ++kept;
    }
    auto state = std::make_shared<DanmakuTimelineState>();
    // Only items that can fire count: a left-out one would keep the clock
    // waiting for it forever.
    state->totalCount = kept;
    state->buckets = std::move(buckets);
    return state;
}

DanmakuTimeline::DanmakuTimeline() : m_value(DanmakuTimelineState::fromItems({})) {}

void DanmakuTimeline::setValue(std::shared_ptr<const DanmakuTimelineState> state)
{
    m_value = std::move(state);
    notify();
}

bool DanmakuTimeline::seedIfEmpty(const std::vector<DanmakuItem> &items)
{
    // The total does not drop as items fire, so seeds are refused even after the last one was
    // shown.
    if (m_value->totalCount != 0)
        return false;
    setValue(DanmakuTimelineState::fromItems(items));
    return true;
}

void DanmakuTimeline::step()
{
    if (!clockWanted())
        return;
    m_clockMs += TickMs;
    fireDanmaku();
}

void DanmakuTimeline::fireDanmaku(const std::vector<DanmakuItem> &direct)
{
    // Valid only until setValue at the end replaces m_value.
    const DanmakuTimelineState &old = *m_value;
    std::vector<DanmakuItem> due;
    if (old.buckets && m_clockMs > old.timeMs) {
        // Whole buckets are picked first, then single items by time. With the last firing at 59900
        // and the clock at 60000, buckets 0 and 1 are searched and an item at exactly 60000 fires.
        const auto end = old.buckets->upper_bound(minuteOf(m_clockMs));
        for (auto it = old.buckets->lower_bound(minuteOf(old.timeMs)); it != end; ++it) {
            for (const DanmakuItem &item : it->second) {
                if (item.timeMs > old.timeMs && item.timeMs <= m_clockMs)
                    due.push_back(item);
            }
        }
    }
    // A quiet tick keeps the old state and its time, so the next window still begins at the last
    // firing and nobody is notified.
    if (due.empty() && direct.empty())
        return;
    auto next = std::make_shared<DanmakuTimelineState>();
    next->timeMs = m_clockMs;
    next->totalCount = old.totalCount;
    next->queuedFiredCount = old.queuedFiredCount + static_cast<std::int64_t>(due.size());
    next->emittedCount = old.emittedCount + static_cast<std::int64_t>(due.size() + direct.size());
    next->buckets = old.buckets;
    // Moved only now, after its size went into both counts.
    next->itemsToShow = std::move(due);
    next->itemsToShow.insert(next->itemsToShow.end(), direct.begin(), direct.end());
    setValue(std::move(next));
}

void DanmakuTimeline::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    // Iterates over a copy, since a listener may add or remove listeners while it runs. The lookup
    // skips one removed meanwhile; one added waits for the next change.
    const auto listeners = m_enabledListeners;
    for (const auto &[id, listener] : listeners) {
        if (m_enabledListeners.count(id))
            listener(on);
    }
}

int DanmakuTimeline::addListener(Listener listener)
{
    const int id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

int DanmakuTimeline::addEnabledListener(std::function<void(bool)> listener)
{
    const int id = m_nextListenerId++;
    m_enabledListeners.emplace(id, std::move(listener));
    return id;
}

void DanmakuTimeline::removeListener(int id)
{
    // Both maps draw ids from one counter, so an id is in one of them at most and the other erase
    // does nothing.
    m_listeners.erase(id);
    m_enabledListeners.erase(id);
}

void DanmakuTimeline::notify()
{
    const auto state = m_value; // keeps the value alive through the calls
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners) {
        if (m_listeners.count(id))
            listener(*state);
    }
}

} // namespace yj
