// One viewing through the controllers with the real libmpv player (headless)
// and clips served from loopback.
#include "PlaybackFixture.h"
#include "VideoPlayerTestMedia.h"
#include "playback/player/VideoPlayerFactory.h"

#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

class PlaybackIntegration : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        const auto &clips = videoTestMedia();
        if (!clips.ok)
            FAIL() << "test media could not be generated (ffmpeg?): " << clips.problem.toStdString();
        serveMedia(fake, clips.dir);
        VideoPlayerFactory::setMaker({}); // the real player
        m_options = VideoPlayerFactory::options();
        VideoPlayerOptions headless = m_options;
        headless.output = VideoPlayerOptions::Output::Headless;
        headless.initTimeoutMs = 15000;
        headless.networkTimeoutSeconds = 5;
        VideoPlayerFactory::setOptions(headless);
    }
    void TearDown() override
    {
        PlaybackFixture::TearDown();
        VideoPlayerFactory::setOptions(m_options);
    }
    VideoPlayerOptions m_options;
};

} // namespace

TEST_F(PlaybackIntegration, HlsEpisodePlaysToTheEndAndTheNextOneStarts)
{
    ConfigGlobals::instance().setUserAgentRules({{"127.0.0.1", "YunjianPlayer/1.0"}});
    const QString hls = fake.url("/media/hls/index.m3u8");
    const QString mp4 = fake.url("/media/clip.mp4");
    openVideo("测试片", {{"A", {hls, mp4}}});

    auto &g = PlayerGlobals::instance();
    ASSERT_TRUE(spinUntil([&] { return g.playbackStarted(); })) << playerController()->statusText().toStdString();
    auto *pc = playerController();
    EXPECT_EQ(pc->resolutionText(), "320 * 180");
    g.videoController()->setPlaybackSpeed(4.0); // keeps the test short
    ASSERT_TRUE(spinUntil([&] { return g.durationMs() > 0; }));
    EXPECT_NEAR(double(g.durationMs()), 6000.0, 300.0);
    EXPECT_TRUE(pc->isShortVideo());

    // Completion asks for the next episode.
    ASSERT_TRUE(spinUntil([&] { return g.episodeIndex() == 1; }));
    EXPECT_EQ(g.episodeName(), "第2集");
    EXPECT_EQ(g.currentPlayUrl, mp4);
    ASSERT_TRUE(spinUntil([&] { return !fake.requestsTo("/media/clip.mp4").isEmpty(); }));

    const auto requests = fake.requests();
    int media = 0;
    for (const auto &r : requests) {
        if (!r.path().startsWith("/media/"))
            continue;
        ++media;
        EXPECT_EQ(r.header("User-Agent"), QByteArray("YunjianPlayer/1.0")) << r.target.toStdString();
        EXPECT_EQ(r.header("Referer"), QByteArray("127.0.0.1")) << r.target.toStdString();
    }
    EXPECT_GE(media, 4); // playlist, segments, the next episode
}

// A stream whose later segments stop answering ends well short of its length:
// that is a play error (the place is kept and the next line takes over), not
// the episode's end.
TEST_F(PlaybackIntegration, StreamThatBreaksMidEpisodeFailsOverInsteadOfCompleting)
{
    QFile playlist(videoTestMedia().dir + "/hls/index.m3u8");
    ASSERT_TRUE(playlist.open(QIODevice::ReadOnly));
    QByteArray text = playlist.readAll();
    ASSERT_TRUE(text.contains("seg002.ts"));
    text.replace("seg000.ts", fake.url("/media/hls/seg000.ts").toUtf8());
    text.replace("seg001.ts", fake.url("/gone/seg001.ts").toUtf8());
    text.replace("seg002.ts", fake.url("/gone/seg002.ts").toUtf8());
    fake.route("/broken/index.m3u8", FakeResponse::bytes(text, "application/vnd.apple.mpegurl"));
    fake.route("/gone/*", FakeResponse::status(404));

    const QString broken = fake.url("/broken/index.m3u8");
    const QString whole = fake.url("/media/hls/index.m3u8");
    const QString next = fake.url("/media/clip.mp4");
    openVideo("断流片", {{"A", {broken, next}}, {"B", {whole, next}}});

    auto &g = PlayerGlobals::instance();
    ASSERT_TRUE(spinUntil([&] { return g.playbackStarted(); })) << playerController()->statusText().toStdString();
    ASSERT_TRUE(spinUntil([&] { return g.currentPlayUrl == whole; }, 60000)) << g.currentPlayUrl.toStdString();
    EXPECT_FALSE(fake.requestsTo("/gone/seg001.ts").isEmpty());
    EXPECT_EQ(g.episodeIndex(), 0) << "not taken for the episode's end";
    EXPECT_EQ(g.episodeName(), "第1集");
    EXPECT_GT(g.savedPositionMs, 0) << "the place is kept";
    EXPECT_LT(g.savedPositionMs, 4000);
    EXPECT_TRUE(fake.requestsTo("/media/clip.mp4").isEmpty()) << "the next episode never started";
}

// Playlists that never load: one that lists itself as its own variant, and
// one that trickles in a byte a second. Each fails its line like a dead one
// (here the only line: the failure view), and the playlist is not read again
// and again meanwhile: the first try and the retry with the other user agent
// read it once each.
TEST_F(PlaybackIntegration, APlaylistThatListsItselfEndsInTheFailureView)
{
    fake.route("/self/index.m3u8",
               FakeResponse::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nindex.m3u8\n",
                                  "application/vnd.apple.mpegurl"));
    openVideo("自指片", {{"A", {fake.url("/self/index.m3u8")}}});
    ASSERT_TRUE(spinUntil([] { return PlayerGlobals::instance().allLinesFailed(); }))
        << playerController()->statusText().toStdString();
    EXPECT_LE(fake.requestsTo("/self/index.m3u8").size(), 2);
    EXPECT_FALSE(PlayerGlobals::instance().playbackStarted());
}

TEST_F(PlaybackIntegration, ATricklingPlaylistEndsInTheFailureView)
{
    QByteArray slow = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    slow += QByteArray(400, '#') + "\n#EXT-X-ENDLIST\n";
    fake.route("/slow/index.m3u8", FakeResponse::text(slow, "application/vnd.apple.mpegurl").withDrip(1, 1000));
    // Only the rule for a stalled transfer can end the load in time here.
    VideoPlayerOptions options = VideoPlayerFactory::options();
    options.initTimeoutMs = 10 * 60 * 1000;
    options.stallWindowMs = 1500;
    VideoPlayerFactory::setOptions(options);

    openVideo("慢流片", {{"A", {fake.url("/slow/index.m3u8")}}});
    ASSERT_TRUE(spinUntil([] { return PlayerGlobals::instance().allLinesFailed(); }))
        << playerController()->statusText().toStdString();
    EXPECT_LE(fake.requestsTo("/slow/index.m3u8").size(), 2);
}
