// Home → a hot card → its search → a result → the line sheet → a line: the
// episode plays. Then the player's controls as a person uses them: pause and
// play, a seek by dragging the progress bar, fullscreen and back, the
// episode panel, the speed, another line and another episode.
#include "JourneySteps.h"

#include "playback/state/PlayerGlobals.h"

using namespace yj;
using namespace yj::journey;


TEST_F(JourneyTest, SearchFromAHotCardAndPlayWithTheControls)
{
    auto &g = PlayerGlobals::instance();
    Journey j(QStringLiteral("search-play"));
    ASSERT_TRUE(j.launchToHome());
    ASSERT_TRUE(j.tap(QStringLiteral("hotCard"), QStringLiteral("山河远方")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("videoSearchPage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("searchResultCard"), QStringLiteral("山河远方")));
    j.shot(QStringLiteral("results"));

    // The line sheet: a tap on a line closes it and opens the player.
    ASSERT_TRUE(j.tap(QStringLiteral("searchResultCard"), QStringLiteral("山河远方")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("lineCell")));
    j.shot(QStringLiteral("line-sheet"));
    ASSERT_TRUE(j.tap(QStringLiteral("lineCell")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("playerPage")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("lineCell")));
    ASSERT_TRUE(j.waitPlaying());
    EXPECT_EQ(g.videoName(), QStringLiteral("山河远方"));
    j.shot(QStringLiteral("playing"));

    // Pause and play.
    ASSERT_TRUE(showPlayerControls(j));
    ASSERT_TRUE(j.tap(QStringLiteral("playPauseButton")));
    ASSERT_TRUE(j.waitUntil([&] { return !g.isPlaying(); }, QStringLiteral("the player to pause")));
    const qint64 paused = g.positionMs();
    j.shot(QStringLiteral("paused"));
    EXPECT_LE(std::abs(g.positionMs() - paused), 100) << "the position moves while paused";
    ASSERT_TRUE(showPlayerControls(j));
    ASSERT_TRUE(j.tap(QStringLiteral("playPauseButton")));
    ASSERT_TRUE(j.waitPlaying(500));

    // A seek by dragging the progress bar's handle most of the way along.
    ASSERT_TRUE(showPlayerControls(j));
    ASSERT_TRUE(j.waitUntil([&] { return g.durationMs() > 0; }, QStringLiteral("the episode's duration")));
    const qint64 before = g.positionMs();
    {
        QQuickItem *slider = j.seen(QStringLiteral("progressSlider"));
        ASSERT_TRUE(slider);
        const double from = double(before) / double(g.durationMs());
        ASSERT_TRUE(j.dragItem(slider, {std::max(0.05, from), 0.5}, {slider->width() * 0.8 * (0.95 - from), 0}));
    }
    ASSERT_TRUE(j.waitUntil([&] { return g.positionMs() >= g.durationMs() * 0.6; },
                            QStringLiteral("the position to jump forward after the drag")));
    j.shot(QStringLiteral("seeked"));

    // Fullscreen and back with the system's back.
    ASSERT_TRUE(showPlayerControls(j));
    ASSERT_TRUE(j.tap(QStringLiteral("fullscreenButton")));
    ASSERT_TRUE(j.waitUntil([&] { return g.isFullscreen() && j.window()->width() > j.window()->height(); },
                            QStringLiteral("fullscreen, the window turned")));
    j.shot(QStringLiteral("fullscreen"));

    // The episode panel in fullscreen: the second episode.
    ASSERT_TRUE(showPlayerControls(j));
    ASSERT_TRUE(j.tap(QStringLiteral("episodesButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("episodePanel")));
    j.shot(QStringLiteral("episode-panel"));
    ASSERT_TRUE(j.tap(QStringLiteral("episodeItem1")));
    ASSERT_TRUE(j.waitUntil([&] { return g.episodeIndex() == 1; }, QStringLiteral("the second episode")));
    ASSERT_TRUE(j.waitPlaying());

    // The speed: 2x.
    ASSERT_TRUE(showPlayerControls(j));
    ASSERT_TRUE(j.tap(QStringLiteral("speedButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("speedPanel")));
    j.shot(QStringLiteral("speed-panel"));
    ASSERT_TRUE(j.tap(QStringLiteral("speedPanel"), QStringLiteral("2.0")));
    ASSERT_TRUE(j.waitUntil([&] { return qFuzzyCompare(g.playbackSpeed(), 2.0); }, QStringLiteral("speed 2x")));

    ASSERT_TRUE(j.back());
    ASSERT_TRUE(j.waitUntil([&] { return !g.isFullscreen() && j.window()->width() < j.window()->height(); },
                            QStringLiteral("the portrait player after back")));
    ASSERT_TRUE(j.seen(QStringLiteral("playerPage")));
    j.shot(QStringLiteral("portrait-again"));

    // Another line from the detail panel, then another episode.
    ASSERT_TRUE(j.tap(QStringLiteral("lineChip1")));
    ASSERT_TRUE(j.waitUntil([&] { return g.lineIndex() == 1; }, QStringLiteral("the second line")));
    ASSERT_TRUE(j.waitPlaying());
    j.shot(QStringLiteral("other-line"));
    ASSERT_TRUE(j.tap(QStringLiteral("episode2")));
    ASSERT_TRUE(j.waitUntil([&] { return g.episodeIndex() == 2; }, QStringLiteral("the third episode")));
    ASSERT_TRUE(j.waitPlaying());
    j.shot(QStringLiteral("other-episode"));
}
