// The video player's start, initialisation and events with the scripted
// player: request headers and the retry, the restore of a saved position,
// the progress tick, intro and outro skipping, completion, errors, and the
// viewing's start and end.
#include "PlaybackFixture.h"
#include "ScopedClockScale.h"
#include "catalogue/records/WatchRecordTable.h"
#include "frame/store/JsonFileStore.h"

#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

class PlayerEvents : public PlaybackFixture {
protected:
    // Opens a video of one line whose episodes are media addresses and waits
    // until the first one plays.
    FakeVideoPlayer *playVideo(const QString &name, int episodes = 3)
    {
        QStringList urls;
        for (int i = 1; i <= episodes; ++i)
            urls << media("e" + QString::number(i));
        openVideo(name, {{"A", urls}});
        FakeVideoPlayer *p = waitForPlayer(urls.first());
        EXPECT_TRUE(waitForPlaying(p));
        return p;
    }
    std::optional<WatchRecord> storedRecord(const QString &name)
    {
        const auto rows = await(WatchHistoryStore().findWatchRecordsByName(name));
        if (!rows || rows->isEmpty())
            return std::nullopt;
        return rows->front();
    }
};

} // namespace

TEST_F(PlayerEvents, RequestHeadersFromTheUserAgentRules)
{
    // A matching rule: its user agent and the bare host as Referer.
    ConfigGlobals::instance().setUserAgentRules({{"nomatch.example", "UA-0"}, {"127.0.0.1", "UA-Rule"}});
    playVideo("剧");
    VideoSource s = fakes.sources().last();
    EXPECT_EQ(s.headers, (QList<VideoHeader>{{"User-Agent", "UA-Rule"}, {"Referer", "127.0.0.1"}}));
    EXPECT_EQ(s.formatHint, VideoFormatHint::Hls);

    // No rule (also an empty list): an empty user agent, nothing else.
    ConfigGlobals::instance().setUserAgentRules({});
    tapEpisodeInStrip(1);
    ASSERT_TRUE(waitForPlayer(media("e2")));
    s = fakes.sources().last();
    EXPECT_EQ(s.headers, (QList<VideoHeader>{{"User-Agent", ""}}));
}

TEST_F(PlayerEvents, FailedInitialisationRetriesOnceThenFailsOver)
{
    fakes.queueScript(FakeVideoScript{}); // the placeholder
    fakes.queueScript(FakeVideoScript{}.failsAfter(10, "boom"));
    fakes.queueScript(FakeVideoScript{}.failsAfter(10, "boom again"));
    openVideo("剧", {{"A", {media("a1")}}, {"B", {media("b1")}}});
    FakeVideoPlayer *b1 = waitForPlayer(media("b1"));
    ASSERT_TRUE(waitForPlaying(b1));

    ASSERT_EQ(madeFor(media("a1")), 2);
    EXPECT_EQ(fakes.sources()[1].headers, (QList<VideoHeader>{{"User-Agent", ""}}));
    EXPECT_EQ(fakes.sources()[1].formatHint, VideoFormatHint::Hls);
    EXPECT_EQ(fakes.sources()[2].headers, (QList<VideoHeader>{{"User-Agent", "VIZO/iOS/2.0.13"}}));
    EXPECT_EQ(fakes.sources()[2].formatHint, VideoFormatHint::Other);
    EXPECT_EQ(toasts(), QStringList{"自动切换下一线路"});
    EXPECT_EQ(globals().lineIndex(), 1);
}

TEST_F(PlayerEvents, SavedPositionRestoreTable)
{
    playVideo("剧");
    auto *session = PlaySessionController::active();
    auto *pc = playerController();
    const struct {
        qint64 saved;
        bool restored;
        qint64 intro;
        QStringList seeks;
        bool restoredAfter;
    } cases[] = {
        {3000, false, 0, {}, false},
        {3001, false, 0, {"seekTo 3001"}, true},
        {5000, true, 0, {"seekTo 0"}, true},
        {5000, false, 5000, {"seekTo 5000"}, true}, // the intro end only
        {5000, false, 6000, {"seekTo 6000"}, true},
    };
    int made = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.saved << " restored " << c.restored << " intro " << c.intro);
        globals().savedPositionMs = c.saved;
        session->restoredPosition = c.restored;
        pc->setIntroMs(c.intro);
        session->playResolvedUrl(media("e1"));
        FakeVideoPlayer *p = waitForPlayer(media("e1"), ++made);
        ASSERT_TRUE(waitForPlaying(p));
        QStringList seeks;
        for (const auto &call : p->calls())
            if (call.startsWith("seekTo"))
                seeks << call;
        EXPECT_EQ(seeks, c.seeks);
        EXPECT_EQ(session->restoredPosition, c.restoredAfter);
    }
}

TEST_F(PlayerEvents, ErrorClearsRestoredSoTheNextStartResumes)
{
    fakes.queueScript(FakeVideoScript{});
    fakes.queueScript(FakeVideoScript{}.withDuration(600000));
    openVideo("剧", {{"A", {media("a1")}}, {"B", {media("b1")}}});
    FakeVideoPlayer *a1 = waitForPlayer(media("a1"));
    ASSERT_TRUE(waitForPlaying(a1));
    a1->reportPosition(42000);
    a1->reportError("decoder gone");
    FakeVideoPlayer *b1 = waitForPlayer(media("b1"));
    ASSERT_TRUE(waitForPlaying(b1));
    EXPECT_TRUE(b1->calls().contains("seekTo 42000"));
    EXPECT_EQ(globals().savedPositionMs, 42000);
    // The same error reported again by the dead player changes nothing.
    a1->reportPosition(43000);
    EXPECT_EQ(globals().lineIndex(), 1);
}

TEST_F(PlayerEvents, ProgressTickWritesAtMostOnceASecond)
{
    fakes.setScript(FakeVideoScript{}.withDuration(600000));
    FakeVideoPlayer *p = playVideo("进度剧");
    int published = 0;
    QObject counting;
    QObject::connect(&globals(), &PlayerGlobals::positionMsChanged, &counting, [&] { ++published; });
    for (int i = 1; i <= 50; ++i)
        p->reportPosition(10000 + i * 10);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(globals().positionMs(), 10010);
    EXPECT_EQ(globals().durationMs(), 600000);
    ASSERT_TRUE(spinUntil([&] { auto r = storedRecord("进度剧"); return r && r->time == 10010; }));
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(storedRecord("进度剧")->time, 10010); // no second write within the second
    ASSERT_TRUE(spinUntil([this] { return !playerController()->progressTickPending; }));
    p->reportPosition(20000);
    ASSERT_TRUE(spinUntil([&] { auto r = storedRecord("进度剧"); return r && r->time == 20000; }));

    // While a drag previews a position, ticks do not follow the player.
    spinUntil([this] { return !playerController()->progressTickPending; });
    playerController()->setFollowPosition(false);
    p->reportPosition(30000);
    EXPECT_EQ(globals().positionMs(), 20000);
}

TEST_F(PlayerEvents, IntroSkippedOncePerStart)
{
    ASSERT_TRUE(await(writeStoreValue("片头剧", "[30000, 0]")));
    fakes.setScript(FakeVideoScript{}.withDuration(600000));
    FakeVideoPlayer *p = playVideo("片头剧");
    ASSERT_TRUE(spinUntil([this] { return playerController()->introMs() == 30000; }));
    p->reportPosition(1000);
    p->reportPosition(2000); // the user went back before the intro end
    EXPECT_EQ(p->count("seekTo 30000"), 1);
    EXPECT_EQ(toasts(), QStringList{"已自动跳过片头"});

    // The next episode starts with the intro skipped again (now known at
    // initialisation, and once more by the first event).
    playerController()->nextEpisode();
    FakeVideoPlayer *e2 = waitForPlayer(media("e2"));
    ASSERT_TRUE(waitForPlaying(e2));
    EXPECT_EQ(e2->count("seekTo 30000"), 1);
    e2->reportPosition(500);
    EXPECT_EQ(toasts().count("已自动跳过片头"), 2);
}

TEST_F(PlayerEvents, BadSkipSettingsMeanNoSkipping)
{
    for (const char *stored : {"[1000]", "{\"a\":1}", "[\"1000\", 2]", "not json", "[1.5, 2]"}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(await(writeStoreValue("坏设置", QString::fromUtf8(stored))));
        auto *pc = ControllerRegistry::instance().findOrCreate<PlayerController>();
        pc->setIntroMs(7);
        pc->setOutroMs(7);
        globals().setVideoName("坏设置");
        await(pc->loadSkipSetting());
        EXPECT_EQ(pc->introMs(), 0);
        EXPECT_EQ(pc->outroMs(), 0);
    }
    // A reserved key is never read as a skip setting.
    ASSERT_TRUE(await(writeStoreValue("username", "[5, 6]")));
    globals().setVideoName("username");
    auto *pc = playerController();
    await(pc->loadSkipSetting());
    EXPECT_EQ(pc->introMs(), 0);
}

TEST_F(PlayerEvents, OutroMovesToTheNextEpisode)
{
    ASSERT_TRUE(await(writeStoreValue("片尾剧", "[0, 90000]")));
    fakes.setScript(FakeVideoScript{}.withDuration(600000));
    FakeVideoPlayer *p = playVideo("片尾剧");
    ASSERT_TRUE(spinUntil([this] { return playerController()->outroMs() == 90000; }));
    p->reportPosition(89999);
    EXPECT_EQ(globals().episodeIndex(), 0);
    p->reportPosition(90000);
    EXPECT_EQ(globals().episodeIndex(), 1);
    EXPECT_EQ(globals().episodeName(), "第2集");
    EXPECT_EQ(toasts(), QStringList{"已自动跳过片尾"});
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("e2"))));
    EXPECT_TRUE(p->isDisposed());
}

TEST_F(PlayerEvents, CompletionPlaysTheNextEpisodeAndStopsAtTheLast)
{
    fakes.setScript(FakeVideoScript{}.withDuration(60000));
    FakeVideoPlayer *p = playVideo("完结剧", 2);
    p->reportCompleted();
    FakeVideoPlayer *e2 = waitForPlayer(media("e2"));
    ASSERT_TRUE(waitForPlaying(e2));
    EXPECT_EQ(globals().savedPositionMs, 0);
    EXPECT_TRUE(toasts().isEmpty());

    e2->reportCompleted();
    e2->reportPosition(60000); // further reports of the finished episode
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(toasts(), QStringList{"已经是最后一集了"});
    EXPECT_EQ(fakes.created(), 3); // placeholder, e1, e2
    EXPECT_EQ(globals().episodeIndex(), 1);
}

TEST_F(PlayerEvents, EventsSetStatusSizeAndFlags)
{
    ScopedClockScale fast(0.2); // the 10 s tip lasts 2 s: room to see it on a busy machine
    fakes.setScript(FakeVideoScript{}.withDuration(419999).withSize(180, 320));
    FakeVideoPlayer *p = playVideo("竖屏剧");
    auto *pc = playerController();
    p->reportPosition(1000);
    EXPECT_EQ(pc->resolutionText(), "180 * 320");
    EXPECT_TRUE(pc->isPortraitVideo());
    EXPECT_TRUE(pc->isShortVideo());
    EXPECT_TRUE(globals().playbackStarted());
    EXPECT_TRUE(pc->tipVisible());
    EXPECT_EQ(globals().clockText().size(), 5);

    p->reportDuration(420000);
    EXPECT_FALSE(pc->isShortVideo());

    p->reportBuffering(true);
    EXPECT_EQ(pc->statusText(), "视频缓冲中...");
    EXPECT_FALSE(globals().playbackStarted());
    ASSERT_TRUE(spinUntil([pc] { return pc->statusText().endsWith("加载缓慢?手动切换解析或线路试试吧"); }));
    EXPECT_EQ(pc->statusText(), "视频缓冲中...\n加载缓慢?手动切换解析或线路试试吧");
    EXPECT_TRUE(Clock::requested().contains(PlayerController::SlowHintMs));

    // A further report of the same stall writes the buffering text afresh and
    // restarts the 8 s, so the hint comes back instead of staying wiped.
    Clock::clearRequested();
    p->reportPosition(1200);
    EXPECT_EQ(pc->statusText(), "视频缓冲中...");
    EXPECT_EQ(Clock::requested().count(PlayerController::SlowHintMs), 1);
    ASSERT_TRUE(spinUntil([pc] { return pc->statusText().endsWith("加载缓慢?手动切换解析或线路试试吧"); }));
    EXPECT_EQ(pc->statusText(), "视频缓冲中...\n加载缓慢?手动切换解析或线路试试吧");
    ASSERT_TRUE(spinUntil([pc] { return !pc->tipVisible(); })); // the 10 s tip ends

    p->reportBuffering(false);
    p->pause();
    p->reportPosition(2000);
    EXPECT_FALSE(globals().isPlaying());
    EXPECT_EQ(pc->statusText(), "");
}

TEST_F(PlayerEvents, ViewingStartAndEnd)
{
    FakeVideoScript placeholder;
    placeholder.pauseFails = true;
    placeholder.disposeFails = true;
    fakes.queueScript(placeholder);
    CastState::instance().setIsCasting(true);
    globals().setScreenLocked(true);
    auto *session = new PlaySessionController;
    session->setRouteArguments(videoArgs("剧")); // the detail never answers
    fake.route("/api.php/provide/vod/", FakeResponse::hanging());
    ControllerRegistry::instance().put(session);

    VideoPlayer *first = globals().videoController();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->source().url, PlayerGlobals::PlaceholderAddress);
    EXPECT_FALSE(first->value().isInitialized);
    EXPECT_FALSE(globals().screenLocked());
    EXPECT_EQ(globals().detaillist, "1");
    EXPECT_TRUE(globals().playbackLines().isEmpty());
    EXPECT_TRUE(ui->calls().contains("orientations portraitUp,portraitDown"));
    EXPECT_EQ(ui->calls().indexOf("barStyle dark"), 0) << "the bar style comes before the orientation lock";

    // The placeholder refuses pause and dispose: logged, nothing else.
    ControllerRegistry::instance().closeAll();
    EXPECT_FALSE(CastState::instance().isCasting());
    EXPECT_EQ(ui->calls().count("barStyle dark"), 2);
    EXPECT_TRUE(fakes.players().first()->calls().contains("dispose"));
    EXPECT_FALSE(globals().noDetailData());
    EXPECT_FALSE(globals().sniffing());
    ASSERT_TRUE(spinUntil([&] { return storedRecord("剧").has_value(); })); // every opened video leaves a row
}

TEST_F(PlayerEvents, InitialisationAfterTheViewingEndedIsDropped)
{
    fakes.queueScript(FakeVideoScript{});
    fakes.queueScript(FakeVideoScript{}.initialisesAfter(200));
    openVideo("剧", {{"A", {media("a1")}}});
    FakeVideoPlayer *p = waitForPlayer(media("a1"));
    ControllerRegistry::instance().closeAll(); // the page leaves while the player initialises
    spinUntil([] { return false; }, 400);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count("play"), 0);
    EXPECT_EQ(fakes.created(), 2); // no retry either
}

// A report that arrives while the controller is still handling an event (a
// command it issued, or anything reacting to its state) is handled after that
// event, in the order of the reports; none is lost.
TEST_F(PlayerEvents, ReportsDuringAnEventAreHandledAfterItInOrder)
{
    enum class Nested { Error, Completion, CompletionThenError };
    for (const Nested nested : {Nested::Error, Nested::Completion, Nested::CompletionThenError}) {
        const QString tag = QString::number(int(nested));
        SCOPED_TRACE(tag.toStdString());
        fakes.setScript(FakeVideoScript{}.withDuration(600000));
        openVideo("剧" + tag, {{"A", {media(tag + "a1"), media(tag + "a2")}}, {"B", {media(tag + "b1")}}});
        FakeVideoPlayer *a1 = waitForPlayer(media(tag + "a1"));
        ASSERT_TRUE(waitForPlaying(a1));

        // The progress tick of the next position report publishes the
        // position while that report is being handled: the player reports
        // again from inside it.
        auto hook = std::make_unique<QObject>();
        QObject::connect(&globals(), &PlayerGlobals::positionMsChanged, hook.get(), [&] {
            QObject::disconnect(&globals(), nullptr, hook.get(), nullptr); // once
            if (nested != Nested::Error)
                a1->reportCompleted();
            if (nested != Nested::Completion)
                a1->reportError("decoder gone");
        });
        playerController()->progressTickPending = false;
        a1->reportPosition(5000);

        if (nested == Nested::Error) {
            // The failure chain ran: the next line plays from the position.
            ASSERT_TRUE(waitForPlaying(waitForPlayer(media(tag + "b1"))));
            EXPECT_EQ(globals().savedPositionMs, 5000);
            EXPECT_EQ(madeFor(media(tag + "a2")), 0);
        } else {
            // The completion came first: the next episode plays, and the
            // error of the finished episode's player changes nothing.
            ASSERT_TRUE(waitForPlaying(waitForPlayer(media(tag + "a2"))));
            EXPECT_EQ(globals().episodeIndex(), 1);
            EXPECT_EQ(globals().lineIndex(), 0);
            EXPECT_EQ(madeFor(media(tag + "b1")), 0);
        }
        hook.reset();
        ControllerRegistry::instance().closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
