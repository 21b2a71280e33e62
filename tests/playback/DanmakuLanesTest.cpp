#include "playback/danmaku/DanmakuLanes.h"

#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace yj;

namespace {

// A lane model on a hand-set clock. Random draws come from a seeded engine;
// the starting-lane draws can be scripted.
struct Lanes {
    explicit Lanes(double w, double h, unsigned seed = 7)
        : engine(seed), model([this](int lo, int hi) { return draw(lo, hi); }, [this] { return now; })
    {
        model.setSize(w, h);
    }
    int draw(int lo, int hi)
    {
        if (!starts.empty() && model.laneCount() && hi == *model.laneCount() - 2) {
            const int s = starts.front();
            starts.pop_front();
            return s;
        }
        return std::uniform_int_distribution<int>(lo, hi)(engine);
    }
    std::vector<DanmakuLanes::Comment> batch(int count, double width = 100)
    {
        return model.placeBatch(std::vector<double>(size_t(count), width));
    }
    std::mt19937 engine;
    std::int64_t now = 0;
    std::deque<int> starts;
    DanmakuLanes model;
};

} // namespace

TEST(DanmakuLanes, LaneCountComesFromTheSafeHeight)
{
    struct Case {
        double height;
        int lanes;
    };
    for (const Case c : {Case{300, 15}, Case{70, 0}, Case{76, 1}, Case{92, 2}, Case{1200, 71}}) {
        Lanes l(400, c.height);
        l.batch(1);
        ASSERT_TRUE(l.model.laneCount()) << c.height;
        EXPECT_EQ(*l.model.laneCount(), c.lanes) << c.height;
        EXPECT_EQ(l.model.corrections().size(), size_t(c.lanes + 1)) << c.height;
        for (int corr : l.model.corrections())
            EXPECT_TRUE(corr >= 0 && corr < 3000);
    }
}

TEST(DanmakuLanes, A300PxBoxPlacesAtMost16CommentsOnLanes0To15)
{
    Lanes l(400, 300);
    const auto placed = l.batch(20);
    EXPECT_LE(placed.size(), 16u);
    EXPECT_GE(placed.size(), 10u);
    std::set<int> lanes;
    for (const auto &c : placed) {
        EXPECT_TRUE(lanes.insert(c.lane).second) << "two comments on lane " << c.lane;
        EXPECT_GE(c.lane, 0);
        EXPECT_LE(c.lane, 15);
        EXPECT_DOUBLE_EQ(c.y, c.lane * 16.0);
        EXPECT_LE(c.y, 240); // nothing starts below y = 240
        EXPECT_GE(c.startX, 400);
        EXPECT_LE(c.startX, 419);
        EXPECT_EQ(c.durationMs, 10000 - l.model.corrections()[size_t(c.lane)]);
        EXPECT_DOUBLE_EQ(c.distance, 800);
    }
    EXPECT_EQ(l.model.handledCount(), 20);
    // Full lanes drop further items instead of queueing them.
    l.now = 10;
    if (placed.size() == 16u)
        EXPECT_TRUE(l.batch(3).empty());
}

TEST(DanmakuLanes, TheLaneJustBeforeTheStartIsNeverProbed)
{
    Lanes l(400, 300); // lanes 0..15, starts drawn in [0, 13]
    l.starts = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(l.batch(15).size(), 15u); // lanes 0..14 from start 0
    for (int lane = 0; lane < 15; ++lane)
        EXPECT_TRUE(l.model.laneBusy(lane));
    EXPECT_FALSE(l.model.laneBusy(15));
    // Only lane 15 is free: a start at 0 probes 0..14 and drops the item;
    // a start at 5 wraps from 15 ... and takes lane 15.
    l.starts = {0};
    EXPECT_TRUE(l.batch(1).empty());
    l.starts = {5};
    const auto placed = l.batch(1);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].lane, 15);
}

TEST(DanmakuLanes, FewerThanTwoLanesDropEverything)
{
    for (double h : {70.0, 76.0}) {
        Lanes l(400, h);
        EXPECT_TRUE(l.batch(5).empty()) << h;
        EXPECT_TRUE(l.model.running().empty());
    }
}

TEST(DanmakuLanes, ALaneIsFreedAtABatchOnceItsCommentMovedPastItsWidthPlus8)
{
    Lanes l(400, 92); // n = 2: lanes 0..2, the start is always 0, lane 2 never probed
    // lane 0: the 200 px comment; lane 1: one too wide to free its lane soon
    const auto first = l.model.placeBatch({200, 1000, 200});
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(first[0].lane, 0);
    const auto &c = first[0];
    // moved(t) = 800 * t / duration: find the time it has moved exactly 208 px
    const std::int64_t at208 = c.durationMs * 208 / 800;
    l.now = at208 - 1;
    ASSERT_LE(DanmakuLanes::movedDistance(c, l.now), 208);
    EXPECT_TRUE(l.batch(1).empty()); // still busy
    l.now = at208 + 2;
    ASSERT_GT(DanmakuLanes::movedDistance(c, l.now), 208);
    // Frames alone free nothing: only the next batch looks at the lanes.
    EXPECT_TRUE(l.model.laneBusy(c.lane));
    const auto second = l.batch(1);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0].lane, c.lane);
}

TEST(DanmakuLanes, FinishedCommentsAreCleanedAndTheirLanesReleased)
{
    Lanes l(400, 300);
    const auto placed = l.batch(3, 1000); // wider than the screen: only completion frees them
    ASSERT_EQ(placed.size(), 3u);
    l.now = 6999;
    EXPECT_EQ(l.model.removeFinished(), 0);
    l.now = 10000;
    EXPECT_EQ(l.model.removeFinished(), 3);
    EXPECT_TRUE(l.model.running().empty());
    EXPECT_TRUE(l.model.laneBusy(placed[0].lane)); // until the next batch
    l.batch(1);
    for (const auto &c : placed)
        EXPECT_TRUE(!l.model.laneBusy(c.lane) || l.model.running().back().lane == c.lane);
}

TEST(DanmakuLanes, MotionIsLinearFromTheRightEdge)
{
    Lanes l(400, 300);
    const auto c = l.batch(1)[0];
    EXPECT_DOUBLE_EQ(DanmakuLanes::xAt(c, 0), c.startX);
    EXPECT_DOUBLE_EQ(DanmakuLanes::xAt(c, c.durationMs / 2), c.startX - 400);
    EXPECT_TRUE(DanmakuLanes::visibleAt(c, c.durationMs / 2));
    // gone once it has passed the left edge, before the animation ends
    EXPECT_FALSE(DanmakuLanes::visibleAt(c, c.durationMs * 99 / 100));
}

TEST(DanmakuLanes, LanesStayAsFirstComputedAfterAResize)
{
    Lanes l(400, 300);
    l.batch(1);
    const auto corrections = l.model.corrections();
    l.model.setSize(800, 600);
    l.now = 20000;
    for (const auto &c : l.batch(30))
        EXPECT_LE(c.lane, 15);
    EXPECT_EQ(*l.model.laneCount(), 15);
    EXPECT_EQ(l.model.corrections(), corrections);
}

TEST(DanmakuLanes, TallBoxesUseLanesPast63)
{
    Lanes l(400, 1200); // n = 71
    std::set<int> lanes;
    for (int round = 0; round < 4; ++round)
        for (const auto &c : l.batch(40))
            EXPECT_TRUE(lanes.insert(c.lane).second) << c.lane;
    EXPECT_GE(lanes.size(), 64u); // beyond what a 64-bit mask could track
    EXPECT_GT(*lanes.rbegin(), 63);
    for (int lane : lanes)
        EXPECT_TRUE(l.model.laneBusy(lane));
}
