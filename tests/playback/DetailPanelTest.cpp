// The detail panel under the player without a window: the episode buttons in
// both orders, the ranges and the all-episodes sheet, the delayed scrolls,
// the panel's picks and line switches, and the info header's start.
#include "PlaybackFixture.h"
#include "ScopedClockScale.h"
#include "platform/overlays/BottomSheetService.h"
#include "platform/time/Clock.h"
#include "playback/controllers/DetailPanelController.h"
#include "playback/detail/VideoInfoController.h"

#include <QSignalSpy>
#include <QTimer>

#include <algorithm>

using namespace yj;
using namespace yj::test;

namespace {

// Names count from 1 and addresses from 0: episodesOf(2) gives 第1集/u0 and 第2集/u1. Zero gives an
// empty list.
QList<EpisodeLink> episodesOf(int n)
{
    QList<EpisodeLink> out;
    for (int i = 0; i < n; ++i)
        out.append({QString("第%1集").arg(i + 1), QString("u%1").arg(i)});
    return out;
}

// Keeps the model's row order, so a reversed list comes back with falling indices.
QList<int> indicesOf(const EpisodeButtonModel *m)
{
    QList<int> out;
    for (const auto &b : m->buttons())
        out << b.episodeIndex;
    return out;
}

// Returns the first marked row, or -1 when none is marked. A second marked row would go unnoticed
// here.
int currentRow(const EpisodeButtonModel *m)
{
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->at(r).current)
            return r;
    return -1;
}

// Looks for the id in the string list each recorded signal carries as its first argument. value(0)
// tolerates a signal without arguments: that one simply doesn't match.
bool published(const QSignalSpy &spy, const QString &id)
{
    for (const auto &args : spy)
        if (args.value(0).toStringList().contains(id))
            return true;
    return false;
}

class DetailPanelTest : public PlaybackFixture {
protected:
    void TearDown() override
    {
        // The sheet service is shared by the whole process, and tests read the last entry and the
        // size of its history.
        BottomSheetService::instance().clearHistory();
        PlaybackFixture::TearDown();
    }
    static DetailPanelController *panel()
    {
        // The cast is unchecked: it relies on the registry creating exactly this class under that
        // name.
        return static_cast<DetailPanelController *>(
            ControllerRegistry::instance().ensure(QStringLiteral("DetailPanelController")));
    }
    // A viewing of line A with `count` episodes, line B with three and an
    // empty line C.
    DetailPanelController *openLong(int count = 75)
    {
        QStringList a;
        for (int i = 0; i < count; ++i)
            a << media(QString("a%1").arg(i));
        openVideo("长剧", {{"A", a}, {"B", {media("b0"), media("b1"), media("b2")}}});
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(waitForPlaying(waitForPlayer(media("a0"))));
        PlaybackLines lines = globals().playbackLines();
        lines.append(PlaybackLine{QString(), {}}); // a line without a name or episodes
        globals().setPlaybackLines(lines);
        auto *p = panel();
        // The panel's lists are built from the globals at this call, so it comes after the third
        // line is added.
        p->rebuildEpisodeList();
        return p;
    }
};

struct RangeCase {
    int count;
    bool reversed;
    // Episode numbers from 1, lower one first even in reversed order: "46-75" stands for buttons
    // running from 75 down to 46.
    QStringList labels;
    int firstIndex; // episode index of the first strip button, -1 for none
};

class DetailPanelRanges : public DetailPanelTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(DetailPanelRanges, CutTheShownOrderIntoThirties)
{
    const auto &c = GetParam();
    globals().setEpisodes(episodesOf(c.count));
    globals().setEpisodeIndex(0);
    auto *p = panel();
    if (c.reversed)
        p->toggleEpisodeOrder();
    p->rebuildEpisodeList();
    EXPECT_EQ(p->rangeLabels(), c.labels);
    ASSERT_EQ(p->ranges().size(), c.labels.size());
    // Ranges hold shown positions, not episode indices, so both orders expect the same cuts. For
    // 75 episodes the last one is 60 to min(90, 75) - 1 = 74.
    for (int r = 0; r < p->ranges().size(); ++r)
        EXPECT_EQ(p->ranges()[r], (EpisodeRange{30 * r, std::min(30 * r + 30, c.count) - 1}));
    EXPECT_EQ(p->stripButtons()->rowCount(), c.count);
    EXPECT_EQ(p->gridButtons()->rowCount(), c.count);
    // An empty model has no row 0 to read, so -1 takes its place.
    EXPECT_EQ(p->stripButtons()->rowCount() ? p->stripButtons()->at(0).episodeIndex : -1, c.firstIndex);
    // A rebuild shows the first range, not the one with the current episode: with 75 reversed,
    // episode 0 sits in the 15-button last range, yet 30 buttons are expected.
    EXPECT_EQ(p->shownRangeButtons()->rowCount(), std::min(c.count, 30));
}

// 30 and 31 sit on either side of the cut. No episodes means no range at all rather than one empty
// range.
INSTANTIATE_TEST_SUITE_P(
    Table, DetailPanelRanges,
    ::testing::Values(RangeCase{0, false, {}, -1}, RangeCase{1, false, {"1-1"}, 0}, RangeCase{30, false, {"1-30"}, 0},
                      RangeCase{31, false, {"1-30", "31-31"}, 0}, RangeCase{75, false, {"1-30", "31-60", "61-75"}, 0},
                      RangeCase{1, true, {"1-1"}, 0}, RangeCase{31, true, {"2-31", "1-1"}, 30},
                      RangeCase{75, true, {"46-75", "16-45", "1-15"}, 74}));

TEST_F(DetailPanelTest, ReversedStripPlaysTheIndexItWasBuiltWith)
{
    auto *p = openLong();
    p->toggleEpisodeOrder();
    EXPECT_TRUE(p->reverseOrder());
    const auto first = p->stripButtons()->at(0);
    EXPECT_EQ(first.episodeIndex, 74);
    EXPECT_EQ(first.name, "第75集");
    EXPECT_EQ(currentRow(p->stripButtons()), 74); // episode 0 is shown last

    // The pick passes the index stored in the button. Its row is 0, which would be the wrong
    // episode in this order.
    p->pickEpisode(first.name, first.episodeIndex);
    EXPECT_EQ(globals().episodeIndex(), 74);
    EXPECT_EQ(globals().episodeName(), "第75集");
    EXPECT_TRUE(waitForPlaying(waitForPlayer(media("a74"))));
    // The pick also rebuilt both lists: episode 74 is now the marked one, and reversed it stands
    // in row 0.
    EXPECT_EQ(currentRow(p->stripButtons()), 0);
    EXPECT_EQ(currentRow(p->gridButtons()), 0);
}

TEST_F(DetailPanelTest, SheetOpensOnTheCurrentRangeAndScrollsItsGridAndTheStripFollows)
{
    ScopedClockScale fast(0.02);
    auto *p = openLong();
    // Scroll requests are dropped while their list isn't attached, so both flags are set before
    // anything asks for a scroll.
    p->setStripAttached(true);
    p->setGridAttached(true);
    QSignalSpy strip(p, &DetailPanelController::stripScrollRequested);
    QSignalSpy grid(p, &DetailPanelController::gridScrollRequested);
    p->toggleEpisodeOrder(); // episode 0 now at shown position 74

    // The request may already have come during the toggle; waiting alone would then run into the
    // timeout.
    ASSERT_TRUE(strip.count() > 0 || strip.wait(EventCeilingMs));
    // Two buttons of 68 stay to the left of the current one: 72 * 68 = 4896.
    EXPECT_EQ(strip.last().value(0).toDouble(), (74 - 2) * 68);
    EXPECT_EQ(strip.last().value(1).toInt(), 300);

    // Forgets earlier delays, so that the 300 found below comes from opening the sheet.
    Clock::clearRequested();
    p->showAllEpisodesSheet();
    EXPECT_TRUE(p->sheetOpen());
    EXPECT_EQ(BottomSheetService::instance().history().last(), QUrl(DetailPanelController::SheetPage));
    // Shown position 74 falls in range 74 / 30 = 2, which starts at position 60 and so with
    // episode 74 - 60 = 14.
    EXPECT_EQ(p->rangeIndex(), 2);
    EXPECT_EQ(p->rangeLabels().at(p->rangeIndex()), "1-15");
    EXPECT_EQ(indicesOf(p->shownRangeButtons()).first(), 14);
    ASSERT_TRUE(grid.wait(EventCeilingMs));
    EXPECT_TRUE(Clock::requested().contains(300));
    // Integer division on purpose: place 14 in the range, five to a row, is row 2, so the offset
    // is 140.
    EXPECT_EQ(grid.last().value(0).toDouble(), (14 / 5) * 70); // q = 74 - 60
    EXPECT_EQ(grid.last().value(1).toInt(), 300);

    // a grid button plays its episode and closes the sheet
    const auto b = p->shownRangeButtons()->at(0);
    p->pickEpisode(b.name, b.episodeIndex, true);
    EXPECT_EQ(globals().episodeIndex(), 14);
    EXPECT_FALSE(p->sheetOpen());
}

TEST_F(DetailPanelTest, DelayedScrollsDoNothingOnceTheirListIsGone)
{
    ScopedClockScale fast(0.02);
    auto *p = openLong();
    globals().setEpisodeIndex(40);
    QSignalSpy grid(p, &DetailPanelController::gridScrollRequested);
    // Counts the delays still running. This depends on the controller keeping each one as a QTimer
    // that is its direct child.
    const auto pendingDelays = [p] {
        const auto timers = p->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
        return std::count_if(timers.begin(), timers.end(), [](QTimer *t) { return t->isActive(); });
    };
    // the sheet went before its 300 ms, the tab before its 100 ms
    p->setGridAttached(false);
    p->showAllEpisodesSheet();
    p->chooseRangeTab(0);
    // Both delays start although the grid is detached; whether it is there is decided when they
    // fire.
    EXPECT_EQ(pendingDelays(), 2);
    // The zero count below means something only after both timers have run out.
    ASSERT_TRUE(spinUntil([&] { return pendingDelays() == 0; }));
    EXPECT_EQ(grid.count(), 0);

    // with the grid there: 100 ms later to 0 in 200 ms
    p->setGridAttached(true);
    p->chooseRangeTab(1);
    ASSERT_TRUE(grid.wait(EventCeilingMs));
    EXPECT_EQ(grid.first(), (QVariantList{0.0, 200}));
    EXPECT_TRUE(Clock::requested().contains(100));
}

struct FollowCase {
    int position;
    // Empty means no scroll request at all, which differs from a request to offset 0.
    std::optional<double> offset;
};

class StripFollow : public DetailPanelTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(StripFollow, PutsTheCurrentButtonThirdAfterTheFrame)
{
    globals().setEpisodes(episodesOf(10));
    globals().setEpisodeIndex(GetParam().position);
    auto *p = panel();
    QCoreApplication::sendPostedEvents(p); // the start hook's own request
    p->setStripAttached(true);
    // Created after the earlier request was flushed, so the spy counts only what the rebuild asks
    // for.
    QSignalSpy strip(p, &DetailPanelController::stripScrollRequested);
    p->rebuildEpisodeList();
    EXPECT_EQ(strip.count(), 0); // not before the frame ends
    // Delivers the queued call directly, without running the event loop, so the test needs no
    // waiting.
    QCoreApplication::sendPostedEvents(p, QEvent::MetaCall);
    if (!GetParam().offset) {
        EXPECT_EQ(strip.count(), 0);
        return;
    }
    ASSERT_EQ(strip.count(), 1);
    EXPECT_EQ(strip.first().value(0).toDouble(), *GetParam().offset);
}

// The offset is (position - 2) * 68, held at 0 or above: position 1 would give -68 and becomes 0,
// position 3 gives 68. The first button asks for nothing.
INSTANTIATE_TEST_SUITE_P(Positions, StripFollow,
                         ::testing::Values(FollowCase{0, std::nullopt}, FollowCase{1, 0.0}, FollowCase{2, 0.0},
                                           FollowCase{3, 68.0}));

TEST_F(DetailPanelTest, SortPillInTheSheetReopensItOnTheNewRange)
{
    auto *p = openLong();
    // Only the global index changes here. The sheet still has to open on the range of episode 40,
    // 40 / 30 = 1.
    globals().setEpisodeIndex(40);
    p->showAllEpisodesSheet();
    EXPECT_EQ(p->rangeLabels().at(p->rangeIndex()), "31-60");
    const int opens = BottomSheetService::instance().history().size();

    p->toggleOrderInSheet();
    EXPECT_TRUE(p->reverseOrder());
    EXPECT_TRUE(p->sheetOpen());
    EXPECT_EQ(BottomSheetService::instance().history().size(), opens + 1);
    // 74 - 40 = 34, again range 1. Since the index is the same in both orders, the label and first
    // button prove the change: position 30 now holds episode 74 - 30 = 44.
    EXPECT_EQ(p->rangeIndex(), 1); // shown position 34
    EXPECT_EQ(p->rangeLabels().at(1), "16-45");
    EXPECT_EQ(p->shownRangeButtons()->at(0).episodeIndex, 44);
}

TEST_F(DetailPanelTest, RangeTabsAndARangeOutOfBounds)
{
    auto *p = openLong();
    QSignalSpy updates(p, &Controller::update);
    p->chooseRangeTab(2);
    EXPECT_EQ(indicesOf(p->shownRangeButtons()), (QList<int>{60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74}));
    EXPECT_TRUE(published(updates, "xiangqing"));

    updates.clear();
    // One past the last of three ranges, and one below the first. The index is stored as given,
    // the buttons are emptied and no update is published.
    for (int bad : {3, -1}) {
        p->showRange(bad);
        EXPECT_EQ(p->rangeIndex(), bad);
        EXPECT_EQ(p->shownRangeButtons()->rowCount(), 0);
    }
    EXPECT_EQ(updates.count(), 0);
}

TEST_F(DetailPanelTest, SwitchLineToAShorterLinePlaysItsFirstAndKeepsTheName)
{
    auto *p = openLong();
    p->pickEpisode("第41集", 40);
    QSignalSpy updates(p, &Controller::update);

    p->switchLine(1);
    EXPECT_EQ(globals().lineIndex(), 1);
    // Index 40 doesn't exist among B's three episodes, so the switch falls back to 0. The name
    // stays 第41集 although b0 plays.
    EXPECT_EQ(globals().episodeIndex(), 0);
    EXPECT_EQ(globals().episodeName(), "第41集");
    EXPECT_TRUE(published(updates, "xianlu"));
    EXPECT_TRUE(published(updates, "xiangqing"));
    EXPECT_TRUE(waitForPlaying(waitForPlayer(media("b0"))));
    EXPECT_EQ(p->stripButtons()->rowCount(), 3);
    EXPECT_EQ(currentRow(p->stripButtons()), 0);

    // same index on a line that has it
    p->pickEpisode("第3集", 2);
    p->switchLine(0);
    EXPECT_EQ(globals().episodeIndex(), 2);
    EXPECT_TRUE(waitForPlaying(waitForPlayer(media("a2"))));
}

TEST_F(DetailPanelTest, LineChipsAndALineWithoutEpisodes)
{
    auto *p = openLong();
    ASSERT_EQ(p->lineChips().size(), 3);
    EXPECT_EQ(p->lineChips()[0].toMap().value("label"), "A(75)");
    EXPECT_EQ(p->lineChips()[1].toMap().value("label"), "B(3)");
    // A line without a name is labelled by its place counted from 1, so index 2 becomes 3.
    EXPECT_EQ(p->lineChips()[2].toMap().value("label"), "线路 3(0)");
    EXPECT_EQ(p->lineChips()[2].toMap().value("hasEpisodes"), false);

    // The switch is refused as a whole: line index and episode list both stay with line A.
    p->switchLine(2); // nothing to play there
    EXPECT_EQ(globals().lineIndex(), 0);
    EXPECT_EQ(p->episodeCount(), 75);

    // a resume can leave the current line empty
    globals().setLineIndex(2);
    // The current episodes are held apart from the lines, so changing the line index alone would
    // leave A's 75 in place.
    globals().setEpisodes({});
    p->rebuildEpisodeList();
    EXPECT_EQ(p->episodeCount(), 0);
    EXPECT_TRUE(p->rangeLabels().isEmpty());
    EXPECT_EQ(p->shownRangeButtons()->rowCount(), 0);
    p->showAllEpisodesSheet();
    EXPECT_EQ(p->shownRangeButtons()->rowCount(), 0);
    p->pickEpisode("第1集", 0); // nothing to play
    EXPECT_EQ(globals().lineIndex(), 2);
}

TEST_F(DetailPanelTest, AStaleButtonPlaysTheFirstEpisodeOfTheCurrentList)
{
    auto *p = openLong();
    p->pickEpisode("第41集", 40);
    // A copy, so it keeps index 50 whatever happens to the strip later.
    const auto stale = p->stripButtons()->at(50);
    // the fullscreen line switch changes the list without rebuilding the strip
    globals().setLineIndex(1);
    globals().setEpisodes(globals().playbackLines().at(1).playurl);
    p->pickEpisode(stale.name, stale.episodeIndex);
    // Index 50 is past B's three episodes, so the first one plays. Unlike a line switch, this pick
    // also takes over that episode's name.
    EXPECT_EQ(globals().episodeIndex(), 0);
    EXPECT_EQ(globals().episodeName(), "第1集");
    EXPECT_TRUE(waitForPlaying(waitForPlayer(media("b0"))));
}

TEST_F(DetailPanelTest, APickOfAnotherEpisodeForgetsBothPositions)
{
    auto *p = openLong();
    p->pickEpisode("第6集", 5);
    // Two separate values, the saved position and the running one; a pick has to treat both alike.
    globals().savedPositionMs = 5000;
    globals().setPositionMs(7000);
    p->pickEpisode("第6集", 5); // the same episode keeps them
    EXPECT_EQ(globals().savedPositionMs, 5000);
    EXPECT_EQ(globals().positionMs(), 7000);

    p->pickEpisode("第7集", 6);
    EXPECT_EQ(globals().savedPositionMs, 0);
    EXPECT_EQ(globals().positionMs(), 0);
}

TEST_F(DetailPanelTest, TheMarkingChangesOnlyWithARebuild)
{
    auto *p = openLong();
    p->pickEpisode("第6集", 5);
    EXPECT_EQ(currentRow(p->stripButtons()), 5);
    // Writes the global directly, so no panel code runs and the old mark stays until the rebuild.
    globals().setEpisodeIndex(9); // a pick in the fullscreen episode panel
    EXPECT_EQ(currentRow(p->stripButtons()), 5);
    p->rebuildEpisodeList();
    EXPECT_EQ(currentRow(p->stripButtons()), 9);
}

TEST_F(DetailPanelTest, InfoHeaderReadsTheFavouriteBeforeAnyEpisodePlays)
{
    WatchRecord star;
    star.name = "收藏的剧";
    // Stored before the controller exists, so its first lookup can find the row.
    ASSERT_TRUE(await(FavouritesStore().insertFavourite(star)).has_value());
    globals().setVideoName("收藏的剧");
    globals().setSourceName("资源\n站A\n");
    auto *info = new VideoInfoController;
    // Construction alone reads nothing; the flag turns true some time after the controller is put
    // into the registry, hence the polling.
    EXPECT_FALSE(info->favouriteFlag());
    ControllerRegistry::instance().put(info); // no session, nothing plays
    ASSERT_TRUE(spinUntil([info] { return info->favouriteFlag(); }));
    // The line breaks inside the source name are removed for the label.
    EXPECT_EQ(info->sourceLabel(), "📡 资源站A");

    info->toggleFavourite();
    // The flag flips at once while the row is deleted later, so the store is polled. A failed
    // query counts as not yet empty.
    EXPECT_FALSE(info->favouriteFlag());
    ASSERT_TRUE(spinUntil([] {
        auto rows = await(FavouritesStore().findFavouritesByName("收藏的剧"));
        return rows && rows->isEmpty();
    }));
}

} // namespace
