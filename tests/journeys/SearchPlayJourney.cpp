// Home → a hot card → its search → a result → the line sheet → a line: the
// episode plays. Then the player's controls as a person uses them: pause and
// play, a seek by dragging the progress bar, fullscreen and back, the
// episode panel, the speed, another line and another episode.
#include "JourneySteps.h"

#include "playback/controllers/PlayerController.h"
#include "playback/state/PlayerGlobals.h"

#include <QElapsedTimer>

using namespace yj;
using namespace yj::journey;


TEST_F(JourneyTest, SearchFromAHotCardAndPlayWithTheControls)
{
    auto &g = PlayerGlobals::instance();
    Journey j(QStringLiteral("search-play"));
    // Whether the item on screen of that name shows itself marked.
    const auto marked = [&](const QString &name, const char *mark) {
        QQuickItem *item = j.seen(name);
        return item && item->property(mark).toBool();
    };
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

    // Pause, a seek by dragging the progress bar's handle while paused, play.
    ASSERT_TRUE(tapPlayerControl(j, QStringLiteral("playPauseButton")));
    ASSERT_TRUE(j.waitUntil([&] { return !g.isPlaying(); }, QStringLiteral("the player to pause")));
    ASSERT_TRUE(j.waitUntil([&] { return g.durationMs() > 0; }, QStringLiteral("the episode's duration")));
    // The reported position catches up with where the player stopped. The
    // player reports it at most once a tick: it rests once two whole ticks
    // pass without a change.
    qint64 paused = -1;
    QElapsedTimer unchanged;
    ASSERT_TRUE(j.waitUntil(
        [&] {
            const qint64 now = g.positionMs();
            if (now != paused || !unchanged.isValid()) {
                paused = now;
                unchanged.start();
                return false;
            }
            return unchanged.elapsed() > 2 * PlayerController::ProgressTickMs;
        },
        QStringLiteral("the position to rest while paused")));
    j.shot(QStringLiteral("paused"));
    EXPECT_LE(std::abs(g.positionMs() - paused), 100) << "the position moves while paused";
    ASSERT_TRUE(showPlayerControls(j));
    {
        QQuickItem *slider = j.seen(QStringLiteral("progressSlider"));
        ASSERT_TRUE(slider);
        const double from = std::max(0.05, double(paused) / double(g.durationMs()));
        ASSERT_TRUE(j.dragItem(slider, {from, 0.5}, {slider->width() * (0.75 - from), 0}));
    }
    ASSERT_TRUE(j.waitUntil([&] { return g.positionMs() >= g.durationMs() * 0.6; },
                            QStringLiteral("the position to jump forward after the drag")));
    j.shot(QStringLiteral("seeked"));
    ASSERT_TRUE(tapPlayerControl(j, QStringLiteral("playPauseButton")));
    ASSERT_TRUE(j.waitUntil([&] { return g.isPlaying(); }, QStringLiteral("the player to play again")));

    // Fullscreen and back with the system's back.
    ASSERT_TRUE(tapPlayerControl(j, QStringLiteral("fullscreenButton")));
    ASSERT_TRUE(j.waitUntil([&] { return g.isFullscreen() && j.window()->width() > j.window()->height(); },
                            QStringLiteral("fullscreen, the window turned")));
    j.shot(QStringLiteral("fullscreen"));

    // The episode panel in fullscreen: it marks the episode that plays; a
    // tap on another plays that one and closes the panel.
    // (the panel marks the episode that played when it opened, and keeps
    // that mark should the short clip end meanwhile: the episode playing
    // before the tap, after it, or now)
    const int playingBeforeTap = g.episodeIndex();
    ASSERT_TRUE(tapPlayerControl(j, QStringLiteral("episodesButton")));
    const int playingAtOpen = g.episodeIndex();
    ASSERT_TRUE(j.waitSeen(QStringLiteral("episodePanel")));
    // (the panel slides in: its items come on screen as it ends)
    ASSERT_TRUE(j.waitUntil(
        [&] {
            return marked(QStringLiteral("episodeItem%1").arg(playingBeforeTap), "marked") ||
                   marked(QStringLiteral("episodeItem%1").arg(playingAtOpen), "marked") ||
                   marked(QStringLiteral("episodeItem%1").arg(g.episodeIndex()), "marked");
        },
        QStringLiteral("the playing episode marked in the panel")));
    j.shot(QStringLiteral("episode-panel"));
    // (the short clips may have moved on by themselves: another than the current)
    const int otherEpisode = g.episodeIndex() == 2 ? 0 : 2;
    EXPECT_FALSE(marked(QStringLiteral("episodeItem%1").arg(otherEpisode), "marked"));
    ASSERT_TRUE(j.tap(QStringLiteral("episodeItem%1").arg(otherEpisode)));
    ASSERT_TRUE(j.waitGone(QStringLiteral("episodePanel")));
    ASSERT_TRUE(j.waitUntil([&] { return g.episodeIndex() == otherEpisode; }, QStringLiteral("the chosen episode")));
    ASSERT_TRUE(j.waitPlaying(500));

    // The speed panel marks 1.0x; 2.0x plays faster and closes the panel.
    ASSERT_TRUE(tapPlayerControl(j, QStringLiteral("speedButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("speedPanel")));
    j.shot(QStringLiteral("speed-panel"));
    QString normal;
    QString twice;
    for (int i = 0; i < 8; ++i) {
        const QString chip = QStringLiteral("speedChip%1").arg(i);
        if (j.seen(chip, QStringLiteral("1.0x")))
            normal = chip;
        if (j.seen(chip, QStringLiteral("2.0x")))
            twice = chip;
    }
    ASSERT_FALSE(normal.isEmpty() || twice.isEmpty()) << "no 1.0x or 2.0x chip";
    EXPECT_TRUE(marked(normal, "selected"));
    EXPECT_FALSE(marked(twice, "selected"));
    ASSERT_TRUE(j.tap(twice));
    ASSERT_TRUE(j.waitGone(QStringLiteral("speedPanel")));
    ASSERT_TRUE(j.waitUntil([&] { return qFuzzyCompare(g.playbackSpeed(), 2.0); }, QStringLiteral("speed 2x")));
    ASSERT_TRUE(j.waitPlaying(500));

    ASSERT_TRUE(j.back());
    ASSERT_TRUE(j.waitUntil([&] { return !g.isFullscreen() && j.window()->width() < j.window()->height(); },
                            QStringLiteral("the portrait player after back")));
    ASSERT_TRUE(j.seen(QStringLiteral("playerPage")));
    // (A pick in the fullscreen panel leaves the strip's marking as it was
    // until the strip is next rebuilt: the tap on another line below.)
    j.shot(QStringLiteral("portrait-again"));

    // Another line from the detail panel: its chip marked, the strip marks
    // the episode that plays; then another episode, marked in its turn.
    ASSERT_TRUE(marked(QStringLiteral("lineChip0"), "checked"));
    ASSERT_TRUE(j.tap(QStringLiteral("lineChip1")));
    ASSERT_TRUE(j.waitUntil(
        [&] {
            return g.lineIndex() == 1 && marked(QStringLiteral("lineChip1"), "checked") &&
                   !marked(QStringLiteral("lineChip0"), "checked");
        },
        QStringLiteral("the second line, marked")));
    ASSERT_TRUE(j.waitPlaying());
    ASSERT_TRUE(j.waitUntil([&] { return marked(QStringLiteral("episode%1").arg(g.episodeIndex()), "checked"); },
                            QStringLiteral("the playing episode marked in the strip")));
    j.shot(QStringLiteral("other-line"));
    const int another = g.episodeIndex() == 1 ? 0 : 1;
    ASSERT_TRUE(j.tap(QStringLiteral("episode%1").arg(another)));
    ASSERT_TRUE(j.waitUntil(
        [&] { return g.episodeIndex() == another && marked(QStringLiteral("episode%1").arg(another), "checked"); },
        QStringLiteral("another episode, marked")));
    ASSERT_TRUE(j.waitPlaying(500));
    j.shot(QStringLiteral("other-episode"));
}
