// The libmpv player against real clips served from loopback (no picture, no
// sound: headless output).
#include "AsyncTest.h"
#include "Requirements.h"
#include "VideoPlayerTestMedia.h"
#include "playback/player/MpvVideoPlayer.h"
#include "playback/player/PlaylistCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <memory>

using namespace yj;
using namespace yj::test;

namespace {

// Options for a player without picture or sound. Tests pass a short time-out to see it fire, or a
// long one so that a failure must have another cause.
VideoPlayerOptions headless(int initTimeoutMs = 10000)
{
    VideoPlayerOptions options;
    options.output = VideoPlayerOptions::Output::Headless;
    options.initTimeoutMs = initTimeoutMs;
    options.networkTimeoutSeconds = 5;
    return options;
}

// Every value the player reported, in order.
struct ValueLog {
    // Connects at construction, so it has to be made before initialize() to see the first value.
    // The handlers point at this object; a copy or a moved log would not receive anything.
    explicit ValueLog(VideoPlayer &player)
    {
        // Stores a copy of the value at each signal, so later changes in the player do not alter
        // the history.
        QObject::connect(&player, &VideoPlayer::valueChanged, &player, [this, &player] { values.push_back(player.value()); });
        QObject::connect(&player, &VideoPlayer::completed, &player, [this] { ++completions; });
    }
    std::vector<VideoPlayerValue> values;
    // A counter and not a flag, so that a completion reported twice is noticed.
    int completions = 0;
};

class MpvVideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto &media = videoTestMedia();
        YJ_REQUIRE_MEDIA(media.ok, media.problem.toStdString());
        serveMedia(fake, media.dir);
    }

    // Belongs to the fixture and so outlives the players made inside a test body.
    LoopbackFake fake;
};

TEST_F(MpvVideoPlayerTest, PlaysHlsToTheEndSendingEveryHeaderToEveryRequest)
{
    // The token holds a comma, a semicolon and an equals sign. mpv takes its header fields as a
    // comma-separated list, so plain joining would break "a,b; c=d" in two.
    const VideoSource source{fake.url(QStringLiteral("/media/hls/index.m3u8")),
                             {{QStringLiteral("User-Agent"), QStringLiteral("YunjianCheck/2.0")},
                              {QStringLiteral("X-Token"), QStringLiteral("a,b; c=d")},
                              {QStringLiteral("Referer"), QStringLiteral("127.0.0.1")}},
                             VideoFormatHint::Hls};
    MpvVideoPlayer player(source, headless());
    ValueLog log(player);

    const VideoInitResult result = await(player.initialize());
    ASSERT_TRUE(result.ok) << result.error.toStdString() << "\n" << result.details.toStdString();
    EXPECT_TRUE(player.value().isInitialized);
    EXPECT_FALSE(player.value().isPlaying); // nothing asked it to play yet
    EXPECT_EQ(player.value().sizeText(), QStringLiteral("320 * 180"));
    EXPECT_NEAR(double(player.value().durationMs()), 6000.0, 300.0);
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(log.values.empty());
    EXPECT_TRUE(log.values.front().isInitialized) << "initialisation is reported to listeners";

    // Four times as fast keeps the test short; the speed is part of the check.
    ASSERT_TRUE(player.setPlaybackSpeed(4.0));
    ASSERT_TRUE(player.play());
    // At fourfold speed the clip of about six seconds needs about 1.5 seconds.
    ASSERT_TRUE(spinUntil([&] { return log.completions > 0; })) << "no completion";

    std::vector<qint64> positions;
    // Keeps only positions strictly inside the clip and reported while playing. The value at the
    // start and the one set to the duration at the end would say nothing about progress.
    for (const auto &v : log.values)
        if (v.isPlaying && v.positionUs > 0 && v.positionUs < v.durationUs)
            positions.push_back(v.positionUs);
    ASSERT_GE(positions.size(), 3u) << "positions are reported while playing";
    // Equal neighbours are allowed, since a change of some other field reports the same position
    // again; a step back fails.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));

    // A copy, because play() further down clears the completed state and moves the position.
    const VideoPlayerValue end = player.value();
    EXPECT_TRUE(end.isCompleted);
    EXPECT_FALSE(end.isPlaying);
    EXPECT_EQ(end.positionUs, end.durationUs) << "position >= duration holds at the end";
    EXPECT_FALSE(end.hasError());
    EXPECT_EQ(log.completions, 1);

    // Playlist and every segment carried the same headers, each one intact.
    const auto requests = fake.requests();
    int segments = 0;
    // Runs over every recorded request, so the playlist and each segment must carry the headers,
    // not just the first request.
    for (const auto &r : requests) {
        SCOPED_TRACE(r.target.toStdString());
        EXPECT_EQ(r.header("User-Agent"), QByteArray("YunjianCheck/2.0"));
        EXPECT_EQ(r.header("X-Token"), QByteArray("a,b; c=d"));
        EXPECT_EQ(r.header("Referer"), QByteArray("127.0.0.1"));
        if (r.path().endsWith(".ts"))
            ++segments;
    }
    // A lower bound, so a segment fetched twice does not fail the test.
    EXPECT_GE(segments, 3);

    // Playing again after the end starts from the beginning.
    ASSERT_TRUE(player.play());
    EXPECT_FALSE(player.value().isCompleted);
    EXPECT_LT(player.value().positionUs, end.durationUs);
    // Only the first dispose() reports success. Afterwards play() and another dispose() return
    // false and do no harm to the caller.
    EXPECT_TRUE(player.dispose());
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.dispose());
}

TEST_F(MpvVideoPlayerTest, Mp4PlaysThoughTheHintSaysHls)
{
    // The hint is deliberately wrong: the content decides how the clip is opened.
    MpvVideoPlayer player({fake.url(QStringLiteral("/media/clip.mp4")), {}, VideoFormatHint::Hls}, headless());
    const VideoInitResult result = await(player.initialize());
    ASSERT_TRUE(result.ok) << result.error.toStdString() << "\n" << result.details.toStdString();
    EXPECT_EQ(player.value().sizeText(), QStringLiteral("320 * 180"));
    EXPECT_NEAR(double(player.value().durationMs()), 6000.0, 300.0);

    ASSERT_TRUE(player.seekTo(2000));
    // The new position can be read as soon as seekTo() returns, before playback has moved on.
    EXPECT_EQ(player.value().positionMs(), 2000);
    ASSERT_TRUE(player.play());
    // Playing on from the sought position, not from the start.
    EXPECT_TRUE(spinUntil([&] { return player.value().positionMs() > 2300; }))
        << "position " << player.value().positionMs();
    EXPECT_LT(player.value().positionMs(), 3200) << "playback started over";
    ASSERT_TRUE(player.pause());
    EXPECT_FALSE(player.value().isPlaying);
}

TEST_F(MpvVideoPlayerTest, DeadAddressesFailInsteadOfHanging)
{
    fake.route(QStringLiteral("/hang.m3u8"), FakeResponse::hanging());
    // A playlist that names a local file: the player must not read it.
    const QByteArray localSegment = QUrl::fromLocalFile(videoTestMedia().dir + QStringLiteral("/hls/seg000.ts")).toEncoded();
    fake.route(QStringLiteral("/local.m3u8"),
               FakeResponse::text("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-PLAYLIST-TYPE:VOD\n"
                                  "#EXTINF:2.0,\n" + localSegment + "\n#EXT-X-ENDLIST\n",
                                  "application/vnd.apple.mpegurl"));
    fake.route(QStringLiteral("/broken.m3u8"), FakeResponse::text("#EXTM3U\nnot a playlist at all\n", "application/vnd.apple.mpegurl"));
    // One case for each way to fail: no connection, an error status, no answer, a body without any
    // media, and a playlist leading to a local file.
    const struct {
        const char *name;
        QString url;
    } cases[] = {
        {"refused", QStringLiteral("http://127.0.0.1:%1/x.m3u8").arg(LoopbackFake::closedPort())},
        {"not found", fake.url(QStringLiteral("/missing.m3u8"))},
        {"hangs", fake.url(QStringLiteral("/hang.m3u8"))},
        {"not a video", fake.url(QStringLiteral("/broken.m3u8"))},
        {"local segment", fake.url(QStringLiteral("/local.m3u8"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The hanging case ends through this 2.5 second limit. The 8 second bound below leaves
        // room for slow machines.
        MpvVideoPlayer player({c.url, {}, VideoFormatHint::Hls}, headless(2500));
        ValueLog log(player);
        QElapsedTimer clock;
        clock.start();
        const VideoInitResult result = await(player.initialize());
        EXPECT_FALSE(result.ok);
        EXPECT_LT(clock.elapsed(), 8000);
        EXPECT_FALSE(result.error.isEmpty());
        // The caller and the listeners get the same text, once as the result and once in the
        // player's value.
        EXPECT_EQ(player.value().errorDescription, result.error);
        EXPECT_FALSE(player.value().isInitialized);
        ASSERT_FALSE(log.values.empty());
        EXPECT_TRUE(log.values.back().hasError()) << "listeners see the error value";
        // A failed player still takes the controllers' pause and dispose.
        EXPECT_TRUE(player.pause());
        EXPECT_TRUE(player.dispose());
    }
}

TEST(MpvVideoPlayerInput, OnlyNetworkAddressesAreOpened)
{
    // The scheme is compared without regard to case, and a comma in the query is allowed. Local
    // paths, mpv's own lavfi and edl schemes, an http address without a host and an empty one are
    // turned down.
    const struct {
        QString url;
        bool playable;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:8080/a.m3u8"), true},
        {QStringLiteral("HTTPS://example.com/v/index.m3u8?x=1,2"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("lavfi://testsrc"), false},
        {QStringLiteral("edl://%20;http://x/"), false},
        {QStringLiteral("http:///nohost"), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(MpvVideoPlayer::isPlayableAddress(c.url), c.playable);
        // Playable addresses are only judged, not opened, so the test sends nothing to an outside
        // host.
        if (c.playable)
            continue;
        MpvVideoPlayer player({c.url, {}, VideoFormatHint::Other}, headless());
        // initialize() applies the rule itself, so a caller who skips isPlayableAddress() gets the
        // same refusal, before an engine exists.
        const VideoInitResult result = await(player.initialize());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, QStringLiteral("不支持的视频地址"));
        EXPECT_EQ(player.core(), nullptr) << "no engine was started";
    }
}

TEST(MpvVideoPlayerInput, HeaderLinesCannotInjectFurtherHeaders)
{
    const QStringList lines = MpvVideoPlayer::headerLines({
        {QStringLiteral("User-Agent"), QString()},
        {QStringLiteral("X-A"), QStringLiteral("1\r\nX-Injected: 2")},
        {QStringLiteral("Bad Name"), QStringLiteral("v")},
        {QStringLiteral("X-B\r\nHost"), QStringLiteral("v")},
        {QStringLiteral("Cookie"), QStringLiteral("a=1, b=2")},
    });
    // Five headers become four lines, in their order. Line breaks are removed, so
    // "1\r\nX-Injected: 2" stays one value. The name with a space is dropped, while "X-B\r\nHost"
    // is kept as "X-BHost", so the breaks go before the name is judged. An empty value is kept,
    // and the comma in the cookie stays.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("User-Agent: "), QStringLiteral("X-A: 1X-Injected: 2"),
                                  QStringLiteral("X-BHost: v"), QStringLiteral("Cookie: a=1, b=2")}));
}

TEST_F(MpvVideoPlayerTest, DisposingOrDeletingDuringInitialisationEndsIt)
{
    fake.route(QStringLiteral("/hang.m3u8"), FakeResponse::hanging());
    const QString url = fake.url(QStringLiteral("/hang.m3u8"));

    // The 30 second limit is far off, so the end of initialize() should come from dispose() and
    // not from the time-out.
    MpvVideoPlayer disposed({url, {}, VideoFormatHint::Hls}, headless(30000));
    bool done = false;
    VideoInitResult result;
    // The lambda is kept in a variable because its captures live in the closure, not in the
    // coroutine. A temporary would be gone when the coroutine resumes.
    auto run = [&](VideoPlayer *p) -> QCoro::Task<void> {
        result = co_await p->initialize();
        done = true;
    };
    auto first = run(&disposed);
    // Waits until the request has arrived, so the player is disposed in the middle of loading and
    // not before it began.
    ASSERT_TRUE(fake.waitForRequests(1));
    EXPECT_TRUE(disposed.dispose());
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(result.ok);

    done = false;
    auto *deleted = new MpvVideoPlayer({url, {}, VideoFormatHint::Hls}, headless(30000));
    auto second = run(deleted);
    // The count includes the request of the first player, hence two.
    ASSERT_TRUE(fake.waitForRequests(2));
    delete deleted;
    // The waiting coroutine belongs to the test and outlives the player. Deletion must still
    // resume it with a result, or done would stay false.
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(result.ok);
}

// Playlists the engine would fetch again and again without ever failing:
// one that lists itself as its own variant, two that list each other, and
// masters within masters without end. The load fails at once, after reading
// each at most once.
TEST_F(MpvVideoPlayerTest, PlaylistsThatLeadBackToThemselvesFailTheLoad)
{
    const QByteArray type = "application/vnd.apple.mpegurl";
    fake.route(QStringLiteral("/self.m3u8"), FakeResponse::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.m3u8\n", type));
    // The pair names each other by a relative address with a fragment and by a path from the root,
    // so the addresses must be resolved before they can be compared.
    fake.route(QStringLiteral("/a.m3u8"), FakeResponse::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nb.m3u8#x\n", type));
    fake.route(QStringLiteral("/b.m3u8"), FakeResponse::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n/a.m3u8\n", type));
    // Every answer names a new address: without n it leads to n=1, that to n=2, and so on. No
    // address repeats, so only a limit on depth can end this one.
    fake.route(QStringLiteral("/deep.m3u8"), [type](const RecordedRequest &r) {
        const int n = r.query(QStringLiteral("n")).toInt();
        return FakeResponse::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\ndeep.m3u8?n=" + QByteArray::number(n + 1) + "\n", type);
    });
    // A master of the real clip still plays.
    fake.route(QStringLiteral("/master.m3u8"),
               FakeResponse::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=320x180\nmedia/hls/index.m3u8\n", type));
    // A loop is found after reading its start once. The endless chain may be read up to five times
    // before the depth limit applies.
    const struct {
        const char *path;
        int maxReads;
    } loops[] = {{"/self.m3u8", 1}, {"/a.m3u8", 1}, {"/deep.m3u8", 5}};
    for (const auto &c : loops) {
        SCOPED_TRACE(c.path);
        // The counts are taken per case, so requests from the previous one must not remain.
        fake.clearRequests();
        MpvVideoPlayer player({fake.url(QString::fromLatin1(c.path)), {}, VideoFormatHint::Hls}, headless(60000));
        const VideoInitResult result = await(player.initialize());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, QString::fromUtf8(PlaylistCheck::LoopError));
        EXPECT_EQ(player.value().errorDescription, result.error);
        EXPECT_LE(fake.requestsTo(QString::fromLatin1(c.path)).size(), c.maxReads);
    }
    // The counterpart to the loops: one master above a real playlist is ordinary and must not be
    // taken for one.
    MpvVideoPlayer master({fake.url(QStringLiteral("/master.m3u8")), {}, VideoFormatHint::Hls}, headless());
    const VideoInitResult played = await(master.initialize());
    EXPECT_TRUE(played.ok) << played.error.toStdString() << "\n" << played.details.toStdString();
}

// A transfer that trickles in (a byte a second): of the playlist, the load
// fails; of a segment during playback, playback fails. Each as soon as a
// whole stall window has gone by, however long the load's own time-out.
TEST_F(MpvVideoPlayerTest, ATricklingTransferFailsTheLoadOrThePlayback)
{
    // The load may take 60 seconds but the stall window is 1.5, so the window decides. A byte each
    // second also keeps the 5 second network time-out from firing.
    VideoPlayerOptions options = headless(60000);
    options.stallWindowMs = 1500;

    // The long row of # is a comment line that only adds size. The whole body has 448 bytes, more
    // than seven minutes at one byte a second.
    QByteArray slow = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n" + QByteArray(400, '#') + "\n#EXT-X-ENDLIST\n";
    fake.route(QStringLiteral("/slow.m3u8"), FakeResponse::text(slow, "application/vnd.apple.mpegurl").withDrip(1, 1000));
    MpvVideoPlayer loading({fake.url(QStringLiteral("/slow.m3u8")), {}, VideoFormatHint::Hls}, options);
    const VideoInitResult result = await(loading.initialize());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QString::fromUtf8(PlaylistCheck::StallError));

    QFile playlist(videoTestMedia().dir + QStringLiteral("/hls/index.m3u8"));
    ASSERT_TRUE(playlist.open(QIODevice::ReadOnly));
    QByteArray text = playlist.readAll();
    // The changed playlist is served from another folder, where the relative names would no longer
    // fit, so they become full addresses. The first segment stays fast so that loading succeeds;
    // the other two trickle.
    text.replace("seg000.ts", fake.url(QStringLiteral("/media/hls/seg000.ts")).toUtf8());
    text.replace("seg001.ts", fake.url(QStringLiteral("/trickle/seg001.ts")).toUtf8());
    text.replace("seg002.ts", fake.url(QStringLiteral("/trickle/seg002.ts")).toUtf8());
    fake.route(QStringLiteral("/trickling.m3u8"), FakeResponse::bytes(text, "application/vnd.apple.mpegurl"));
    QFile segment(videoTestMedia().dir + QStringLiteral("/hls/seg001.ts"));
    ASSERT_TRUE(segment.open(QIODevice::ReadOnly));
    // Both slow addresses get the body of seg001. At this rate neither gets anywhere near
    // complete.
    fake.route(QStringLiteral("/trickle/*"), FakeResponse::bytes(segment.readAll(), "video/mp2t").withDrip(1, 1000));
    MpvVideoPlayer playing({fake.url(QStringLiteral("/trickling.m3u8")), {}, VideoFormatHint::Hls}, options);
    ValueLog log(playing);
    const VideoInitResult started = await(playing.initialize());
    ASSERT_TRUE(started.ok) << started.error.toStdString() << "\n" << started.details.toStdString();
    ASSERT_TRUE(playing.play());
    // Playback uses up the first segment and then starves, which must surface as an error and not
    // as endless buffering.
    ASSERT_TRUE(spinUntil([&] { return playing.value().hasError(); })) << "still waiting for the segment";
    // The same stall has another text here than during loading, where StallError is reported.
    EXPECT_EQ(playing.value().errorDescription, QStringLiteral("视频播放出错: 传输停滞"));
    EXPECT_FALSE(playing.value().isPlaying);
    // Running dry must not look like the end of the clip, or a listener would take it for
    // finished.
    EXPECT_EQ(log.completions, 0);
}

} // namespace
