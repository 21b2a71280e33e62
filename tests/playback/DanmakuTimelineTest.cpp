#include "playback/danmaku/DanmakuTimeline.h"

#include <gtest/gtest.h>

using namespace yj;

namespace {

DanmakuItem item(std::int64_t t, const QString &text = {})
{
    return {{text.isEmpty() ? QString::number(t) : text, Qt::white, 15, false}, t};
}

// Steps the clock until it reads `ms`, collecting what each firing shows.
struct Recorder {
    explicit Recorder(DanmakuTimeline &t) : timeline(t)
    {
        t.addListener([this](const DanmakuTimelineState &s) {
            ++notifications;
            for (const auto &i : s.itemsToShow)
                shown.push_back({i.view.text, timeline.clockMs()});
        });
    }
    void runTo(std::int64_t ms)
    {
        while (timeline.clockWanted() && timeline.clockMs() < ms)
            timeline.step();
    }
    DanmakuTimeline &timeline;
    int notifications = 0;
    std::vector<std::pair<QString, std::int64_t>> shown; // text, clock when shown
};

} // namespace

TEST(DanmakuTimeline, QueuedItemsFireWhenTheClockPassesThemAcrossMinutes)
{
    DanmakuTimeline timeline;
    Recorder r(timeline);
    // 59 950 sits in the last 100 ms of minute 0; the clock's next reading
    // is 60 000, in minute 1: it still fires, at that reading.
    ASSERT_TRUE(timeline.seedIfEmpty({item(250), item(59950), item(60000), item(61234)}));
    EXPECT_EQ(r.notifications, 1); // the seeding itself
    timeline.startClock();
    r.runTo(70000);
    const std::vector<std::pair<QString, std::int64_t>> expected = {
        {"250", 300}, {"59950", 60000}, {"60000", 60000}, {"61234", 61300}};
    EXPECT_EQ(r.shown, expected);
    EXPECT_EQ(r.notifications, 1 + 3); // one per firing that had something
    EXPECT_FALSE(timeline.clockWanted()); // every queued item fired: the clock stops
    EXPECT_EQ(timeline.clockMs(), 61300);
    EXPECT_EQ(timeline.value().emittedCount, 4);
}

TEST(DanmakuTimeline, EqualTimesKeepTheFirstItem)
{
    const auto state = DanmakuTimelineState::fromItems({item(500, "先"), item(500, "后"), item(400, "早")});
    EXPECT_EQ(state->totalCount, 2) << "the item left out never fires";
    const DanmakuBucket &set = state->buckets->at(0);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].view.text, "早");
    EXPECT_EQ(set[1].view.text, "先");
}

TEST(DanmakuTimeline, DirectItemsShowAtOnceAndLeaveTheSeedsTheirTimes)
{
    DanmakuTimeline timeline;
    Recorder r(timeline);
    timeline.seedIfEmpty({item(1000, "种1"), item(2000, "种2")});
    timeline.startClock();
    // Two server danmaku before the seeds' times: shown at once, never queued,
    // and they do not stop the clock.
    timeline.fireDanmaku({item(99999, "直1")});
    timeline.fireDanmaku({item(5, "直2")});
    EXPECT_EQ(r.shown.size(), 2u);
    EXPECT_EQ(timeline.value().emittedCount, 2);
    EXPECT_TRUE(timeline.clockWanted());
    EXPECT_EQ(timeline.value().buckets->count(1), 0u); // 99 999 was not bucketed
    r.runTo(5000);
    ASSERT_EQ(r.shown.size(), 4u);
    EXPECT_EQ(r.shown[2], std::make_pair(QString("种1"), std::int64_t(1000)));
    EXPECT_EQ(r.shown[3], std::make_pair(QString("种2"), std::int64_t(2000)));
    EXPECT_EQ(timeline.value().emittedCount, 4);
}

TEST(DanmakuTimeline, SeedsEnterOnlyAnEmptyTimeline)
{
    DanmakuTimeline timeline;
    Recorder r(timeline);
    ASSERT_TRUE(timeline.seedIfEmpty({item(100)}));
    const auto before = timeline.valuePtr();
    EXPECT_FALSE(timeline.seedIfEmpty({item(200), item(300)}));
    EXPECT_EQ(timeline.valuePtr(), before); // unchanged, nobody told
    EXPECT_EQ(r.notifications, 1);
    // Firing everything does not make it empty again: total stays 1.
    timeline.startClock();
    r.runTo(1000);
    EXPECT_FALSE(timeline.seedIfEmpty({item(200)}));
}

TEST(DanmakuTimeline, StatesAreReplacedNotChanged)
{
    DanmakuTimeline timeline;
    timeline.seedIfEmpty({item(100)});
    const auto first = timeline.valuePtr();
    timeline.startClock();
    timeline.step();
    EXPECT_NE(timeline.valuePtr(), first);
    EXPECT_TRUE(first->itemsToShow.empty()); // the old state kept its content
    EXPECT_EQ(first->timeMs, 0);
    EXPECT_EQ(timeline.value().itemsToShow.size(), 1u);
    EXPECT_EQ(timeline.value().buckets, first->buckets); // shared, never copied
}

// Two seeds at the same time and one at the clock's start (0, which never
// fires): once the one kept has fired, the clock stops.
TEST(DanmakuTimeline, ClockStopsOnceEverySeedThatCanFireHasFired)
{
    DanmakuTimeline timeline;
    timeline.seedIfEmpty({item(0, "零"), item(200, "甲"), item(200, "乙")});
    EXPECT_EQ(timeline.value().totalCount, 1);
    timeline.startClock();
    for (int i = 0; i < 5 && timeline.clockWanted(); ++i)
        timeline.step();
    EXPECT_FALSE(timeline.clockWanted());
    EXPECT_EQ(timeline.clockMs(), 200);
    EXPECT_EQ(timeline.value().queuedFiredCount, 1);
}

TEST(DanmakuTimeline, ClockRunsOnlyAfterStart)
{
    DanmakuTimeline timeline;
    timeline.seedIfEmpty({item(100)});
    timeline.step();
    EXPECT_EQ(timeline.clockMs(), 0);
    timeline.startClock();
    timeline.step();
    EXPECT_EQ(timeline.clockMs(), 100);
}
