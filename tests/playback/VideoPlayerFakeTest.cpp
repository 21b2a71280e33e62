// The scripted player that controller tests use, and the rules every player
// keeps (they live in VideoPlayer, so the fake exercises them).
#include "AsyncTest.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/player/VideoPlayerFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace yj;
using namespace yj::test;

namespace {

VideoSource source(const QString &url = QStringLiteral("http://127.0.0.1:1/v.m3u8"))
{
    return {url, {{QStringLiteral("User-Agent"), QString()}}, VideoFormatHint::Hls};
}

TEST(FakeVideoPlayer, ScriptRunsInitialisationThenTimeline)
{
    // The script has two clocks. The 30 ms runs from initialize(), while the times below it run
    // from play(): position 1,000 ms after 10 ms, buffering on at 20 and off at 30, the end at 40.
    FakeVideoPlayer player(source(), FakeVideoScript{}
                                         .initialisesAfter(30)
                                         .withDuration(10'000)
                                         .withSize(1280, 720)
                                         .positionAt(10, 1'000)
                                         .bufferingAt(20, true)
                                         .bufferingAt(30, false)
                                         .completesAt(40));
    // Each signal stores a copy of the whole value. Buffering lasts only 10 ms of the script, so
    // looking at the player afterwards would miss it.
    std::vector<VideoPlayerValue> seen;
    int completions = 0;
    QObject::connect(&player, &VideoPlayer::valueChanged, [&] { seen.push_back(player.value()); });
    QObject::connect(&player, &VideoPlayer::completed, [&] { ++completions; });

    const VideoInitResult result = await(player.initialize());
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(player.value().isInitialized);
    EXPECT_EQ(player.value().durationMs(), 10'000);
    EXPECT_EQ(player.value().sizeText(), QStringLiteral("1280 * 720"));
    // The timeline waits for play().
    spinUntil([] { return false; }, 60);
    // The 60 ms wait outlasts the whole 40 ms timeline, so a timeline started by initialisation
    // alone would already have moved the position.
    EXPECT_EQ(player.value().positionMs(), 0);

    ASSERT_TRUE(player.play());
    ASSERT_TRUE(spinUntil([&] { return completions == 1; }));
    const auto sawPosition = std::any_of(seen.begin(), seen.end(), [](const auto &v) { return v.positionMs() == 1'000; });
    const auto sawBuffering = std::any_of(seen.begin(), seen.end(), [](const auto &v) { return v.isBuffering; });
    EXPECT_TRUE(sawPosition);
    EXPECT_TRUE(sawBuffering);
    EXPECT_TRUE(player.value().isCompleted);
    EXPECT_FALSE(player.value().isPlaying);
    // The last scripted position was 1 s of 10 s, so this equality holds only because completion
    // itself moves the position to the end.
    EXPECT_EQ(player.value().positionUs, player.value().durationUs);

    // A second completion report changes nothing and signals nothing.
    player.reportCompleted();
    EXPECT_EQ(completions, 1);
    // The call list holds commands given to the player. Events fed in through reportCompleted() do
    // not appear in it.
    EXPECT_EQ(player.calls(), (QStringList{QStringLiteral("initialize"), QStringLiteral("play")}));
}

TEST(FakeVideoPlayer, ScriptedFailureAndErrors)
{
    // A failed initialisation delivers its message twice, in the awaited result and in the
    // player's value, and leaves the player uninitialised.
    FakeVideoPlayer failing(source(), FakeVideoScript{}.failsAfter(20, QStringLiteral("打不开")));
    const VideoInitResult result = await(failing.initialize());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("打不开"));
    EXPECT_EQ(failing.value().errorDescription, QStringLiteral("打不开"));
    EXPECT_FALSE(failing.value().isInitialized);

    // errorAt() belongs to the timeline, so initialisation succeeds first and the error arrives
    // only after play(). It also ends the playing state.
    FakeVideoPlayer erring(source(), FakeVideoScript{}.withDuration(5'000).errorAt(5, QStringLiteral("断流")));
    ASSERT_TRUE(await(erring.initialize()).ok);
    erring.play();
    ASSERT_TRUE(spinUntil([&] { return erring.value().hasError(); }));
    EXPECT_EQ(erring.value().errorDescription, QStringLiteral("断流"));
    EXPECT_FALSE(erring.value().isPlaying);
}

TEST(FakeVideoPlayer, WishesBeforeInitialisationAndCommandsAfterDispose)
{
    // Commands given before initialize() all return true but differ in effect: the volume and the
    // wish to play are kept, the seek is dropped. The scripted position at time 0 then proves that
    // the early play() started the timeline.
    FakeVideoPlayer player(source(), FakeVideoScript{}.withDuration(60'000).positionAt(0, 500));
    EXPECT_TRUE(player.seekTo(9'000)); // ignored: not initialised
    EXPECT_TRUE(player.setVolume(0.25));
    EXPECT_TRUE(player.play());
    EXPECT_TRUE(player.value().isPlaying);
    ASSERT_TRUE(await(player.initialize()).ok);
    // Exact comparison is fine because 0.25 has an exact binary form and is stored without
    // arithmetic.
    EXPECT_EQ(player.value().volume, 0.25);
    ASSERT_TRUE(spinUntil([&] { return player.value().positionMs() == 500; }))
        << "play() before initialisation starts the timeline";

    // Seeks clamp to the stream.
    EXPECT_TRUE(player.seekTo(-5));
    EXPECT_EQ(player.value().positionMs(), 0);
    EXPECT_TRUE(player.seekTo(90'000));
    EXPECT_EQ(player.value().positionMs(), 60'000);

    EXPECT_TRUE(player.dispose());
    EXPECT_FALSE(player.value().isPlaying);
    // After dispose() each command reports false, a second dispose() included, and initialize()
    // still finishes, with a failed result, so a caller awaiting it is not left hanging.
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.pause());
    EXPECT_FALSE(player.seekTo(1));
    EXPECT_FALSE(player.setVolume(1.0));
    EXPECT_FALSE(player.dispose());
    EXPECT_FALSE(await(player.initialize()).ok);
    // Refused and ignored commands are recorded too: the dropped seek comes first here, and
    // dispose counts 2 although the second one failed. Only the first four entries are compared,
    // which leaves out the later seeks and the commands after dispose().
    EXPECT_EQ(player.calls().mid(0, 4), (QStringList{QStringLiteral("seekTo 9000"), QStringLiteral("setVolume 0.25"),
                                                     QStringLiteral("play"), QStringLiteral("initialize")}));
    EXPECT_EQ(player.count(QStringLiteral("dispose")), 2);
}

TEST(FakeVideoPlayer, ScriptedPauseAndDisposeFailures)
{
    // Designated initialisers need FakeVideoScript to stay an aggregate, with pauseFails declared
    // before disposeFails.
    FakeVideoPlayer player(source(), FakeVideoScript{.pauseFails = true, .disposeFails = true});
    ASSERT_TRUE(await(player.initialize()).ok);
    EXPECT_FALSE(player.pause());
    EXPECT_FALSE(player.dispose());
    // A dispose() that reports failure still leaves the player disposed, so there is nothing for
    // the caller to retry.
    EXPECT_TRUE(player.isDisposed());
}

TEST(VideoPlayerRules, VolumeAndSpeedAreClampedAndNonNumbersRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Finite volumes are clamped to 0..1 and accepted: -1 becomes 0 and 7 becomes 1. NaN and
    // infinity are refused and leave the starting 1.0. Since 7 and infinity both end at 1.0, only
    // the returned flag tells clamping from refusal.
    const struct {
        double volume;
        bool accepted;
        double kept;
    } volumes[] = {{0.5, true, 0.5}, {-1, true, 0.0}, {7, true, 1.0}, {nan, false, 1.0}, {inf, false, 1.0}};
    for (const auto &c : volumes) {
        FakeVideoPlayer player(source());
        // A new player for each case makes the kept value of a refused call the starting value,
        // not a leftover of the case before.
        ASSERT_TRUE(await(player.initialize()).ok);
        EXPECT_EQ(player.setVolume(c.volume), c.accepted) << c.volume;
        EXPECT_EQ(player.value().volume, c.kept) << c.volume;
    }
    // Zero and negative speeds are refused, not clamped, so -2 leaves 1.0. Positive ones are
    // clamped to 0.1..16: 0.01 becomes 0.1 and 100 becomes 16.
    const struct {
        double speed;
        bool accepted;
        double kept;
    } speeds[] = {{2.0, true, 2.0}, {0.0, false, 1.0}, {-2, false, 1.0}, {100, true, 16.0}, {0.01, true, 0.1}, {nan, false, 1.0}};
    for (const auto &c : speeds) {
        FakeVideoPlayer player(source());
        ASSERT_TRUE(await(player.initialize()).ok);
        EXPECT_EQ(player.setPlaybackSpeed(c.speed), c.accepted) << c.speed;
        EXPECT_EQ(player.value().playbackSpeed, c.kept) << c.speed;
    }
}

TEST(VideoPlayerRules, ListenerThatSetsVolumeOnEveryEventSettles)
{
    // The controllers set the volume to 1.0 at every reported change.
    FakeVideoPlayer player(source(), FakeVideoScript{}.withDuration(10'000));
    ASSERT_TRUE(await(player.initialize()).ok);
    // Set before the listener is connected, so it is not counted, and different from 1.0, so the
    // listener's first call makes a real change.
    player.setVolume(0.3);
    int events = 0;
    // The listener re-enters itself. The position report makes event 1, whose setVolume(1.0)
    // changes 0.3 and makes event 2. The setVolume(1.0) inside that one changes nothing and must
    // stay silent, or the calls would recurse without end.
    QObject::connect(&player, &VideoPlayer::valueChanged, [&] {
        ++events;
        player.setVolume(1.0);
    });
    player.reportPosition(1'000);
    EXPECT_EQ(events, 2); // the position, then the volume change once
    EXPECT_EQ(player.value().volume, 1.0);
}

TEST(VideoPlayerRules, SizeText)
{
    VideoPlayerValue v;
    EXPECT_EQ(v.sizeText(), QString());
    // Fractions are cut off, not rounded: 320.9 gives 320.
    v.size = QSizeF(320.9, 180.2);
    EXPECT_EQ(v.sizeText(), QStringLiteral("320 * 180"));
    // One zero side is enough to make the text empty.
    v.size = QSizeF(320, 0);
    EXPECT_EQ(v.sizeText(), QString());
    // Microseconds are cut down to whole milliseconds, so 1,999,999 gives 1,999 and not 2,000.
    v.positionUs = 1'999'999;
    EXPECT_EQ(v.positionMs(), 1'999);
}

TEST(FakeVideoPlayer, DeletedDuringInitialisation)
{
    auto *player = new FakeVideoPlayer(source(), FakeVideoScript{}.initialisesAfter(50));
    bool done = false;
    VideoInitResult result;
    // The captures live in the lambda object, not in the coroutine frame, so run has to be a named
    // local that outlives the suspended coroutine. A temporary lambda would leave dangling
    // captures on resumption.
    auto run = [&]() -> QCoro::Task<void> {
        result = co_await player->initialize();
        done = true;
    };
    // A QCoro task starts running when called, so initialize() is already pending when the player
    // is deleted. The deletion has to resume the waiting coroutine with a failure.
    auto task = run();
    delete player;
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(result.ok);
}

TEST(FakeVideoPlayerFactory, ReplacesTheRealPlayerWhileInScope)
{
    EXPECT_FALSE(VideoPlayerFactory::hasCustomMaker());
    {
        FakeVideoPlayerFactory fakes;
        fakes.setScript(FakeVideoScript{}.withDuration(1'000));
        // Queued scripts are used up first, one for each player created. Later players get the
        // script from setScript(), which is why the first player fails and the second succeeds
        // with 1,000 ms.
        fakes.queueScript(FakeVideoScript{}.failsAfter(0));
        EXPECT_TRUE(VideoPlayerFactory::hasCustomMaker());

        // The callers own the players. Being declared after fakes, both pointers are destroyed
        // before it at the end of the block.
        std::unique_ptr<VideoPlayer> first(VideoPlayerFactory::create(source(QStringLiteral("http://127.0.0.1:1/a"))));
        std::unique_ptr<VideoPlayer> second(VideoPlayerFactory::create(
            {QStringLiteral("http://127.0.0.1:1/b"), {}, VideoFormatHint::Other}));
        ASSERT_EQ(fakes.created(), 2);
        EXPECT_EQ(fakes.players().at(0).data(), first.get());
        EXPECT_EQ(fakes.sources().at(1).formatHint, VideoFormatHint::Other);
        EXPECT_EQ(fakes.sources().at(0).header(QStringLiteral("user-agent")), QString(""));
        EXPECT_FALSE(await(first->initialize()).ok) << "queued script first";
        EXPECT_TRUE(await(second->initialize()).ok);
        EXPECT_EQ(second->value().durationMs(), 1'000);
        second.reset();
        // The factory only observes its players: last() follows the newest one and turns null when
        // that is deleted, even though the first still exists.
        EXPECT_EQ(fakes.last(), nullptr);
    }
    EXPECT_FALSE(VideoPlayerFactory::hasCustomMaker());
    std::unique_ptr<VideoPlayer> real(VideoPlayerFactory::create(source()));
    EXPECT_EQ(qobject_cast<FakeVideoPlayer *>(real.get()), nullptr);
}

} // namespace
