/*
 * Places batches of comments, known only by their widths, on lanes and works out how far each has
 * moved at a given time. placeBatch() sets up the lanes if needed, reads the clock once, frees
 * lanes by looking at the running comments, then asks chooseLane() for each width. Busy flags and
 * running comments change separately: removeFinished() drops comments but frees no lane, which
 * waits for the next batch.
 */
#include "playback/danmaku/DanmakuLanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace yj {

DanmakuLanes::DanmakuLanes(RandomSource random, ClockSource clock)
    : m_random(std::move(random)), m_clock(std::move(clock))
{
}

// Running comments keep the distance and start they were given; a new width reaches only later
// batches.
void DanmakuLanes::setSize(double width, double height)
{
    m_width = width;
    m_height = height;
}

void DanmakuLanes::computeLanes()
{
    const int safeHeight = static_cast<int>(m_height - BottomMargin);
    // A height of 200 gives 140 / 16 = 8. Heights under the margin go negative and are held at 0.
    const int n = std::max(0, safeHeight / static_cast<int>(LaneHeight));
    m_laneCount = n;
    // One entry more than the count, as lanes run from 0 to n inclusive.
    m_busy.assign(size_t(n) + 1, false);
    m_corrections.clear();
    for (int i = 0; i <= n; ++i)
        m_corrections.push_back(m_random(0, CorrectionRangeMs - 1));
}

double DanmakuLanes::movedDistance(const Comment &c, std::int64_t nowMs)
{
    if (c.durationMs <= 0)
        return c.distance;
    const double t = std::clamp(double(nowMs - c.startMs) / double(c.durationMs), 0.0, 1.0);
    return t * c.distance;
}

bool DanmakuLanes::visibleAt(const Comment &c, std::int64_t nowMs)
{
    if (finished(c, nowMs))
        return false;
    return !(c.width > 0 && movedDistance(c, nowMs) > c.startX + c.width);
}

void DanmakuLanes::releaseLanes(std::int64_t nowMs)
{
    // The lane's record is its latest comment: the one that moved the least.
    const int lanes = int(m_busy.size());
    std::vector<const Comment *> latest(size_t(lanes), nullptr);
    for (const Comment &c : m_running) {
        const Comment *&slot = latest[size_t(c.lane)];
        if (!slot || c.startMs >= slot->startMs)
            slot = &c;
    }
    for (int lane = 0; lane < lanes; ++lane) {
        if (!m_busy[size_t(lane)])
            continue;
        const Comment *c = latest[size_t(lane)];
        // A lane without a running comment counts as infinitely far along, which frees lanes whose
        // comments removeFinished() has already dropped.
        const double moved = (!c || !visibleAt(*c, nowMs)) ? std::numeric_limits<double>::infinity()
                                                          : movedDistance(*c, nowMs);
        const double width = c ? c->width : 0;
        if (moved > width + ReleaseSlackPx)
            m_busy[size_t(lane)] = false;
    }
}

std::optional<int> DanmakuLanes::chooseLane()
{
    const int n = *m_laneCount;
    if (n < 2) // the random start needs two lanes
        return std::nullopt;
    if (std::all_of(m_busy.begin(), m_busy.end(), [](bool b) { return b; }))
        return std::nullopt;
    const int start = m_random(0, n - 2);
    for (int probe = 0; probe < n; ++probe) {
        // Makes n probes over n + 1 lanes: with n = 8 and start 5 it tries 5, 6, 7, 8, 0, 1, 2, 3
        // and leaves out 4.
        const int lane = (start + probe) % (n + 1); // from lane n back to lane 0
        if (!m_busy[size_t(lane)]) {
            m_busy[size_t(lane)] = true;
            return lane;
        }
    }
    return std::nullopt; // only the lane before the start was free: not probed
}

std::vector<DanmakuLanes::Comment> DanmakuLanes::placeBatch(const std::vector<double> &widths)
{
    std::vector<Comment> placed;
    if (widths.empty() || !laidOut())
        return placed;
    if (!m_laneCount)
        computeLanes();
    const std::int64_t nowMs = m_clock();
    releaseLanes(nowMs);
    for (size_t i = 0; i < widths.size(); ++i) {
        const double w = widths[i];
        const std::optional<int> lane = chooseLane();
        if (!lane)
            continue;
        Comment c;
        c.id = m_nextId++;
        c.batchIndex = int(i);
        c.lane = *lane;
        c.startMs = nowMs;
        // Corrections run from 0 to 2999, so a crossing takes 7001 to 10000 ms.
        c.durationMs = BaseDurationMs - m_corrections[size_t(*lane)];
        c.distance = 2 * m_width;
        c.startX = m_width + m_random(0, StartJitterPx - 1);
        c.y = *lane * LaneHeight;
        c.width = w;
        m_running.push_back(c);
        placed.push_back(c);
    }
    // Counts dropped comments too.
    m_handled += static_cast<std::int64_t>(widths.size());
    return placed;
}

int DanmakuLanes::removeFinished()
{
    const std::int64_t nowMs = m_clock();
    const auto before = m_running.size();
    std::erase_if(m_running, [nowMs](const Comment &c) { return finished(c, nowMs); });
    return int(before - m_running.size());
}

} // namespace yj
