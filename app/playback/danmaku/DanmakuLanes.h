#pragma once

// Lane assignment and motion of the scrolling comments, without any drawing.
//
// Comments enter at the right edge on a lane (16 px apart) and move linearly
// by twice the box's width over 10 s minus their lane's speed correction.
// The lane count and the corrections are fixed at the first batch; lanes are
// released only at the start of a batch, once the lane's latest comment has
// moved more than its width + 8 px, left the screen or finished. A full set
// of lanes drops items, never queues them.
//
// Time and randomness are handed in, so the model runs in tests without a
// window or a timer.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace yj {

class DanmakuLanes {
public:
    static constexpr double LaneHeight = 16.0;
    static constexpr int BottomMargin = 60;
    static constexpr int CorrectionRangeMs = 3000;
    static constexpr int BaseDurationMs = 10000; // speed 5, twice over
    static constexpr int StartJitterPx = 20;
    static constexpr double ReleaseSlackPx = 8.0;

    // A random integer in [lo, hi] (both included).
    using RandomSource = std::function<int(int lo, int hi)>;
    using ClockSource = std::function<std::int64_t()>;

    struct Comment {
        std::uint64_t id = 0;
        int batchIndex = 0; // its place in the batch it came with
        int lane = 0;
        std::int64_t startMs = 0;
        std::int64_t durationMs = 0;
        double startX = 0;
        double y = 0;
        double width = 0;    // of the rendered comment
        double distance = 0; // what it moves in all: twice the box's width
    };

    DanmakuLanes(RandomSource random, ClockSource clock);

    void setSize(double width, double height);
    double width() const { return m_width; }
    double height() const { return m_height; }
    bool laidOut() const { return m_width > 0 && m_height > 0; }

    // Empty until the first batch.
    std::optional<int> laneCount() const { return m_laneCount; }
    const std::vector<int> &corrections() const { return m_corrections; }
    bool laneBusy(int lane) const { return lane >= 0 && lane < int(m_busy.size()) && m_busy[size_t(lane)]; }

    // One batch of comments, given by their rendered widths. Answers the
    // comments placed (dropped ones are absent), in batch order.
    std::vector<Comment> placeBatch(const std::vector<double> &widths);

    // Moved distance of a comment at `nowMs`, and whether it is finished.
    static double movedDistance(const Comment &c, std::int64_t nowMs);
    static bool finished(const Comment &c, std::int64_t nowMs) { return nowMs - c.startMs >= c.durationMs; }
    // Left edge at `nowMs`.
    static double xAt(const Comment &c, std::int64_t nowMs) { return c.startX - movedDistance(c, nowMs); }
    // Whether it is still drawn: not finished and not past the left edge.
    static bool visibleAt(const Comment &c, std::int64_t nowMs);

    const std::vector<Comment> &running() const { return m_running; }
    // The 100 ms cleaner: drops the finished comments. Answers how many.
    int removeFinished();
    // Teardown: every running comment goes.
    void clear() { m_running.clear(); }
    std::int64_t handledCount() const { return m_handled; }
    std::int64_t now() const { return m_clock(); }

private:
    void computeLanes();
    void releaseLanes(std::int64_t nowMs);
    std::optional<int> chooseLane();

    RandomSource m_random;
    ClockSource m_clock;
    double m_width = 0;
    double m_height = 0;
    std::optional<int> m_laneCount;
    std::vector<bool> m_busy;     // lanes 0..n
    std::vector<int> m_corrections;
    std::vector<Comment> m_running;
    std::uint64_t m_nextId = 1;
    std::int64_t m_handled = 0;
};

} // namespace yj
