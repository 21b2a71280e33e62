// The offline player's controller over fake players: resume choice, restore
// rule, episode order, switching, speed, controls, fullscreen and leaving.
#include "DownloadTestSupport.h"
#include "downloads/engine/DownloadPaths.h"
#include "catalogue/detail/EpisodeOrder.h"
#include "downloads/offline/LocalMediaServer.h"
#include "downloads/offline/OfflinePlayerController.h"
#include "downloads/offline/VideoHistoryDatabase.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/SystemUi.h"
#include "playback/controllers/PlayerController.h"
#include "playback/state/PlayerGlobals.h"
#include "playback/player/FakeVideoPlayer.h"

using namespace yj;
using namespace yj::test;

namespace {

// The tests drive a real OfflinePlayerController over scripted fake players and read back what was
// recorded: player calls and sources, snack bar texts and system UI calls. hlsTask() and mp4Task()
// put files on disk, savePosition() fills the positions database, and openPlayer() runs the load
// to its end, so positions have to be saved before it. The database, the loopback server, the
// current SystemUi and the snack bar history are shared by the process; hence the closing in SetUp
// and TearDown and the clearing of histories just before a checked step.
class OfflinePlayerTest : public DownloadsFixture {
protected:
    void SetUp() override
    {
        DownloadsFixture::SetUp();
        VideoHistoryDatabase::instance().close();
        ui = std::make_shared<RecordingSystemUi>();
        SystemUi::setCurrent(ui);
        // Every fake clip lasts 100 s unless scripted otherwise; the clamped seek to 100000 ms and
        // the stored duration of 100 s below follow from this.
        players.setScript(FakeVideoScript{}.withDuration(100'000));
    }
    void TearDown() override
    {
        LocalMediaServer::instance().stopServing();
        VideoHistoryDatabase::instance().close();
        SystemUi::setCurrent(nullptr);
        DownloadsFixture::TearDown();
    }

    // A completed HLS episode with its folder under downloads/.
    DownloadTask hlsTask(const QString &episode)
    {
        DownloadTask t = task("剧", episode);
        // The folder has to come from download_paths: a file outside the downloads' own places is
        // refused, as the missing-files test shows.
        const QString folder = download_paths::taskFolder(downloadsDir(), t.id);
        QDir().mkpath(folder);
        QFile f(folder + "/index.m3u8");
        f.open(QIODevice::WriteOnly);
        // The segment named here is never written, because the fake player decodes nothing. The
        // file is flushed and closed when `f` goes out of scope at the return.
        f.write("#EXTM3U\n#EXTINF:1.0,\nsegment_0.ts\n#EXT-X-ENDLIST\n");
        t.status = DownloadStatus::completed;
        t.isM3U8 = 1;
        t.localFilePath = folder;
        return t;
    }
    DownloadTask mp4Task(const QString &episode)
    {
        DownloadTask t = task("剧", episode);
        const QString file = download_paths::mp4File(downloadsDir(), t.id);
        QDir().mkpath(downloadsDir());
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("mp4");
        t.status = DownloadStatus::completed;
        t.isM3U8 = 0;
        t.localFilePath = file;
        return t;
    }
    void savePosition(const QString &episode, qint64 position, qint64 duration)
    {
        // Callers pass seconds and the record is built from microseconds: 40 becomes 40'000'000.
        ASSERT_TRUE(await(VideoHistoryDatabase::instance().upsertPlaybackPosition(
            makePlaybackPosition("剧", episode, position * 1'000'000, duration * 1'000'000))));
        // Moves the clock on so that the next save gets a later time, which makes "most recent"
        // follow the order of the calls.
        wall.advance(1000);
    }
    // Starts the page and waits until the first episode has played or failed.
    void openPlayer(OfflinePlayerController &c, const QList<DownloadTask> &tasks)
    {
        await(c.loadOfflinePlayback(tasks, "剧"));
    }
    QStringList snacks() const
    {
        return SnackBarService::instance().history();
    }

    std::shared_ptr<RecordingSystemUi> ui;
    FakeVideoPlayerFactory players;
    ScopedWallClock wall;
};

TEST(EpisodeSort, NumbersThenDatesThenTheRestInTheirOrder)
{
    auto sorted = [](const QStringList &titles) {
        return sortEpisodes(titles, [](const QString &s) { return s; });
    };
    EXPECT_EQ(sorted({"第10集", "第2集", "第1集"}), QStringList({"第1集", "第2集", "第10集"}));
    // Titles without number or date go last and keep their input order: 花絮 stays before 预告.
    EXPECT_EQ(sorted({"花絮", "第2集", "预告", "第1集"}), QStringList({"第1集", "第2集", "花絮", "预告"}));
    // Numbered and dated entries mixed: the same order whatever the input order.
    const QStringList mixed{"2024年5月2日", "第3集", "2024年5月1日", "第1集", "番外"};
    const QStringList expected{"第1集", "第3集", "2024年5月1日", "2024年5月2日", "番外"};
    QStringList input = mixed;
    // Five rotations of five titles try each starting point once; the last one is the original
    // order again.
    for (int i = 0; i < 5; ++i) {
        std::rotate(input.begin(), input.begin() + 1, input.end());
        const QStringList out = sorted(input);
        EXPECT_EQ(out, expected) << input.join(',').toStdString();
    }
    // Digits count with or without text around them, and leading zeros drop out (EP07 gives 7).
    // Chinese numerals work with tens, so 二十五 is 2 × 10 + 5 = 25, but 一百集 yields no number.
    const struct {
        const char *title;
        std::optional<qint64> number;
    } keys[] = {{"第 12 话", 12}, {"EP07", 7}, {" 42 ", 42}, {"[08]", 8}, {"完结篇3", 3},
                {"第十二集", 12}, {"二十五话", 25}, {"第三十", 30}, {"一百集", std::nullopt}, {"花絮", std::nullopt}};
    for (const auto &k : keys)
        EXPECT_EQ(parseEpisodeNumber(QString::fromUtf8(k.title)).number, k.number) << k.title;
    EXPECT_EQ(parseEpisodeNumber("2024年5月1日").date, QDate(2024, 5, 1));
}

TEST_F(OfflinePlayerTest, FormatsMinutesAndSecondsAndSpeeds)
{
    EXPECT_EQ(OfflinePlayerController::formatMinutesSeconds(-1), "00:00");
    // Hours are dropped, not carried into the minutes: 3930 s is 65 min 30 s and shows as 05:30.
    EXPECT_EQ(OfflinePlayerController::formatMinutesSeconds((3600 + 5 * 60 + 30) * 1000), "05:30");
    // Part seconds are cut off, not rounded, so 59.999 s stays at 00:59.
    EXPECT_EQ(OfflinePlayerController::formatMinutesSeconds(59'999), "00:59");
    QStringList labels;
    for (double s : {0.75, 1.0, 1.25, 1.5, 2.0})
        labels << OfflinePlayerController::speedLabel(s);
    EXPECT_EQ(labels, QStringList({"0.75x", "1.0x", "1.25x", "1.5x", "2.0x"}));
}

TEST_F(OfflinePlayerTest, ResumesTheMostRecentUnfinishedEpisode)
{
    // Given out of order on purpose: starting with 第1集 then shows that the controller sorts the
    // list itself.
    const QList<DownloadTask> tasks{hlsTask("第3集"), hlsTask("第1集"), hlsTask("第2集")};
    {
        // Nothing unfinished: the first episode, no resume message.
        savePosition("第2集", 97, 100);
        OfflinePlayerController c;
        openPlayer(c, tasks);
        EXPECT_EQ(c.currentEpisode(), "第1集");
        EXPECT_TRUE(c.initialised());
        EXPECT_FALSE(snacks().join('|').contains("继续播放"));
        // Leaving can store the open episode's position, so this controller is closed before the
        // rows below are written.
        c.dispose();
    }
    savePosition("第1集", 40, 100);
    savePosition("第3集", 98, 100); // latest, but finished
    // Messages from the first controller must not satisfy or spoil the checks on the second.
    SnackBarService::instance().clearHistory();
    OfflinePlayerController c;
    openPlayer(c, tasks);
    EXPECT_EQ(c.currentEpisode(), "第1集") << "the most recent unfinished one, not the next";
    // The stored 40 s become one seek to 40000 ms, and the message shows the same position as
    // 00:40.
    EXPECT_EQ(players.last()->calls().filter("seekTo"), QStringList({"seekTo 40000"}));
    EXPECT_TRUE(snacks().contains("继续播放 第1集 - 00:40"));
    QVariantList cells = c.episodeItems();
    EXPECT_EQ(cells.size(), 3);
    // The cells follow the sorted order, so index 0 is 第1集 and index 2 is 第3集. A finished episode
    // keeps its dot; it is only passed over when choosing where to resume.
    EXPECT_TRUE(cells[0].toMap()["current"].toBool());
    EXPECT_FALSE(cells[0].toMap()["marked"].toBool()) << "the current cell has no dot";
    EXPECT_TRUE(cells[2].toMap()["marked"].toBool()) << "第3集 was started";
    c.dispose();
}

TEST_F(OfflinePlayerTest, RestoresOnlyPositionsWellBeforeTheEnd)
{
    // The five cases fit one rule: a position above 0 with more than 5 s left. 94 of 100 leaves 6
    // s and is restored, 95 leaves 5 and isn't, and 3 of 7 leaves only 4 although less than half
    // has played.
    struct Case {
        qint64 position, duration;
        bool restored;
    } cases[] = {{3, 7, false}, {1, 100, true}, {0, 100, false}, {95, 100, false}, {94, 100, true}};
    for (const auto &k : cases) {
        // Closed before the file is removed, so that savePosition() starts a new database and no
        // row of the previous case remains.
        VideoHistoryDatabase::instance().close();
        QFile::remove(VideoHistoryDatabase::filePath());
        savePosition("第1集", k.position, k.duration);
        SnackBarService::instance().clearHistory();
        OfflinePlayerController c;
        openPlayer(c, {hlsTask("第1集")});
        EXPECT_EQ(players.last()->calls().filter("seekTo").size(), k.restored ? 1 : 0) << k.position << "/" << k.duration;
        EXPECT_EQ(snacks().join('|').contains("继续播放"), k.restored) << k.position << "/" << k.duration;
        c.dispose();
    }
}

TEST_F(OfflinePlayerTest, HlsPlaysThroughTheLoopbackServerAndMp4ByPath)
{
    OfflinePlayerController c;
    openPlayer(c, {hlsTask("第1集"), mp4Task("第2集")});
    ASSERT_EQ(players.created(), 1);
    EXPECT_EQ(players.sources().at(0).url, LocalMediaServer::instance().playlistUrl());
    EXPECT_TRUE(players.sources().at(0).url.startsWith("http://127.0.0.1:"));
    // Clock::requested() holds the waits that were asked for, so the pause for the server can be
    // checked without measuring time.
    EXPECT_TRUE(Clock::requested().contains(OfflinePlayerController::ServerSettleMs));

    // Started only now, because opening the HLS episode could already have logged the texts that
    // must be absent for the MP4.
    LogCapture log;
    await(c.switchOfflineEpisode(c.episodes().at(1)));
    ASSERT_EQ(players.created(), 2);
    EXPECT_EQ(players.sources().at(1).url, QUrl::fromLocalFile(*c.episodes().at(1).localFilePath).toString());
    EXPECT_FALSE(log.containsPart("收到请求")) << "an MP4 never reaches the loopback server";
    EXPECT_FALSE(log.containsPart("测试服务器连接"));
    EXPECT_TRUE(c.initialised());
}

TEST_F(OfflinePlayerTest, MissingFilesShowTheirErrorAndMakeNoPlayer)
{
    DownloadTask gone = hlsTask("第1集");
    QDir(*gone.localFilePath).removeRecursively();
    DownloadTask outside = mp4Task("第2集");
    outside.localFilePath = tmp.filePath("elsewhere.mp4"); // not made by the downloads
    // The file exists, so the error below comes from its location and not from its absence. The
    // temporary QFile closes at the end of the statement.
    QFile(tmp.filePath("elsewhere.mp4")).open(QIODevice::WriteOnly);
    {
        OfflinePlayerController c;
        openPlayer(c, {gone});
        EXPECT_EQ(snacks().value(0), "错误 无法找到视频文件");
        EXPECT_TRUE(c.failed());
        await(c.switchOfflineEpisode(outside));
        EXPECT_EQ(snacks().value(1), "错误 无法找到视频文件");
        EXPECT_EQ(players.created(), 0);
        ui->clearCalls();
        c.dispose();
        // Leaving restores the bars and portrait even when no player was ever made.
        EXPECT_EQ(ui->calls(), QStringList({"systemUi manual top,bottom", "orientations portraitUp,portraitDown"}));
    }
    EXPECT_TRUE(await(VideoHistoryDatabase::instance().listPlaybackPositions("剧"))->isEmpty()) << "nothing stored";

    // A playlist path that is a folder, not a file.
    SnackBarService::instance().clearHistory();
    DownloadTask broken = hlsTask("第3集");
    QFile::remove(*broken.localFilePath + "/index.m3u8");
    QDir().mkpath(*broken.localFilePath + "/index.m3u8/inner"); // exists, but is no file the server serves
    OfflinePlayerController c;
    openPlayer(c, {broken});
    EXPECT_EQ(players.created(), 0);
    EXPECT_EQ(snacks().value(0), "错误 无法找到视频文件");
}

TEST_F(OfflinePlayerTest, AFailedReachabilityTestShowsTheServerErrorAndMakesNoPlayer)
{
    DownloadTask t = hlsTask("第1集");
    // The playlist is readable for the page but vanishes before the GET.
    OfflinePlayerController c;
    // await() would finish the load before the file could be removed. A QCoro task runs at the
    // call up to its first suspension; the removal then comes before waitFor() lets the rest run.
    auto chain = c.loadOfflinePlayback({t}, "剧");
    QFile::remove(*t.localFilePath + "/index.m3u8");
    QCoro::waitFor(std::move(chain));
    EXPECT_EQ(players.created(), 0);
    ASSERT_FALSE(snacks().isEmpty());
    EXPECT_TRUE(snacks().last().startsWith("错误 无法连接到本地服务器: ")) << snacks().join('|').toStdString();
    EXPECT_FALSE(c.initialised());
}

TEST_F(OfflinePlayerTest, ASwitchSavesFirstAndTheCurrentCellDoesNothing)
{
    OfflinePlayerController c;
    openPlayer(c, {hlsTask("第1集"), hlsTask("第2集")});
    // Half a second past 30 s: the save further down must cut it to 30.
    players.last()->reportPosition(30'500);
    await(c.switchOfflineEpisode(c.episodes().at(0)));
    EXPECT_EQ(players.created(), 1) << "the current cell does nothing";
    // No row at all shows that tapping the current cell returns before the saving step, not just
    // before a new player is made.
    EXPECT_FALSE(await(VideoHistoryDatabase::instance().findPlaybackPosition("剧", "第1集")).record);

    // A QPointer turns null once the player is deleted, so the check below accepts both a disposed
    // player and a deleted one.
    QPointer<FakeVideoPlayer> first = players.last();
    c.setSpeed(1.5);
    c.toggleFullscreen();
    await(c.switchOfflineEpisode(c.episodes().at(1)));
    const auto saved = await(VideoHistoryDatabase::instance().findPlaybackPosition("剧", "第1集")).record;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->position_seconds, 30);
    EXPECT_EQ(saved->duration_seconds, 100);
    EXPECT_TRUE(first == nullptr || first->isDisposed());
    EXPECT_EQ(players.created(), 2);
    EXPECT_TRUE(c.fullscreen()) << "a switch in fullscreen stays there";
    EXPECT_DOUBLE_EQ(c.speed(), 1.0);
    // The 1.5x of the first episode isn't carried over: the new player is told 1x, exactly once.
    EXPECT_EQ(players.last()->calls().filter("setPlaybackSpeed"), QStringList({"setPlaybackSpeed 1"}));
    EXPECT_EQ(c.currentEpisode(), "第2集");
    EXPECT_TRUE(c.episodeItems()[0].toMap()["marked"].toBool());
}

TEST_F(OfflinePlayerTest, HoldSpeedsUpAndReleaseGoesTo1x)
{
    OfflinePlayerController c;
    openPlayer(c, {mp4Task("第1集")});
    c.setSpeed(1.5);
    EXPECT_EQ(snacks().last(), "倍速 1.5x");
    ui->clearCalls();
    c.startLongPress();
    // A repeated start during the same hold must change nothing; otherwise a second impulse and a
    // second "setPlaybackSpeed 2" would be recorded.
    c.startLongPress();
    EXPECT_DOUBLE_EQ(c.speed(), 2.0);
    EXPECT_EQ(ui->calls(), QStringList({"haptic heavy"})) << "one impulse per hold";
    EXPECT_EQ(snacks().last(), "长按倍速 2.0x");
    c.endLongPress();
    // Release goes to 1x, not back to the 1.5x chosen before the hold.
    EXPECT_DOUBLE_EQ(c.speed(), 1.0);
    // mid(1) skips the 1x that each new player is given on loading.
    EXPECT_EQ(players.last()->calls().filter("setPlaybackSpeed").mid(1),
              QStringList({"setPlaybackSpeed 1.5", "setPlaybackSpeed 2", "setPlaybackSpeed 1"}));
}

TEST_F(OfflinePlayerTest, ControlsHideAfterThreeSecondsUnlessAPanelIsOpenAndSeeksClamp)
{
    OfflinePlayerController c;
    openPlayer(c, {mp4Task("第1集")});
    EXPECT_TRUE(c.controlsVisible());
    EXPECT_TRUE(Clock::requested().contains(OfflinePlayerController::ControlsHideMs));
    EXPECT_TRUE(spinUntil([&] { return !c.controlsVisible(); }));

    c.setEpisodePanelOpen(true);
    c.showControls();
    const int scaled = Clock::scaled(OfflinePlayerController::ControlsHideMs);
    // The condition is never true, so this spins for the full three times the scaled delay, long
    // enough for a pending hide to fire.
    spinUntil([&] { return false; }, scaled * 3); // the timer's whole time and more
    EXPECT_TRUE(c.controlsVisible()) << "an open panel keeps the controls";
    // A tap hides the controls even with the panel open; the panel holds back only the timer.
    c.tapVideo();
    EXPECT_FALSE(c.controlsVisible());

    FakeVideoPlayer *p = players.last();
    // Seeks are limited to 0 and the 100 s duration. seekBy() counts from where the last seek
    // ended: 0 + 10000 gives 10000.
    c.seekTo(500'000);
    c.seekTo(-5000);
    c.seekBy(10'000);
    EXPECT_EQ(p->calls().filter("seekTo"), QStringList({"seekTo 100000", "seekTo 0", "seekTo 10000"}));
}

TEST_F(OfflinePlayerTest, FullscreenAndLeavingDriveTheSystemUiAndLeavingSaves)
{
    OfflinePlayerController c;
    openPlayer(c, {hlsTask("第1集")});
    players.last()->reportPosition(12'000);
    ui->clearCalls();
    // Opened first so that the next lines can show that entering fullscreen closes it.
    c.setEpisodePanelOpen(true);
    c.toggleFullscreen();
    EXPECT_FALSE(c.episodePanelOpen());
    EXPECT_EQ(ui->calls(), QStringList({"systemUi immersiveSticky", "orientations landscapeLeft,landscapeRight"}));
    ui->clearCalls();
    QPointer<FakeVideoPlayer> p = players.last();
    c.dispose();
    EXPECT_EQ(ui->calls(), QStringList({"systemUi manual top,bottom", "orientations portraitUp,portraitDown"}));
    EXPECT_TRUE(p == nullptr || p->isDisposed());
    EXPECT_FALSE(LocalMediaServer::instance().isServing());
    // Looked up after dispose(), so the row can only come from leaving: 12000 ms reported, 12 s
    // stored.
    const auto saved = await(VideoHistoryDatabase::instance().findPlaybackPosition("剧", "第1集")).record;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->position_seconds, 12);
}

TEST_F(OfflinePlayerTest, AnUnreadablePositionsStoreStartsTheFirstEpisodeWithoutMessage)
{
    VideoHistoryDatabase::instance().close();
    // A database file can't be opened where a folder stands, so reading the positions fails and
    // the load has to go on without them.
    QDir().mkpath(VideoHistoryDatabase::filePath()); // a folder in the file's place
    OfflinePlayerController c;
    openPlayer(c, {hlsTask("第2集"), hlsTask("第1集")});
    EXPECT_FALSE(c.loading());
    EXPECT_EQ(c.currentEpisode(), "第1集");
    EXPECT_TRUE(c.initialised());
    EXPECT_FALSE(snacks().join('|').contains("继续播放"));
}

} // namespace

// The watch page stays open under the download manager with its video
// playing. The offline player starts: the watch page's video pauses, and
// what would start it again unseen (the next episode after a completion, a
// failover) leaves the new video paused too while the offline player is
// open; once it has closed, the watch page's next start plays.
TEST_F(OfflinePlayerTest, TheWatchPageUnderneathPausesAndStaysPaused)
{
    auto &g = PlayerGlobals::instance();
    auto *watch = ControllerRegistry::instance().findOrCreate<PlayerController>();
    watch->startPlayer(nullptr, "http://127.0.0.1:1/e1.m3u8");
    QPointer<FakeVideoPlayer> first = players.last();
    // The pause checked below means something only if the watch page's video was really playing
    // before.
    ASSERT_TRUE(spinUntil([&] { return first && first->value().isPlaying; }));

    {
        // The inner scope ends the offline player's life before the last checks, which are about
        // the time after it.
        OfflinePlayerController offline;
        openPlayer(offline, {mp4Task("第1集")});
        ASSERT_TRUE(offline.initialised());
        ASSERT_TRUE(first);
        EXPECT_FALSE(first->value().isPlaying);
        EXPECT_TRUE(offline.player()->value().isPlaying);

        // the watch page's next episode starts under the offline player
        watch->startPlayer(nullptr, "http://127.0.0.1:1/e2.m3u8");
        QPointer<FakeVideoPlayer> second = players.last();
        // Waits for initialisation first: before that, a play count of 0 would prove nothing.
        ASSERT_TRUE(spinUntil([&] { return second && second->value().isInitialized; }));
        EXPECT_EQ(second->count("play"), 0) << second->calls().join(", ").toStdString();
        EXPECT_TRUE(offline.player()->value().isPlaying);
        offline.dispose();
    }
    // Taken from the shared globals, which still hold the watch page's second player after the
    // offline one has closed.
    auto *second = qobject_cast<FakeVideoPlayer *>(g.videoController());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->value().isPlaying) << "nothing plays on its own once the offline player is gone";
    // with the offline player gone, the watch page's starts play again
    watch->startPlayer(nullptr, "http://127.0.0.1:1/e3.m3u8");
    QPointer<FakeVideoPlayer> third = players.last();
    EXPECT_TRUE(spinUntil([&] { return third && third->value().isPlaying; }));
    // The watch controller lives in the registry and its state in the globals, so both outlast
    // this test unless they are cleared here.
    ControllerRegistry::instance().closeAll();
    g.resetForViewing();
}
