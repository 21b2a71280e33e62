// The download engine against loopback peers: playlists, segments and their
// fallbacks, MP4 files, stopping, speeds, coalesced writes, keys and paths.
#include "DownloadTestSupport.h"
#include "downloads/engine/DownloadEngine.h"
#include "downloads/engine/DownloadIo.h"
#include "downloads/engine/DownloadPaths.h"
#include "frame/net/HttpClient.h"
#include "frame/net/HttpTypes.h"

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>

#include <csignal>
#include <sys/resource.h>

using namespace yj;
using namespace yj::test;

namespace {

using TaskPtr = DownloadEngine::TaskPtr;

QByteArray segmentBody(int i)
{
    return fakeTsSegment("segment-" + QByteArray::number(i) + "-" + QByteArray(997, char('a' + i % 26)));
}

class DownloadEngineTest : public DownloadsFixture {
protected:
    void SetUp() override
    {
        DownloadsFixture::SetUp();
        makeEngine(fastOptions());
    }
    void makeEngine(const DownloadEngineOptions &options)
    {
        engine = std::make_unique<DownloadEngine>(options, store);
    }

    TaskPtr add(const QString &episode, const QString &url, const QString &name = "剧")
    {
        auto t = std::make_shared<DownloadTask>(downloadTaskId(name, episode), name, episode, url, downloadsDir(), "");
        EXPECT_TRUE(await(store->insertTask(*t)));
        return t;
    }
    TaskPtr run(const QString &episode, const QString &url, const QString &name = "剧")
    {
        TaskPtr t = add(episode, url, name);
        await(engine->startDownload(t, nullptr));
        return t;
    }
    DownloadTask row(const QString &id)
    {
        auto r = await(store->findTaskById(id));
        EXPECT_TRUE(r.has_value()) << id.toStdString();
        return r.value_or(task("?", "?"));
    }
    // A playlist at `path` naming segments /s/<prefix><i>.ts; `dead` ones answer 404.
    void servePlaylist(const QString &path, int count, const QSet<int> &dead = {}, const QString &prefix = "")
    {
        QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n";
        for (int i = 0; i < count; ++i) {
            const QString seg = "/s/" + prefix + QString::number(i) + ".ts";
            text += "#EXTINF:10.0,\n" + seg.toUtf8() + "\n";
            if (dead.contains(i))
                fake.route(seg, FakeResponse::status(404, "<html>error page</html>"));
            else
                fake.route(seg, FakeResponse::bytes(segmentBody(i), "video/mp2t"));
        }
        text += "#EXT-X-ENDLIST\n";
        fake.route(path, FakeResponse::text(text, "application/vnd.apple.mpegurl"));
    }
    QString folderOf(const TaskPtr &t) const { return download_paths::taskFolder(downloadsDir(), t->id); }
    bool anyPartFiles() const
    {
        for (const QString &f : filesUnder())
            if (f.endsWith(".part"))
                return true;
        return false;
    }

    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    std::unique_ptr<DownloadEngine> engine;
};

TEST(DownloadEngineOptionsTest, DefaultsAreTheProductValues)
{
    const DownloadEngineOptions o;
    EXPECT_EQ(o.connectTimeoutMs, 30000);
    EXPECT_EQ(o.receiveTimeoutMs, 30000);
    EXPECT_EQ(o.playlistTimeoutMs, 10000);
    EXPECT_EQ(o.segmentAttempts, 3);
    EXPECT_EQ(o.retryDelayMs, 1000);
    EXPECT_EQ(o.progressWriteIntervalMs, 250);
    EXPECT_EQ(o.stallWindowMs, 30000);
    EXPECT_EQ(o.stallMinBytesPerSecond, 1024);
}

TEST_F(DownloadEngineTest, HlsRunWritesSegmentsAndTheLocalPlaylist)
{
    fake.route("/v/list.m3u8", FakeResponse::text("#EXTM3U\n#EXTINF:9.5,\na.ts\n#EXTINF:10.01,\n./b.ts\n/v/c.ts\n"));
    for (const char *s : {"/v/a.ts", "/v/b.ts", "/v/c.ts"})
        fake.route(s, FakeResponse::bytes(fakeTsSegment(QByteArray(s).repeated(50)), "video/mp2t"));
    const TaskPtr t = run("第1集", fake.url("/v/list.m3u8"));

    const DownloadTask stored = row(t->id);
    EXPECT_EQ(stored.status, DownloadStatus::completed);
    EXPECT_EQ(stored.progress, 1.0);
    EXPECT_EQ(stored.totalSize, 3);
    EXPECT_EQ(stored.downloadedSize, 3);
    EXPECT_EQ(stored.isM3U8, 1);
    EXPECT_FALSE(stored.errorMsg.has_value());
    const QString folder = downloadsDir() + "/剧_第1集";
    EXPECT_EQ(stored.localFilePath, folder + "/index.m3u8");
    EXPECT_EQ(readAll(folder + "/00000.ts"), fakeTsSegment(QByteArray("/v/a.ts").repeated(50)));
    EXPECT_EQ(readAll(folder + "/00002.ts"), fakeTsSegment(QByteArray("/v/c.ts").repeated(50)));
    EXPECT_EQ(readAll(folder + "/index.m3u8"),
              "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:11\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXTINF:9.500000,\n00000.ts\n#EXTINF:10.010000,\n00001.ts\n#EXTINF:10.010000,\n00002.ts\n"
              "#EXT-X-ENDLIST\n");
    EXPECT_FALSE(anyPartFiles());

    // Segments go with the desktop User-Agent and the origin (with its port) as Referer.
    const RecordedRequest seg = fake.requestsTo("/v/a.ts").value(0);
    EXPECT_EQ(seg.header("User-Agent"), DownloadEngine::DesktopUserAgent);
    EXPECT_EQ(seg.header("Referer"), fake.url("").toUtf8());
    // The first playlist request carries no headers of ours.
    EXPECT_NE(fake.requestsTo("/v/list.m3u8").value(0).header("User-Agent"), DownloadEngine::DesktopUserAgent);
}

TEST_F(DownloadEngineTest, NestedPlaylistsAreFollowedFiveLevelsDeep)
{
    for (int level = 0; level < 8; ++level)
        fake.route(QString("/n%1.m3u8").arg(level),
                   FakeResponse::text(QString("s%1.ts\nn%2.m3u8\n").arg(level).arg(level + 1).toUtf8()));
    const QList<TsSegment> segments = await(engine->parseM3u8Playlist(fake.url("/n0.m3u8")));
    QStringList names;
    for (const auto &s : segments)
        names << s.url.section('/', -1);
    EXPECT_EQ(names, (QStringList{"s0.ts", "s1.ts", "s2.ts", "s3.ts", "s4.ts", "s5.ts"}));
    EXPECT_TRUE(fake.requestsTo("/n6.m3u8").isEmpty());
}

// A playlist that names itself: an address met again in the walk is not
// fetched again; one that names new variants of itself at every level stops
// at the bound on nested playlists, and so does one past the segment bound:
// the run fails, with a log line that says why.
TEST_F(DownloadEngineTest, SelfReferencingAndOverlongPlaylistsAreBounded)
{
    fake.route("/self.m3u8", FakeResponse::text("s.ts\nself.m3u8\nself.m3u8\n/self.m3u8\n"));
    const QList<TsSegment> once = await(engine->parseM3u8Playlist(fake.url("/self.m3u8")));
    ASSERT_EQ(once.size(), 1);
    EXPECT_EQ(once[0].url, fake.url("/s.ts"));
    EXPECT_EQ(fake.requestsTo("/self.m3u8").size(), 1);

    // Four new addresses of itself in every answer: 1 + 4 + ... + 4^5 fetches without a bound.
    fake.route("/fan.m3u8", [](const RecordedRequest &r) {
        QByteArray text = "s.ts\n";
        for (int i = 0; i < 4; ++i)
            text += "fan.m3u8?p=" + r.query("p").toUtf8() + QByteArray::number(i) + "\n";
        return FakeResponse::text(text);
    });
    LogCapture log;
    const TaskPtr fan = run("第1集", fake.url("/fan.m3u8"));
    EXPECT_EQ(row(fan->id).status, DownloadStatus::failed);
    EXPECT_EQ(row(fan->id).errorMsg, QString("Exception: 嵌套M3U8过多，超过%1个，无法下载").arg(DownloadEngine::MaxNestedPlaylists));
    EXPECT_EQ(fake.requestsTo("/fan.m3u8").size(), 1 + DownloadEngine::MaxNestedPlaylists);
    EXPECT_TRUE(log.mentions(QString("嵌套M3U8数量超过上限(%1)，停止解析: ").arg(DownloadEngine::MaxNestedPlaylists)));

    QByteArray many;
    for (int i = 0; i <= DownloadEngine::MaxPlaylistSegments; ++i)
        many += "#EXTINF:1,\nm" + QByteArray::number(i) + ".ts\n";
    fake.route("/many.m3u8", FakeResponse::text(many));
    LogCapture counted; // from no lines on
    const TaskPtr overlong = run("第2集", fake.url("/many.m3u8"));
    EXPECT_EQ(row(overlong->id).status, DownloadStatus::failed);
    EXPECT_EQ(row(overlong->id).errorMsg,
              QString("Exception: M3U8片段过多，超过%1个，无法下载").arg(DownloadEngine::MaxPlaylistSegments));
    // The first few segments are named; the rest are counted in one line.
    EXPECT_EQ(log.lines().filter("添加TS片段").size(), hls::LoggedSegmentsPerPlaylist);
    EXPECT_TRUE(log.contains(QString("===== 另有 %1 个TS片段未逐一记录 =====")
                                 .arg(DownloadEngine::MaxPlaylistSegments + 1 - hls::LoggedSegmentsPerPlaylist)));
    EXPECT_TRUE(log.mentions(QString("TS片段数量超过上限(%1)，停止解析: ").arg(DownloadEngine::MaxPlaylistSegments)));
    EXPECT_TRUE(fake.requestsTo("/m0.ts").isEmpty());
}

TEST_F(DownloadEngineTest, MasterPlaylistFetchesOnlyTheHigherVariant)
{
    fake.route("/m/master.m3u8", FakeResponse::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000\nlow/index.m3u8\n"
                                                    "#EXT-X-STREAM-INF:BANDWIDTH=1600000\nhigh/index.m3u8\n"));
    fake.route("/m/low/index.m3u8", FakeResponse::text("low.ts\n"));
    servePlaylist("/m/high/index.m3u8", 2);
    const TaskPtr t = run("第1集", fake.url("/m/master.m3u8"));
    EXPECT_EQ(row(t->id).status, DownloadStatus::completed);
    EXPECT_EQ(row(t->id).totalSize, 2);
    EXPECT_TRUE(fake.requestsTo("/m/low/index.m3u8").isEmpty());
}

TEST_F(DownloadEngineTest, PlaylistRefusedWithoutBrowserHeadersSucceedsOnTheSecondTry)
{
    servePlaylist("/open.m3u8", 1);
    const QByteArray playlist = fake.requestsTo("/open.m3u8").isEmpty() ? QByteArray() : QByteArray();
    Q_UNUSED(playlist);
    const QByteArray origin = fake.url("").toUtf8();
    fake.route("/guarded.m3u8", [origin](const RecordedRequest &r) {
        if (r.header("User-Agent") == DownloadEngine::DesktopUserAgent && r.header("Referer") == origin)
            return FakeResponse::text("/s/0.ts\n");
        return FakeResponse::status(403, "forbidden");
    });
    const TaskPtr t = run("第1集", fake.url("/guarded.m3u8"));
    EXPECT_EQ(row(t->id).status, DownloadStatus::completed);
    EXPECT_EQ(fake.requestsTo("/guarded.m3u8").size(), 2);
}

TEST_F(DownloadEngineTest, TheAddressDecidesBetweenPlaylistAndMp4)
{
    // A dead ".flv" link: asked for as a playlist, twice (the second time
    // with browser headers), and the run fails as a playlist would.
    fake.route("/clip.flv", FakeResponse::status(404));
    fake.route("/movie.MP4", FakeResponse::bytes(fakeMp4(64), "video/mp4"));
    const TaskPtr flv = run("flv", fake.url("/clip.flv"));
    EXPECT_EQ(row(flv->id).status, DownloadStatus::failed);
    EXPECT_EQ(row(flv->id).errorMsg, "服务器返回错误（状态码：404）");
    ASSERT_EQ(fake.requestsTo("/clip.flv").size(), 2);
    EXPECT_EQ(fake.requestsTo("/clip.flv")[1].header("User-Agent"), DownloadEngine::DesktopUserAgent);

    const TaskPtr mp4 = run("mp4", fake.url("/movie.MP4?x=1"));
    const DownloadTask stored = row(mp4->id);
    EXPECT_EQ(stored.status, DownloadStatus::completed);
    EXPECT_EQ(stored.isM3U8, 0);
    EXPECT_EQ(stored.localFilePath, downloadsDir() + "/剧_mp4.mp4");
    EXPECT_EQ(readAll(downloadsDir() + "/剧_mp4.mp4"), fakeMp4(64));
}

// A playlist that cannot be fetched fails the run with the network's cause,
// in the words an MP4 transfer error gets; only a playlist that arrived
// without segments is called unparsable.
TEST_F(DownloadEngineTest, APlaylistThatCannotBeFetchedNamesTheNetworkCause)
{
    fake.route("/gone.m3u8", FakeResponse::status(404));
    fake.route("/empty.m3u8", FakeResponse::text("#EXTM3U\n#EXT-X-ENDLIST\n"));
    fake.route("/nested-gone.m3u8", FakeResponse::text("#EXTM3U\ngone.m3u8\n"));
    const QString refused = QString("http://127.0.0.1:%1/list.m3u8").arg(LoopbackFake::closedPort());
    const struct {
        const char *episode;
        QString url;
        QString error;
    } cases[] = {
        {"refused", refused, "网络异常或未知错误"},
        {"404", fake.url("/gone.m3u8"), "服务器返回错误（状态码：404）"},
        {"nested 404", fake.url("/nested-gone.m3u8"), "服务器返回错误（状态码：404）"},
        {"empty", fake.url("/empty.m3u8"), "Exception: M3U8解析失败，未找到任何TS片段"},
    };
    for (const auto &c : cases) {
        const TaskPtr t = run(c.episode, c.url);
        EXPECT_EQ(row(t->id).status, DownloadStatus::failed) << c.episode;
        EXPECT_EQ(row(t->id).errorMsg, c.error) << c.episode;
    }
}

// A body is looked at before it takes its name: an MP4 needs its "ftyp" and
// "moov" boxes, a plain segment the sync byte. Random bytes served as an MP4
// fail the task and leave no file; a segment that is an error page served
// with 200 counts as a dead segment.
TEST_F(DownloadEngineTest, OnlyWhatLooksLikeAVideoIsKept)
{
    QByteArray noise;
    quint32 x = 12345;
    for (int i = 0; i < 256 * 1024; ++i) {
        x = x * 1103515245u + 12345u;
        noise += char(x >> 24);
    }
    QByteArray cut = fakeMp4(64);
    cut.replace(20, 8, QByteArray("\0\0\x10\0moov", 8)); // "moov" says 4096 bytes, the file ends first
    const struct {
        const char *episode;
        QByteArray body;
    } wrong[] = {{"noise", noise}, {"html", "<html><body>404 not found</body></html>"}, {"cut", cut}};
    for (const auto &c : wrong) {
        const QString path = QString("/w/%1.mp4").arg(c.episode);
        fake.route(path, FakeResponse::bytes(c.body, "video/mp4"));
        const TaskPtr t = run(c.episode, fake.url(path));
        EXPECT_EQ(row(t->id).status, DownloadStatus::failed) << c.episode;
        EXPECT_EQ(row(t->id).errorMsg, "Exception: 下载内容不是有效的MP4视频（缺少ftyp/moov）") << c.episode;
        EXPECT_FALSE(QFileInfo::exists(downloadsDir() + "/剧_" + c.episode + ".mp4")) << c.episode;
    }
    EXPECT_FALSE(anyPartFiles());

    // Segments answered 200 with a page instead of a stream: 2 of 10 are
    // replaced, 3 of 10 fail the task and take its folder.
    const auto serveWithPages = [this](const QString &prefix, const QSet<int> &pages) {
        servePlaylist("/" + prefix + ".m3u8", 10, {}, prefix);
        for (int i : pages)
            fake.route("/s/" + prefix + QString::number(i) + ".ts",
                       FakeResponse::html("<html>segment " + QByteArray::number(i) + "</html>"));
    };
    serveWithPages("twoPages", {3, 7});
    const TaskPtr two = run("twoPages", fake.url("/twoPages.m3u8"));
    EXPECT_EQ(row(two->id).status, DownloadStatus::completed);
    EXPECT_EQ(row(two->id).errorMsg, "下载完成，但有 2 个片段使用了替代文件（可播放）");
    EXPECT_EQ(readAll(folderOf(two) + "/00003.ts"), segmentBody(2)) << "a copy of the last real segment";
    serveWithPages("threePages", {0, 1, 2});
    const TaskPtr three = run("threePages", fake.url("/threePages.m3u8"));
    EXPECT_EQ(row(three->id).status, DownloadStatus::failed);
    EXPECT_EQ(row(three->id).errorMsg, "Exception: TS片段下载失败过多: 3/10 (超过20%)");
    EXPECT_FALSE(QFileInfo::exists(folderOf(three)));
}

TEST_F(DownloadEngineTest, SegmentIsRetriedWithHeadersThenWithout)
{
    struct Case {
        int failures;
        int requests;
        int waits;
    };
    for (const Case c : {Case{3, 4, 2}, Case{5, 6, 4}}) {
        fake.clearRequests();
        Clock::clearRequested();
        const QString seg = QString("/r%1/0.ts").arg(c.failures);
        auto served = std::make_shared<int>(0);
        fake.route(seg, [served, c](const RecordedRequest &) {
            return ++*served > c.failures ? FakeResponse::bytes(fakeTsSegment("ok"), "video/mp2t") : FakeResponse::status(502);
        });
        fake.route(QString("/r%1/list.m3u8").arg(c.failures), FakeResponse::text("0.ts\n"));
        const TaskPtr t = run(QString::number(c.failures), fake.url(QString("/r%1/list.m3u8").arg(c.failures)));
        EXPECT_EQ(row(t->id).status, DownloadStatus::completed);
        EXPECT_FALSE(row(t->id).errorMsg.has_value());
        const auto requests = fake.requestsTo(seg);
        ASSERT_EQ(requests.size(), c.requests);
        for (int k = 0; k < c.requests; ++k)
            EXPECT_EQ(requests[k].header("User-Agent") == DownloadEngine::DesktopUserAgent, k < 3) << "attempt " << k + 1;
        EXPECT_EQ(Clock::requested().count(1000), c.waits);
    }
}

TEST_F(DownloadEngineTest, DeadSegmentsAreReplacedUpToOneFifth)
{
    // 2 of 10: placeholders until the first good one, copies after it.
    servePlaylist("/two.m3u8", 10, {0, 5}, "two");
    const TaskPtr two = run("two", fake.url("/two.m3u8"));
    const DownloadTask stored = row(two->id);
    EXPECT_EQ(stored.status, DownloadStatus::completed);
    EXPECT_EQ(stored.errorMsg, "下载完成，但有 2 个片段使用了替代文件（可播放）");
    EXPECT_EQ(stored.downloadedSize, 8);
    const QString folder = folderOf(two);
    const QByteArray placeholder = readAll(folder + "/00000.ts");
    ASSERT_EQ(placeholder.size(), 1880);
    QByteArray packet(188, char(0xFF));
    packet[0] = char(0x47), packet[1] = char(0x40), packet[2] = char(0x00), packet[3] = char(0x10);
    EXPECT_EQ(placeholder, packet.repeated(10));
    EXPECT_EQ(readAll(folder + "/00005.ts"), segmentBody(4)) << "a copy of the last real segment";
    EXPECT_FALSE(filesUnder().join('\n').contains(".part"));
    for (const QString &f : QDir(folder).entryList(QDir::Files))
        EXPECT_FALSE(readAll(folder + "/" + f).contains("error page")) << f.toStdString();

    // 3 of 10: failed, nothing left.
    servePlaylist("/three.m3u8", 10, {1, 2, 3}, "three");
    const TaskPtr three = run("three", fake.url("/three.m3u8"));
    EXPECT_EQ(row(three->id).status, DownloadStatus::failed);
    EXPECT_EQ(row(three->id).errorMsg, "Exception: TS片段下载失败过多: 3/10 (超过20%)");
    EXPECT_FALSE(QFileInfo::exists(folderOf(three)));
}

TEST_F(DownloadEngineTest, StallFailsAfterTheReceiveTimeoutWhileASteadySlowBodyDoesNot)
{
    DownloadEngineOptions o = fastOptions();
    o.receiveTimeoutMs = 1000;
    makeEngine(o);
    fake.route("/stall.mp4", FakeResponse::bytes(QByteArray(4000, 's'), "video/mp4").stallingAfter(100));
    // 12 pieces 150 ms apart: longer than the time-out in total, never silent that long.
    fake.route("/slow.mp4", FakeResponse::bytes(fakeMp4(1200, 'w'), "video/mp4").withDrip(100, 150));
    const TaskPtr stalled = run("stall", fake.url("/stall.mp4"));
    EXPECT_EQ(row(stalled->id).status, DownloadStatus::failed);
    EXPECT_EQ(row(stalled->id).errorMsg, "服务器响应超时");
    const TaskPtr slow = run("slow", fake.url("/slow.mp4"));
    EXPECT_EQ(row(slow->id).status, DownloadStatus::completed);
    EXPECT_EQ(readAll(downloadsDir() + "/剧_slow.mp4"), fakeMp4(1200, 'w'));
    EXPECT_FALSE(anyPartFiles());
}

// A byte now and then passes the time-out between bytes; under the lowest
// rate for a whole window the transfer counts as stalled: an MP4 fails, a
// segment is a dead one (retried, then replaced). A steady transfer above
// the rate runs longer than the window and completes.
TEST_F(DownloadEngineTest, ATrickleFailsLikeAStallWhileASteadyTransferGoesOn)
{
    DownloadEngineOptions o = fastOptions();
    o.stallWindowMs = 1500;
    o.stallMinBytesPerSecond = 1024;
    o.segmentAttempts = 1;
    makeEngine(o);
    fake.route("/trickle.mp4", FakeResponse::bytes(fakeMp4(2000), "video/mp4").withDrip(1, 100));
    const TaskPtr mp4 = run("trickle", fake.url("/trickle.mp4"));
    EXPECT_EQ(row(mp4->id).status, DownloadStatus::failed);
    EXPECT_EQ(row(mp4->id).errorMsg, "服务器响应超时");
    EXPECT_FALSE(QFileInfo::exists(downloadsDir() + "/剧_trickle.mp4"));

    servePlaylist("/tr.m3u8", 5, {}, "tr");
    fake.route("/s/tr4.ts", FakeResponse::bytes(segmentBody(4), "video/mp2t").withDrip(1, 100));
    const TaskPtr hls = run("tr", fake.url("/tr.m3u8"));
    EXPECT_EQ(row(hls->id).status, DownloadStatus::completed);
    EXPECT_EQ(row(hls->id).errorMsg, "下载完成，但有 1 个片段使用了替代文件（可播放）");
    EXPECT_EQ(fake.requestsTo("/s/tr4.ts").size(), 2) << "with the browser's headers, then without";

    fake.route("/steady.mp4", FakeResponse::bytes(fakeMp4(120 * 1024, 's'), "video/mp4").withDrip(4096, 100));
    const TaskPtr steady = run("steady", fake.url("/steady.mp4"));
    EXPECT_EQ(row(steady->id).status, DownloadStatus::completed);
    EXPECT_EQ(readAll(downloadsDir() + "/剧_steady.mp4"), fakeMp4(120 * 1024, 's'));
    EXPECT_FALSE(anyPartFiles());
}

TEST_F(DownloadEngineTest, Mp4ProgressWithAndWithoutALength)
{
    fake.route("/sized.mp4", FakeResponse::bytes(fakeMp4(3000, 'm'), "video/mp4").withDrip(1000, 200));
    auto chunked = FakeResponse::bytes(fakeMp4(3000, 'c'), "video/mp4").withDrip(1000, 200);
    chunked.omitContentLength = true;
    fake.route("/chunked.mp4", chunked);

    const TaskPtr sized = run("sized", fake.url("/sized.mp4"));
    EXPECT_EQ(row(sized->id).status, DownloadStatus::completed);
    EXPECT_EQ(row(sized->id).totalSize, 3000);
    EXPECT_EQ(row(sized->id).downloadedSize, 3000);

    const TaskPtr open = add("chunked", fake.url("/chunked.mp4"));
    auto running = engine->startDownload(open, nullptr);
    ASSERT_TRUE(spinUntil([&] { return open->downloadedSize > 0; }));
    EXPECT_LT(open->totalSize, 1);
    EXPECT_EQ(open->progress, 0.0) << "no total: progress 0";
    await(std::move(running));
    EXPECT_EQ(row(open->id).status, DownloadStatus::completed);
    EXPECT_EQ(row(open->id).progress, 1.0);
    EXPECT_EQ(readAll(downloadsDir() + "/剧_chunked.mp4"), fakeMp4(3000, 'c'));
}

TEST_F(DownloadEngineTest, Mp4TransferErrorStoresTheClientsText)
{
    fake.route("/gone.mp4", FakeResponse::status(404, "<html>not here</html>"));
    const TaskPtr t = run("gone", fake.url("/gone.mp4"));
    EXPECT_EQ(row(t->id).status, DownloadStatus::failed);
    EXPECT_EQ(row(t->id).errorMsg, "服务器返回错误（状态码：404）");
    EXPECT_FALSE(QFileInfo::exists(downloadsDir() + "/剧_gone.mp4")) << "the error page is no MP4";
    EXPECT_FALSE(anyPartFiles());
}

TEST_F(DownloadEngineTest, PauseStopsEveryWriteOfTheRun)
{
    // HLS: segment 1 never answers; the pause comes while it is asked for.
    servePlaylist("/p.m3u8", 3);
    fake.route("/s/1.ts", FakeResponse::hanging());
    const TaskPtr hlsTask = add("hls", fake.url("/p.m3u8"));
    auto hlsRun = engine->startDownload(hlsTask, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !fake.requestsTo("/s/1.ts").isEmpty(); }));
    await(engine->pauseDownloadTask(hlsTask->id));
    const int writesAtPause = store->updatesOf(hlsTask->id);
    await(std::move(hlsRun));
    EXPECT_EQ(store->updatesOf(hlsTask->id), writesAtPause) << "nothing written after the pause";
    EXPECT_EQ(store->updates.last().task.status, DownloadStatus::paused);
    EXPECT_EQ(row(hlsTask->id).status, DownloadStatus::paused);
    EXPECT_FALSE(row(hlsTask->id).errorMsg.has_value());
    EXPECT_EQ(QDir(folderOf(hlsTask)).entryList(QDir::Files), QStringList{"00000.ts"}) << "no fallback, no playlist";

    // MP4: paused while the body is on its way.
    fake.route("/big.mp4", FakeResponse::bytes(fakeMp4(1000000, 'b'), "video/mp4").withDrip(16000, 20));
    const TaskPtr mp4 = add("mp4", fake.url("/big.mp4"));
    auto mp4Run = engine->startDownload(mp4, nullptr);
    ASSERT_TRUE(spinUntil([&] { return mp4->downloadedSize > 0; }));
    await(engine->pauseDownloadTask(mp4->id));
    const int mp4Writes = store->updatesOf(mp4->id);
    await(std::move(mp4Run));
    EXPECT_EQ(store->updatesOf(mp4->id), mp4Writes);
    EXPECT_EQ(row(mp4->id).status, DownloadStatus::paused);
    EXPECT_FALSE(QFileInfo::exists(downloadsDir() + "/剧_mp4.mp4"));
    EXPECT_FALSE(anyPartFiles());
    EXPECT_FALSE(engine->isRunning(mp4->id));
}

TEST_F(DownloadEngineTest, AResumeWhileTheOldRunWindsDownKeepsItsOwnEntry)
{
    fake.route("/w.m3u8", FakeResponse::text("/w/0.ts\n"));
    auto served = std::make_shared<int>(0);
    auto release = std::make_shared<std::atomic_bool>(false);
    fake.route("/w/0.ts", [served, release](const RecordedRequest &) {
        // The first run waits forever; the resumed one gets its answer once the old run is gone.
        return ++*served == 1 ? FakeResponse::hanging() : FakeResponse::bytes(fakeTsSegment("new"), "video/mp2t").heldUntil(release);
    });
    const TaskPtr t = add("w", fake.url("/w.m3u8"));
    auto first = engine->startDownload(t, nullptr);
    ASSERT_TRUE(spinUntil([&] { return *served == 1; }));
    await(engine->pauseDownloadTask(t->id));
    LogCapture log;
    auto second = engine->resumeDownloadTask(t->id, nullptr);
    await(std::move(first));
    EXPECT_TRUE(engine->isRunning(t->id)) << "the old run left the new run's entry alone";
    await(engine->startDownload(t, nullptr));
    EXPECT_TRUE(log.contains("===== 任务已在下载中: 剧_w ====="));
    release->store(true);
    await(std::move(second));
    EXPECT_FALSE(engine->isRunning(t->id));
    EXPECT_EQ(row(t->id).status, DownloadStatus::completed);
    EXPECT_EQ(readAll(folderOf(t) + "/00000.ts"), fakeTsSegment("new"));
}

TEST(SpeedSampleTest, HlsAndMp4Formulas)
{
    const QDateTime t0(QDate(2026, 1, 1), QTime(8, 0));
    SpeedSample s;
    s.reset(t0);
    EXPECT_FALSE(s.hlsUpdate(2, t0.addMSecs(999))) << "no whole second yet";
    EXPECT_NEAR(*s.hlsUpdate(2, t0.addSecs(3)), 333.33, 0.01);
    EXPECT_FALSE(s.hlsUpdate(2, t0.addSecs(4))) << "no new segment";

    s.reset(t0);
    EXPECT_FALSE(s.mp4Update(1024, t0.addMSecs(499)));
    EXPECT_NEAR(*s.mp4Update(1024 * 50, t0.addMSecs(500)), 100.0, 1e-9);
    EXPECT_FALSE(s.mp4Update(1024 * 60, t0.addMSecs(900))) << "samples are at least 500 ms apart";
}

TEST_F(DownloadEngineTest, HlsSpeedUsesTheWallClock)
{
    ScopedWallClock clock;
    servePlaylist("/sp.m3u8", 2);
    // Three seconds pass while segment 1 is on its way.
    fake.route("/s/1.ts", [&clock](const RecordedRequest &) {
        clock.advance(3000);
        return FakeResponse::bytes(fakeTsSegment("x"), "video/mp2t");
    });
    LogCapture log;
    run("sp", fake.url("/sp.m3u8"));
    EXPECT_TRUE(log.contains("===== TS下载进度: 2/2, 失败: 0, 速度: 333.33KB/s ====="));
}

TEST_F(DownloadEngineTest, ProgressWritesAreCoalescedToFourASecond)
{
    fake.route("/drip.mp4", FakeResponse::bytes(fakeMp4(600000, 'd'), "video/mp4").withDrip(8000, 20));
    const TaskPtr t = run("drip", fake.url("/drip.mp4"));
    EXPECT_EQ(t->downloadedSize, 600000) << "the object follows every report";
    QList<RecordingStore::Write> writes;
    for (const auto &w : store->updates)
        if (w.task.id == t->id)
            writes << w;
    ASSERT_GE(writes.size(), 3);
    EXPECT_EQ(writes.first().task.status, DownloadStatus::downloading);
    EXPECT_EQ(writes.last().task.status, DownloadStatus::completed) << "written at once at the end";
    for (qsizetype i = 1; i + 1 < writes.size(); ++i) {
        if (writes[i].task.status == writes[i - 1].task.status)
            EXPECT_GE(writes[i].atMs - writes[i - 1].atMs, 240) << "write " << i;
    }
}

TEST_F(DownloadEngineTest, Aes128KeysAreFetchedOnceAndNamedInTheLocalPlaylist)
{
    fake.route("/k/list.m3u8", FakeResponse::text("#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:5\n#EXTINF:4,\n0.ts\n"
                                                  "#EXT-X-KEY:METHOD=AES-128,URI=\"one.key\"\n#EXTINF:4,\n1.ts\n#EXTINF:4,\n2.ts\n"
                                                  "#EXT-X-KEY:METHOD=AES-128,URI=\"/two.key\",IV=0x00000000000000000000000000000abc\n"
                                                  "#EXTINF:4,\n3.ts\n#EXT-X-KEY:METHOD=AES-128,URI=\"one.key\"\n#EXTINF:4,\n4.ts\n"
                                                  "#EXT-X-KEY:METHOD=NONE\n#EXTINF:4,\n5.ts\n"));
    // Encrypted segments are ciphertext (no sync byte to look for); 0 and 5 are plain.
    for (int i = 0; i < 6; ++i)
        fake.route(QString("/k/%1.ts").arg(i), FakeResponse::bytes(i == 0 || i == 5 ? segmentBody(i)
                                                                                    : "cipher-" + QByteArray::number(i),
                                                                   "video/mp2t"));
    fake.route("/k/one.key", FakeResponse::bytes("0123456789abcdef", "application/octet-stream"));
    fake.route("/two.key", FakeResponse::bytes("fedcba9876543210", "application/octet-stream"));
    const TaskPtr t = run("aes", fake.url("/k/list.m3u8"));
    ASSERT_EQ(row(t->id).status, DownloadStatus::completed);
    EXPECT_FALSE(row(t->id).errorMsg.has_value()) << "no segment was replaced";
    EXPECT_EQ(fake.requestsTo("/k/one.key").size(), 1);
    const QString folder = folderOf(t);
    EXPECT_EQ(readAll(folder + "/key0.key"), "0123456789abcdef");
    EXPECT_EQ(readAll(folder + "/key1.key"), "fedcba9876543210");
    EXPECT_EQ(readAll(folder + "/index.m3u8"),
              "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXTINF:4.000000,\n00000.ts\n"
              "#EXT-X-KEY:METHOD=AES-128,URI=\"key0.key\",IV=0x00000000000000000000000000000006\n"
              "#EXTINF:4.000000,\n00001.ts\n"
              "#EXT-X-KEY:METHOD=AES-128,URI=\"key0.key\",IV=0x00000000000000000000000000000007\n"
              "#EXTINF:4.000000,\n00002.ts\n"
              "#EXT-X-KEY:METHOD=AES-128,URI=\"key1.key\",IV=0x00000000000000000000000000000abc\n"
              "#EXTINF:4.000000,\n00003.ts\n"
              "#EXT-X-KEY:METHOD=AES-128,URI=\"key0.key\",IV=0x00000000000000000000000000000009\n"
              "#EXTINF:4.000000,\n00004.ts\n"
              "#EXT-X-KEY:METHOD=NONE\n#EXTINF:4.000000,\n00005.ts\n#EXT-X-ENDLIST\n");

    // A key that cannot be fetched fails the run.
    fake.route("/bad/list.m3u8", FakeResponse::text("#EXT-X-KEY:METHOD=AES-128,URI=\"gone.key\"\n0.ts\n"));
    fake.route("/bad/0.ts", FakeResponse::bytes("x", "video/mp2t"));
    const TaskPtr bad = run("bad", fake.url("/bad/list.m3u8"));
    EXPECT_EQ(row(bad->id).status, DownloadStatus::failed);
    EXPECT_EQ(row(bad->id).errorMsg, "Exception: 密钥下载失败: " + fake.url("/bad/gone.key"));
    EXPECT_TRUE(fake.requestsTo("/bad/0.ts").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folderOf(bad))) << "no empty task folder stays";
}

TEST_F(DownloadEngineTest, OnlyHttpAndHttpsAddressesAreFetched)
{
    QFile secret(tmp.filePath("secret.ts"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    const QString fileUrl = QUrl::fromLocalFile(tmp.filePath("secret.ts")).toString();
    const QString filePlaylist = QString(fileUrl).replace(".ts", ".m3u8");
    fake.route("/fs/seg.m3u8", FakeResponse::text(fileUrl.toUtf8() + "\n"));
    fake.route("/fs/nested.m3u8", FakeResponse::text("file:///tmp/x.m3u8\n"));
    fake.route("/fs/key.m3u8", FakeResponse::text("#EXT-X-KEY:METHOD=AES-128,URI=\"" + fileUrl.toUtf8() + "\"\n/s/0.ts\n"));
    fake.route("/s/0.ts", FakeResponse::bytes(fakeTsSegment("x"), "video/mp2t"));
    struct Case {
        QString episode, url, error;
    };
    const QList<Case> cases = {
        {"mp4", QUrl::fromLocalFile(tmp.filePath("secret.mp4")).toString(), "网络异常或未知错误"},
        {"task", filePlaylist, "网络异常或未知错误"},
        {"nested", fake.url("/fs/nested.m3u8"), "网络异常或未知错误"},
        {"segment", fake.url("/fs/seg.m3u8"), "Exception: TS片段下载失败过多: 1/1 (超过20%)"},
        {"key", fake.url("/fs/key.m3u8"), "Exception: 密钥下载失败: " + QUrl::fromLocalFile(tmp.filePath("secret.ts")).toString()},
    };
    for (const Case &c : cases) {
        const TaskPtr t = run(c.episode, c.url);
        EXPECT_EQ(row(t->id).status, DownloadStatus::failed) << c.episode.toStdString();
        EXPECT_EQ(row(t->id).errorMsg, c.error) << c.episode.toStdString();
    }
    for (const QString &f : filesUnder("Documents"))
        EXPECT_FALSE(f.endsWith(".ts") && readAll(tmp.filePath(f)) == "secret") << f.toStdString();
}

TEST_F(DownloadEngineTest, TaskIdsNeverLeadOutOfTheDownloadsFolder)
{
    fake.route("/id.mp4", FakeResponse::bytes(fakeMp4(64), "video/mp4"));
    servePlaylist("/id.m3u8", 1);
    const QString longName = QString("很长的名字").repeated(20); // 300 UTF-8 bytes
    const QStringList episodes = {"../../x", "..", ".x", "a\\b", QString("n") + QChar(0) + "ul", "c\x01tl", longName};
    for (const QString &episode : episodes) {
        const TaskPtr mp4 = run(episode, fake.url("/id.mp4"), ".");
        EXPECT_EQ(row(mp4->id).status, DownloadStatus::completed) << mp4->id.toStdString();
        const TaskPtr hlsTask = run(episode + "hls", fake.url("/id.m3u8"), ".");
        EXPECT_EQ(row(hlsTask->id).status, DownloadStatus::completed) << hlsTask->id.toStdString();
    }
    for (const QString &f : filesUnder()) {
        if (f.startsWith("Documents/downloads/") || f.startsWith("databases"))
            continue;
        EXPECT_TRUE(f == "Documents" || f == "Documents/downloads" || !f.contains('/') ) << f.toStdString();
    }
    for (const QFileInfo &fi : QDir(downloadsDir()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        EXPECT_TRUE(fi.fileName().startsWith("_")) << fi.fileName().toStdString();

    // A stored path outside downloads/ is never deleted; the row goes anyway.
    QFile keep(tmp.filePath("keep.mp4"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    DownloadTask outside = task("剧", "outside");
    outside.localFilePath = tmp.filePath("keep.mp4");
    ASSERT_TRUE(await(store->insertTask(outside)));
    LogCapture log;
    await(engine->deleteDownloadTask(outside.id));
    EXPECT_TRUE(QFile::exists(tmp.filePath("keep.mp4")));
    EXPECT_FALSE(await(store->findTaskById(outside.id)).has_value());
    EXPECT_TRUE(log.containsPart("删除文件失败: 路径不在下载文件夹内"));
}

} // namespace

// ---- file work on the download thread ----------------------------------------

TEST_F(DownloadEngineTest, EveryRowFollowsTheFilesItCounts)
{
    // Bodies reach the disk on another thread: whenever a row is written, the
    // segments it counts are whole under their names, and a completed row
    // comes only after the playlist (or the MP4) is in place.
    constexpr int Count = 6;
    constexpr int SegmentBytes = 300 * 1024;
    QByteArray playlist = "#EXTM3U\n";
    QList<QByteArray> bodies;
    for (int i = 0; i < Count; ++i) {
        bodies << fakeTsSegment(QByteArray(SegmentBytes, char('A' + i)));
        playlist += "#EXTINF:4.0,\n/o/" + QByteArray::number(i) + ".ts\n";
        fake.route("/o/" + QString::number(i) + ".ts", FakeResponse::bytes(bodies[i], "video/mp2t").withDrip(64 * 1024, 20));
    }
    fake.route("/o/list.m3u8", FakeResponse::text(playlist + "#EXT-X-ENDLIST\n"));
    const QByteArray movie = fakeMp4(3 * 1024 * 1024 + 17);
    fake.route("/o/movie.mp4", FakeResponse::bytes(movie, "video/mp4").withDrip(256 * 1024, 1));

    QStringList faults;
    int checked = 0;
    store->onUpdate = [&](const DownloadTask &row) {
        const QString folder = download_paths::taskFolder(downloadsDir(), row.id);
        if (row.isM3U8 == 1) {
            for (qint64 i = 0; i < row.downloadedSize; ++i) {
                const QString name = QString::number(i).rightJustified(5, '0') + ".ts";
                if (readAll(folder + "/" + name) != bodies[i])
                    faults << QString("%1 counted before it was whole").arg(name);
            }
            checked += row.downloadedSize > 0;
        }
        if (row.status == DownloadStatus::completed && row.isM3U8 == 1 && !QFileInfo::exists(folder + "/index.m3u8"))
            faults << "completed before the playlist";
        if (row.status == DownloadStatus::completed && row.isM3U8 == 0 && readAll(*row.localFilePath) != movie)
            faults << "completed before the MP4 was whole";
    };
    const TaskPtr hls = run("order", fake.url("/o/list.m3u8"));
    const TaskPtr mp4 = run("movie", fake.url("/o/movie.mp4"));
    EXPECT_EQ(faults, QStringList{});
    EXPECT_GE(checked, 2) << "a row during the run and the completed one";
    EXPECT_EQ(row(hls->id).status, DownloadStatus::completed);
    EXPECT_EQ(row(mp4->id).status, DownloadStatus::completed);
    EXPECT_FALSE(anyPartFiles());
}

TEST_F(DownloadEngineTest, APauseWhileTheDiskIsBehindLosesNothingAndNamesNothing)
{
    // The download thread is held up while the body keeps coming, so the
    // pause finds bytes still queued for the file.
    const QByteArray movie = [] {
        QByteArray b;
        for (int i = 0; b.size() < 2 * 1024 * 1024; ++i)
            b += QByteArray::number(i) + ",";
        return fakeMp4(36) + b;
    }();
    fake.route("/held.mp4", FakeResponse::bytes(movie, "video/mp4").withDrip(32 * 1024, 2));
    const TaskPtr t = add("held", fake.url("/held.mp4"));
    auto firstRun = engine->startDownload(t, nullptr);
    ASSERT_TRUE(spinUntil([&] { return t->downloadedSize > 256 * 1024; }));

    QSemaphore gate;
    QSemaphore holding;
    download_io::run([&] {
        holding.release();
        gate.acquire();
    });
    holding.acquire();
    const qint64 atHold = t->downloadedSize;
    ASSERT_TRUE(spinUntil([&] { return t->downloadedSize > atHold + 128 * 1024; })) << "bytes wait for the disk";
    await(engine->pauseDownloadTask(t->id));
    const int writesAtPause = store->updatesOf(t->id);
    gate.release();
    await(std::move(firstRun));

    EXPECT_EQ(store->updatesOf(t->id), writesAtPause) << "nothing written after the pause";
    EXPECT_EQ(row(t->id).status, DownloadStatus::paused);
    EXPECT_FALSE(QFileInfo::exists(downloadsDir() + "/剧_held.mp4")) << "a cut body never takes the name";
    EXPECT_FALSE(anyPartFiles()) << "the queued bytes went with their temporary file";

    await(engine->resumeDownloadTask(t->id, nullptr));
    EXPECT_EQ(row(t->id).status, DownloadStatus::completed);
    EXPECT_EQ(readAll(downloadsDir() + "/剧_held.mp4"), movie);
    EXPECT_FALSE(anyPartFiles());
}

TEST_F(DownloadEngineTest, AFileTheDiskRefusesFailsTheRunAndLeavesNothing)
{
    // A file-size limit makes the disk refuse the body part-way (EFBIG, as a
    // full disk gives ENOSPC): an MP4 run fails with the write error, a
    // segment counts as a failed attempt.
    struct FileSizeLimit {
        rlimit before{};
        void (*handler)(int) = nullptr;
        explicit FileSizeLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &before);
            handler = signal(SIGXFSZ, SIG_IGN);
            rlimit r = before;
            r.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &r);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &before);
            signal(SIGXFSZ, handler);
        }
    };
    fake.route("/huge.mp4", FakeResponse::bytes(QByteArray(3 * 1024 * 1024, 'h'), "video/mp4"));
    servePlaylist("/full.m3u8", 2);
    fake.route("/s/1.ts", FakeResponse::bytes(QByteArray(3 * 1024 * 1024, 's'), "video/mp2t"));
    const TaskPtr mp4 = add("huge", fake.url("/huge.mp4"));
    const TaskPtr hls = add("full", fake.url("/full.m3u8"));
    {
        const FileSizeLimit limit(1024 * 1024);
        await(engine->startDownload(mp4, nullptr));
        await(engine->startDownload(hls, nullptr));
    }
    const DownloadTask m = row(mp4->id);
    EXPECT_EQ(m.status, DownloadStatus::failed);
    EXPECT_EQ(m.errorMsg, "文件写入失败: " + downloadsDir() + "/剧_huge.mp4");
    EXPECT_FALSE(QFileInfo::exists(downloadsDir() + "/剧_huge.mp4"));

    // Segment 1 of 2 never fits: six attempts, then a copy of segment 0 —
    // one of two replaced is more than a fifth, so the run fails.
    EXPECT_EQ(fake.requestsTo("/s/1.ts").size(), 6);
    const DownloadTask h = row(hls->id);
    EXPECT_EQ(h.status, DownloadStatus::failed);
    EXPECT_EQ(h.errorMsg, "Exception: TS片段下载失败过多: 1/2 (超过20%)");
    EXPECT_FALSE(anyPartFiles());
}

TEST_F(DownloadEngineTest, APauseWhileAResumeClearsTheOldFilesKeepsTheTaskPaused)
{
    // The resume writes "pending" at once, then removes the old folder on the
    // download thread (held up here); a pause in between wins.
    servePlaylist("/rp.m3u8", 2);
    const TaskPtr t = add("rp", fake.url("/rp.m3u8"));
    t->status = DownloadStatus::paused;
    t->isM3U8 = 1;
    t->localFilePath = folderOf(t);
    ASSERT_TRUE(await(store->updateTask(*t)));
    ASSERT_TRUE(QDir().mkpath(folderOf(t)));

    QSemaphore gate;
    QSemaphore holding;
    download_io::run([&] {
        holding.release();
        gate.acquire();
    });
    holding.acquire();
    auto resuming = engine->resumeDownloadTask(t->id, nullptr);
    EXPECT_EQ(row(t->id).status, DownloadStatus::pending) << "pending before the files are gone";
    await(engine->pauseDownloadTask(t->id));
    gate.release();
    await(std::move(resuming));

    EXPECT_EQ(row(t->id).status, DownloadStatus::paused);
    EXPECT_FALSE(engine->isRunning(t->id));
    EXPECT_TRUE(fake.requestsTo("/rp.m3u8").isEmpty()) << "the resumed run never started";
    EXPECT_FALSE(QFileInfo::exists(folderOf(t)));
}
