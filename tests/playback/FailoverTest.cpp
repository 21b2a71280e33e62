// The play-URL chain against a loopback parse interface: entry after entry,
// line after line, the failure view; the signed request; sniffing; answers
// that arrive after a newer play start; the failure view's buttons.
#include "PlaybackFixture.h"
#include "playback/controllers/LineListController.h"
#include "ScopedClockScale.h"
#include "catalogue/records/WatchRecordTable.h"
#include "catalogue/search/VideoSearchState.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "fake/RendererFake.h"
#include "playback/cast/DeviceDescription.h"
#include "playback/controllers/CastController.h"
#include "playback/controllers/DanmakuController.h"
#include "DanmakuServiceFake.h"
#include "playback/resolve/PlayUrlRules.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

class Failover : public PlaybackFixture {
protected:
    // Every status text the player controller showed, in order.
    QStringList statuses;
    QMetaObject::Connection statusWatch;

    void watchStatus()
    {
        auto *pc = ControllerRegistry::instance().findOrCreate<PlayerController>();
        statusWatch = QObject::connect(pc, &PlayerController::statusTextChanged,
                                       [this, pc] { statuses << pc->statusText(); });
    }
    void TearDown() override
    {
        QObject::disconnect(statusWatch);
        PlaybackFixture::TearDown();
    }
    int requestsTo(const QString &path) const { return int(fake.requestsTo(path).size()); }
};

} // namespace

TEST_F(Failover, InterfacesThenLinesThenTheFailureView)
{
    // The viewing resumes at episode 2 of line A.
    WatchRecord stored;
    stored.name = "剧";
    stored.jishu = 1;
    ASSERT_TRUE(await(WatchHistoryStore().replaceByName(stored)));

    fake.route("/jxA1/", FakeResponse::text("busy", "text/plain", 500));             // no answer
    fake.route("/jxA2/", FakeResponse::json(R"({"url":"ftp://cdn.example.com/a.m3u8"})")); // not http
    fake.route("/jxA3/", FakeResponse::html("<html>解析失败</html>"));               // not JSON
    // The user row's empty backup is an entry too: the episode address alone
    // is requested (404 here).
    fake.route("/jxB1/", FakeResponse::json(R"({"url":"//cdn.example.com/http/b.m3u8"})"));
    fake.route("/jxC1/", FakeResponse::json(R"({"msg":"no url"})"));
    addParseRow("A", fake.url("/jxA1/?url="), fake.url("/jxA2/?url="));
    addParseRow("A", fake.url("/jxA3/?url="), "", true);
    addParseRow("B", fake.url("/jxB1/?url="), fake.url("/jxB1/?url="));
    addParseRow("C", fake.url("/jxC1/?url="), fake.url("/jxC1/?url="));
    watchStatus();

    openVideo("剧", {{"A", {page("a1"), page("a2")}}, {"B", {page("b1")}}, {"C", {page("c1")}}});
    ASSERT_TRUE(spinUntil([] { return PlayerGlobals::instance().allLinesFailed(); }));

    EXPECT_EQ(toasts(), (QStringList{"自动切换解析接口", "自动切换解析接口", "自动切换解析接口", "自动切换下一线路",
                                     "自动切换下一线路"}));
    QStringList parsing;
    for (const auto &s : statuses)
        if (s.contains("解析中"))
            parsing << s;
    EXPECT_EQ(parsing, (QStringList{"线路1解析中...", "线路2解析中...", "线路3解析中...", "线路4解析中...",
                                    "线路1解析中...", "线路1解析中..."}));
    // Line A asked once per entry; the repeated backup of B and C is one entry.
    for (const char *path : {"/jxA1/", "/jxA2/", "/jxA3/", "/jxB1/", "/jxC1/"})
        EXPECT_EQ(requestsTo(path), 1) << path;
    // B and C have one episode: the episode index fell back to 0 there.
    EXPECT_EQ(fake.requestsTo("/jxB1/").value(0).query("url"), page("b1"));
    EXPECT_EQ(globals().lineIndex(), 2);
    EXPECT_EQ(globals().episodeIndex(), 0);
    EXPECT_EQ(globals().episodeName(), "第2集"); // the name is not changed by a line switch
    int pageRequests = 0; // the empty entry: the episode address and the token
    for (const auto &r : fake.requests())
        pageRequests += r.target.startsWith("/play/a2.html&token=");
    EXPECT_EQ(pageRequests, 1);
    EXPECT_EQ(fakes.created(), 1); // the placeholder only: nothing reached the player

    // Later player errors switch nothing.
    ToastService::instance().clearHistory();
    playerController()->handlePlaybackError();
    playerController()->handlePlaybackError();
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(globals().lineIndex(), 2);
    EXPECT_TRUE(globals().allLinesFailed());
}

TEST_F(Failover, RequestIsSignedAndAnswerPlays)
{
    FrameSettings::instance().setValue(settings_keys::ParseSigningValue, "abcdefghijkl");
    fake.route("/jx1/", FakeResponse::json(R"({"url":")" + media("resolved").toUtf8() + R"("})"));
    addParseRow("A", fake.url("/jx1/?url="), "");
    const QString episode = fake.url("/play/x.html?id=1&ep=2");
    openVideo("剧", {{"A", {episode}}});

    FakeVideoPlayer *player = waitForPlayer(media("resolved"));
    ASSERT_TRUE(waitForPlaying(player));
    const auto requests = fake.requestsTo("/jx1/");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].target, ("/jx1/?url=" + episode + "&token=" + md5Hex(episode + "abcdefghijkl")).toUtf8());
    EXPECT_EQ(globals().currentPlayUrl, media("resolved"));
    EXPECT_FALSE(globals().sniffing());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(Failover, NextInterfaceAfterAFailure)
{
    fake.route("/jx1/", FakeResponse::json("null"));
    fake.route("/jx2/", FakeResponse::text(R"({"url":")" + media("ok").toUtf8() + R"("})", "text/html"));
    addParseRow("A", fake.url("/jx1/?u="), fake.url("/jx2/?u="));
    openVideo("剧", {{"A", {page("a1")}}});
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("ok"))));
    EXPECT_EQ(toasts(), QStringList{"自动切换解析接口"});
    EXPECT_EQ(parseController()->interfaceIndex(), 1);
    // The player reported playing: the chain ends.
    fakes.last()->reportPosition(1000);
    EXPECT_TRUE(globals().playbackStarted());
    EXPECT_FALSE(globals().allLinesFailed());
}

TEST_F(Failover, LineZeroKeepsTheLastInterfaceClampedOtherLinesStartAtZero)
{
    fake.route("/ok/", FakeResponse::json(R"({"url":")" + media("m").toUtf8() + R"("})"));
    addParseRow("A", fake.url("/ok/?a0="), fake.url("/ok/?a1="));
    addParseRow("B", fake.url("/ok/?b0="), fake.url("/ok/?b1="));
    openVideo("剧", {{"A", {page("a1"), page("a2")}}, {"B", {page("b1"), page("b2")}}});
    ASSERT_TRUE(waitForPlayer(media("m")));
    auto *parse = parseController();

    // Line 0 with an index past its two entries: the last one is used.
    parse->setInterfaceIndex(5);
    fake.clearRequests();
    tapEpisodeInStrip(1);
    ASSERT_TRUE(waitForPlayer(media("m"), 2));
    EXPECT_EQ(parse->interfaceIndex(), 1);
    EXPECT_EQ(fake.requestsTo("/ok/").value(0).target.left(7), "/ok/?a1");

    // On line 0 an index handed in does not change it either.
    parse->setInterfaceIndex(0);
    fake.clearRequests();
    PlaySessionController::active()->playEpisodeUrl(page("a1"), 1);
    ASSERT_TRUE(waitForPlayer(media("m"), 3));
    EXPECT_EQ(parse->interfaceIndex(), 0);
    EXPECT_EQ(fake.requestsTo("/ok/").value(0).target.left(7), "/ok/?a0");

    // Line 1 starts at its first entry whatever was used before.
    parse->setInterfaceIndex(1);
    fake.clearRequests();
    detailPanelController()->switchLine(1);
    ASSERT_TRUE(waitForPlayer(media("m"), 4));
    EXPECT_EQ(fake.requestsTo("/ok/").value(0).target.left(7), "/ok/?b0");

    // Off line 0 an index handed in is the entry tried.
    fake.clearRequests();
    PlaySessionController::active()->playEpisodeUrl(page("b1"), 1);
    ASSERT_TRUE(waitForPlayer(media("m"), 5));
    EXPECT_EQ(fake.requestsTo("/ok/").value(0).target.left(7), "/ok/?b1");
}

TEST_F(Failover, LineWithoutEpisodesIsSkipped)
{
    // A web line may come without episodes; the detail load keeps it. The
    // lines are set while line A's parse request is answered, so the
    // failover always meets them, however fast the answer comes.
    fake.route("/none/", [this](const RecordedRequest &) {
        auto lines = globals().playbackLines();
        if (lines.size() == 1) {
            lines.insert(1, PlaybackLine{"空", {}});
            lines.append(PlaybackLine{"C", {{"第1集", media("c1")}}});
            globals().setPlaybackLines(lines);
        }
        return FakeResponse::status(404);
    });
    addParseRow("A", fake.url("/none/?u="), "");
    openVideo("剧", {{"A", {page("a1")}}});
    ASSERT_TRUE(waitForPlayer(media("c1")));
    EXPECT_EQ(globals().lineIndex(), 2);
    EXPECT_EQ(toasts(), (QStringList{"自动切换解析接口", "自动切换下一线路"})); // main, then the empty backup
}

TEST_F(Failover, LineWithoutInterfacesMovesOnAtOnce)
{
    openVideo("剧", {{"A", {page("a1")}}, {"B", {media("b1")}}});
    ASSERT_TRUE(waitForPlayer(media("b1")));
    EXPECT_EQ(toasts(), QStringList{"自动切换下一线路"});
}

TEST_F(Failover, SniffEntryMovesOnAfterSevenSecondsUnlessPlaybackStarted)
{
    ScopedClockScale fast(0.02);
    fake.route("/ok/", FakeResponse::json(R"({"url":")" + media("m").toUtf8() + R"("})"));
    addParseRow("A", fake.url("/sniff/?web=1&url="), fake.url("/ok/?u="));
    watchStatus();
    openVideo("剧", {{"A", {page("a1")}}});
    ASSERT_TRUE(spinUntil([] { return PlayerGlobals::instance().sniffing(); }));
    EXPECT_EQ(playerController()->statusText(), "线路1嗅探中...");
    EXPECT_TRUE(fake.requestsTo("/sniff/").isEmpty()); // a sniffer is never requested
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("m"))));
    EXPECT_TRUE(Clock::requested().contains(ParseController::SniffWatchdogMs));
    EXPECT_EQ(toasts(), QStringList{"自动切换解析接口"});
    EXPECT_FALSE(globals().sniffing());

    // A sniff started while sniffing is watched again; once playback started
    // the watchdog leaves it.
    auto *parse = parseController();
    parse->setInterfaceIndex(0);
    parse->startSniffing("x", "线路1嗅探中...");
    parse->startSniffing("x", "线路1嗅探中...");
    EXPECT_TRUE(parse->sniffTimerActive());
    globals().setPlaybackStarted(true);
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(toasts().size(), 1);
    EXPECT_EQ(parse->interfaceIndex(), 0);
}

TEST_F(Failover, StaleParseAnswerIsDropped)
{
    fake.route("/slow/", FakeResponse::json(R"({"url":")" + media("late").toUtf8() + R"("})").withDelay(400));
    addParseRow("A", fake.url("/slow/?u="), "");
    openVideo("剧", {{"A", {page("a1"), media("a2")}}});
    ASSERT_TRUE(fake.waitForRequests(2)); // detail, then the parse request
    tapEpisodeInStrip(1);
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("a2"))));
    spinUntil([] { return false; }, 700);
    EXPECT_EQ(madeFor(media("late")), 0);
    EXPECT_EQ(globals().currentPlayUrl, media("a2"));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(Failover, CastingHandsTheAddressToTheTelevision)
{
    RendererFake tv;
    const int device = tv.addDevice({});
    const XmlParse xml = parseXmlDocument(QString::fromUtf8(tv.descriptionXml(device)));
    CastState::instance().setCastDevice(parseDeviceDescription(*xml.root, tv.descriptionUrl(device)).description->toVariant());
    DanmakuServiceFake service(fake);
    CastState::instance().setIsCasting(true);
    openVideo("剧", {{"A", {media("a1")}}});
    ASSERT_TRUE(ControllerRegistry::instance().find<CastController>());
    spinUntil([&] { return tv.controlRequests(device).size() == 2; });
    EXPECT_EQ(tv.actions(device), (QStringList{"SetAVTransportURI", "Play"}));
    EXPECT_TRUE(tv.controlRequests(device).first().body.contains("<CurrentURI>" + media("a1").toUtf8() + "</CurrentURI>"));
    EXPECT_EQ(madeFor(media("a1")), 0);
    // The episode's danmaku id: name + episode number.
    ASSERT_TRUE(spinUntil([&] { return !service.loadRequests().isEmpty(); }));
    EXPECT_EQ(service.loadRequests().last().query("id"), "剧1");
}

namespace {

class FailureView : public Failover {
protected:
    void SetUp() override
    {
        Failover::SetUp();
        auto &nav = Navigator::instance();
        nav.reset();
        for (const char *name : {"/", "/kan", "/sousuo"})
            nav.addRoute({name, QUrl("qrc:/test/Page.qml"), nullptr, RouteKind::Page});
        nav.replaceAll("/");
        pageId = nav.push("/kan", videoArgs("剧"));
        VideoSearchState::instance().clearResults();
        DialogService::instance().clearHistory();
    }
    void TearDown() override
    {
        Navigator::instance().reset();
        Failover::TearDown();
    }
    int pageId = 0;
};

} // namespace

TEST_F(FailureView, SwitchSourceAskForALineOrSearchAgain)
{
    openVideo("剧", {{"A", {media("a1")}}, {"B", {media("b1")}}}, ControllerScope(pageId));
    auto *session = PlaySessionController::active();
    ASSERT_TRUE(waitForPlayer(media("a1")));

    globals().setIsFullscreen(false);
    session->switchSourceAction();
    EXPECT_EQ(toasts(), QStringList{"请在视频下方换源"});

    globals().setIsFullscreen(true);
    QSignalSpy opened(&DialogService::instance(), &DialogService::opened);
    session->switchSourceAction();
    ASSERT_TRUE(opened.count() == 1 || opened.wait(yj::test::EventCeilingMs));
    const auto request = DialogService::instance().history().last();
    EXPECT_EQ(request.title, "选择线路");
    // the dialog lists the line chips; a chip switches by its index
    auto *chips = ControllerRegistry::instance().find<LineListController>();
    ASSERT_TRUE(chips);
    ASSERT_EQ(chips->lineChips().size(), 2);
    EXPECT_EQ(chips->lineChips().at(1).toMap().value("label"), "B");
    chips->switchLine(1);
    ASSERT_TRUE(waitForPlayer(media("b1")));
    EXPECT_EQ(globals().lineIndex(), 1);
    EXPECT_EQ(Navigator::instance().stack().last().kind, RouteKind::Page); // the dialog closed

    // At the last line: back to a new search for the title.
    FakeVideoPlayer *b1 = fakes.last();
    session->switchSourceAction();
    EXPECT_GT(b1->count("pause"), 0);
    EXPECT_EQ(Navigator::instance().stackNames(), (QStringList{"/", "/sousuo"}));
    EXPECT_EQ(Navigator::instance().stack().last().arguments.value("name").toString(), "剧");
    EXPECT_FALSE(ControllerRegistry::instance().contains("PlaySessionController")); // closed with its page
}

TEST_F(FailureView, RetryPlaysTheEpisodeAgain)
{
    openVideo("剧", {{"A", {media("a1")}}}, ControllerScope(pageId));
    ASSERT_TRUE(waitForPlayer(media("a1")));
    PlaySessionController::active()->retryEpisode();
    ASSERT_TRUE(waitForPlayer(media("a1"), 2));
    EXPECT_EQ(madeFor(media("a1")), 2);
}
