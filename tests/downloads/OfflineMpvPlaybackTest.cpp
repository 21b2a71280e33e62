// Downloads played for real: the engine downloads generated clips (HLS, HLS
// under AES-128, MP4) from a loopback site, then the offline player plays
// them through libmpv without picture or sound — HLS through the loopback
// media server, the MP4 by path — and the reported duration and position
// follow the clip.
#include "DownloadTestSupport.h"
#include "Requirements.h"
#include "VideoPlayerTestMedia.h"
#include "downloads/engine/DownloadEngine.h"
#include "downloads/offline/LocalMediaServer.h"
#include "downloads/offline/OfflinePlayerController.h"
#include "downloads/offline/VideoHistoryDatabase.h"
#include "platform/device/SystemUi.h"
#include "playback/player/VideoPlayerFactory.h"

using namespace yj;
using namespace yj::test;

namespace {

// Each test runs download() and hands the task read back from the database to playsForReal(), so
// the player works from the stored row and not from the object the engine used. SetUp changes
// process-wide state (the player factory's options and the current SystemUi) and TearDown undoes
// it, closing the positions database and stopping the loopback server as well. The fake site's
// request list and a LogCapture, both started fresh after the download, then show which way the
// media reached the player.
class OfflineMpvPlaybackTest : public DownloadsFixture {
protected:
    void SetUp() override
    {
        DownloadsFixture::SetUp();
        const auto &media = videoTestMedia();
        YJ_REQUIRE_MEDIA(media.ok, media.problem.toStdString());
        serveMedia(fake, media.dir);
        VideoHistoryDatabase::instance().close();
        SystemUi::setCurrent(std::make_shared<RecordingSystemUi>());
        // The factory's options are global. They are kept so that TearDown can put them back and
        // headless output doesn't leak into later tests.
        m_previousOptions = VideoPlayerFactory::options();
        VideoPlayerOptions headless = m_previousOptions;
        headless.output = VideoPlayerOptions::Output::Headless;
        headless.initTimeoutMs = 15000;
        headless.networkTimeoutSeconds = 5;
        VideoPlayerFactory::setOptions(headless);
        engine = std::make_unique<DownloadEngine>(fastOptions(), std::make_shared<TaskStore>());
    }
    void TearDown() override
    {
        // The engine goes first, while the fake site and the folders of the base fixture still
        // exist; the base TearDown comes last.
        engine.reset();
        LocalMediaServer::instance().stopServing();
        VideoHistoryDatabase::instance().close();
        SystemUi::setCurrent(nullptr);
        VideoPlayerFactory::setOptions(m_previousOptions);
        DownloadsFixture::TearDown();
    }

    // Downloads `path` of the media site as episode `episode` of 剧 and
    // returns the stored, completed task.
    std::optional<DownloadTask> download(const QString &episode, const QString &path)
    {
        auto t = std::make_shared<DownloadTask>(downloadTaskId("剧", episode), "剧", episode, fake.url(path),
                                                downloadsDir(), "");
        if (!await(DownloadDatabase::instance().insertTask(*t)))
            return std::nullopt;
        await(engine->startDownload(t, nullptr));
        // Read back by id instead of looking at `t`, so that the status and the file path checked
        // are the persisted ones.
        auto row = await(DownloadDatabase::instance().findTaskById(t->id));
        if (!row || row->status != DownloadStatus::completed) {
            // ASSERT_* needs a void function, so the failure is recorded here and the caller stops
            // on the empty optional.
            ADD_FAILURE() << "not downloaded: " << path.toStdString() << " "
                          << (row ? row->errorMsg.value_or("").toStdString() : std::string("no row"));
            return std::nullopt;
        }
        return *row;
    }

    // Opens the player on the task and checks the duration and that the
    // position moves on.
    void playsForReal(const DownloadTask &task, LogCapture &log)
    {
        OfflinePlayerController c;
        await(c.loadOfflinePlayback({task}, "剧"));
        ASSERT_TRUE(c.initialised()) << log.lines().join('\n').toStdString();
        ASSERT_TRUE(c.player());
        // Durations from 5700 to 6300 ms pass, as the container's length need not be exactly 6 s.
        EXPECT_NEAR(double(c.durationMs()), 6000.0, 300.0) << "the clip lasts 6 s";
        // Both conditions are needed: a position of 1000 ms alone could also come from a seek or a
        // paused player.
        ASSERT_TRUE(spinUntil([&] { return c.playing() && c.positionMs() >= 1000; }, 20000))
            << "position " << c.positionMs() << " ms";
        EXPECT_EQ(c.player()->value().sizeText(), "320 * 180");
        c.dispose();
    }

    std::unique_ptr<DownloadEngine> engine;
    VideoPlayerOptions m_previousOptions;
};

TEST_F(OfflineMpvPlaybackTest, HlsDownloadsPlayThroughTheLoopbackServerWithAndWithoutEncryption)
{
    const struct {
        const char *episode;
        const char *path;
    } cases[] = {{"第1集", "/media/hls/index.m3u8"}, {"第2集", "/media/hls-aes/index.m3u8"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.path);
        const auto task = download(k.episode, k.path);
        ASSERT_TRUE(task);
        ASSERT_EQ(task->isM3U8, 1);
        // The download itself made requests. Without clearing them, the check that playback reads
        // nothing from the site would fail.
        fake.clearRequests();
        LogCapture log;
        playsForReal(*task, log);
        EXPECT_TRUE(log.containsPart("收到请求")) << "the player reads through the loopback server";
        EXPECT_TRUE(fake.requests().isEmpty()) << "nothing of the download's site is read again";
        // True for the second case only: "/media/hls-aes/" contains "aes", "/media/hls/" doesn't.
        if (QByteArray(k.path).contains("aes")) {
            const QString path = *task->localFilePath; // the folder's playlist
            const QByteArray playlist = readAll(path.endsWith(".m3u8") ? path : path + "/index.m3u8");
            EXPECT_TRUE(playlist.contains("METHOD=AES-128")) << "the segments stay encrypted on disk";
        }
    }
}

TEST_F(OfflineMpvPlaybackTest, Mp4DownloadPlaysByPathWithoutTheLoopbackServer)
{
    const auto task = download("第3集", "/media/clip.mp4");
    ASSERT_TRUE(task);
    ASSERT_EQ(task->isM3U8, 0);
    fake.clearRequests();
    LogCapture log;
    playsForReal(*task, log);
    // The HLS test expects this same text to appear, so its absence here does tell the two routes
    // apart.
    EXPECT_FALSE(log.containsPart("收到请求"));
    EXPECT_FALSE(log.containsPart("测试服务器连接"));
    EXPECT_TRUE(fake.requests().isEmpty());
}

} // namespace
