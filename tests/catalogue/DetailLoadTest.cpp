// Detail loading on the watch page over loopback fakes of every source kind:
// lines and episodes, resume from the history, stale loads, refused
// addresses and arguments that are not texts.
#include "DetailFixture.h"
#include "playback/detail/VideoInfoController.h"
#include "catalogue/records/WatchRecordTable.h"
#include "fake/LoopbackFake.h"
#include "platform/controllers/ControllerRegistry.h"
#include "playback/PlaySessionController.h"
#include "playback/player/FakeVideoPlayer.h"
#include "playback/state/PlayerGlobals.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

using namespace yj;
using yj::test::await;
using yj::test::FakeResponse;
using yj::test::LoopbackFake;

namespace {

// Drives PlaySessionController from route arguments to loaded lines, the resumed episode and the
// saved history row, with a loopback server giving the answers and scripted players in place of
// real ones. The constants below are one answer for each source kind, and apiArgs() and webArgs()
// build the arguments that select the kind. Most tests store a row or register a route, call
// load(), then look at the session and the tables. Saves made by close() finish later, so tests
// poll the table for a value that only the new save can have written.
const QByteArray ProvideAnswer = R"({"code":1,"list":[{"vod_name":"剧","vod_play_from":"lineA$$$lineB",
    "vod_play_url":"第1集$http://m.example.com/a1.m3u8#第2集$http://m.example.com/a2.m3u8#第3集$http://m.example.com/a3.m3u8$$$第1集$http://m.example.com/b1.m3u8"}]})";
// Uses the same packed text as ProvideAnswer: $$$ divides lines, # divides episodes, and $ divides
// a name from its address. Names and address groups pair up by position, so ProvideAnswer gives
// lineA three episodes and lineB one, and this gives v1line two.
const QByteArray V1Answer = R"({"data":{"vod_play_from":"v1line","vod_play_url":"01$http://m.example.com/v1.mp4#02$http://m.example.com/v2.mp4"}})";
const QByteArray AppAnswer = R"({"data":{"vod_info":{"vod_url_with_player":[{"code":"appline","url":"HD$http://m.example.com/app.m3u8"}]}}})";
// Grouped by episode and not by line: the two entries share the playfrom pl, so they have to be
// gathered into one line with two episodes.
const QByteArray PlaylistAnswer = R"({"data":{"episodes":[{"playurls":[{"title":"1","playurl":"http://m.example.com/p1","playfrom":"pl"}]},
    {"playurls":[{"title":"2","playurl":"http://m.example.com/p2","playfrom":"pl"}]}]}})";
// Made to match the rules in webArgs(). The links are relative, so an episode address also needs
// the base from the arguments.
const QByteArray WebPage = R"(<html><body><div class="tabs"><span>云线</span></div>
    <ul class="eps"><li><a href="/play/1.html">第1集</a></li><li><a href="/play/2.html">第2集</a></li></ul></body></html>)";

// Holds no web rules, so the path of the detail address decides which API kind is read. The place
// is all zeros, so any other resumed place must come from the history table.
QVariantMap apiArgs(const QString &name, const QString &detailUrl)
{
    // The 8-key form of a history row.
    return {{"name", name}, {"imgurl", "http://img.example.com/p.jpg"}, {"laiyuan", "源"}, {"detailurl", detailUrl},
            {"detailua", "YJ-Test-UA"}, {"time", 0}, {"xianlu", 0}, {"jishu", 0}};
}

// In the detaillist rule, &&& stands where an XPath quote mark belongs. The rule has to match the
// page's eps list all the same, and the record keeps it in this raw form.
QVariantMap webArgs(const QString &name, const QString &detailUrl, const QString &base)
{
    // The 10-key form of the search page's line picker.
    return {{"name", name},
            {"imgurl", ""},
            {"laiyuan", "站源"},
            {"detailurl", detailUrl},
            {"detailua", "YJ-Web-UA"},
            {"searchUrl", base},
            {"detaillist", "//ul[@class=&&&eps&&&]"},
            {"detailxl", "//div[@class='tabs']/span/text()"},
            {"detailjs", "//a/text()"},
            {"detailjsurl", "//a/@href"}};
}

// Gives each test a fresh database, a loopback server and scripted players. Reports of failed
// requests go to a route of the same server, so they never leave the machine but do show up among
// its requests.
class DetailLoad : public yj::test::VideoDatabaseFixture {
protected:
    void SetUp() override
    {
        VideoDatabaseFixture::SetUp();
        fake = std::make_unique<LoopbackFake>();
        fake->route("/error.php", FakeResponse::text("ok"));
        FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, fake->url("/error.php"));
        // As a page's start leaves them: load() below skips the start, and
        // an earlier test's lines and episodes would still be there.
        PlayerGlobals::instance().resetForViewing();
    }
    void TearDown() override
    {
        // Controllers close first and their queued events run while the server and database still
        // exist. Only then is the server taken down.
        ControllerRegistry::instance().closeAll();
        QCoreApplication::processEvents();
        fake.reset();
        VideoDatabaseFixture::TearDown();
    }

    // The arguments must be set before the load, which reads them. The load is awaited, so the
    // returned session already shows its lines or the no-data view, and the caller owns it.
    std::unique_ptr<PlaySessionController> load(const QVariantMap &args)
    {
        auto c = std::make_unique<PlaySessionController>();
        c->setRouteArguments(args);
        await(c->loadVideoDetail());
        return c;
    }

    // Leaves out error reports, so a failed load that also sends a report is not counted as two
    // detail requests.
    int detailRequests() const
    {
        int n = 0;
        for (const auto &r : fake->requests())
            n += r.path() != "/error.php";
        return n;
    }

    std::unique_ptr<LoopbackFake> fake;
    // The resumed episode starts playing: scripted players, no network.
    FakeVideoPlayerFactory players;
};

} // namespace

// Each kind gets the same bytes twice, once declared as JSON and once as text, and only one of the
// two is accepted. The first three kinds want text, the playlist kind wants JSON. The wrong form
// ends in the no-data view.
TEST_F(DetailLoad, EveryApiKindReadsItsOwnAnswerForm)
{
    struct Case {
        const char *path;
        QByteArray answer;
        bool jsonDeclared;
        QStringList lineNames; // none: the answer came in the other form
        int episodesOfLine0;
    };
    const Case cases[] = {
        {"/api.php/provide/vod/", ProvideAnswer, false, {"lineA", "lineB"}, 3},
        {"/api.php/provide/vod/", ProvideAnswer, true, {}, 0},
        {"/api.php/v1.vod/detail", V1Answer, false, {"v1line"}, 2},
        {"/api.php/v1.vod/detail", V1Answer, true, {}, 0},
        {"/xgapp.php/v2/video_detail", AppAnswer, false, {"appline"}, 1},
        {"/xgapp.php/v2/video_detail", AppAnswer, true, {}, 0},
        {"/api.php/provide/videoPlaylist", PlaylistAnswer, true, {"pl"}, 2},
        {"/api.php/provide/videoPlaylist", PlaylistAnswer, false, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.jsonDeclared ? " json" : " text"));
        // Without this, the count below would include the previous round, as two rounds in a row
        // use the same path.
        fake->clearRequests();
        fake->route(c.path, c.jsonDeclared ? FakeResponse::json(c.answer) : FakeResponse::html(c.answer));
        auto session = load(apiArgs("剧", fake->url(c.path) + "?ac=detail&ids=1"));
        ASSERT_EQ(session->lineLabels(), c.lineNames);
        EXPECT_EQ(session->noData(), c.lineNames.isEmpty());
        if (!c.lineNames.isEmpty()) {
            EXPECT_EQ(session->currentEpisodes().size(), c.episodesOfLine0);
            EXPECT_EQ(session->playAddress(), session->lines()[0].playurl[0].url); // episode 0 of line 0 plays
        }
        const auto requests = fake->requestsTo(c.path);
        // One request even when the form was wrong: the load does not ask again.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].header("User-Agent"), "YJ-Test-UA");
    }
}

// Covers four ways to end without lines: names and groups that do not match, a body that is not
// JSON, a server error, and an address of no known API kind without web rules.
TEST_F(DetailLoad, NoLinesGiveTheNoDataView)
{
    // Two line names but only one group of episodes. The pairing fails as a whole, so not even
    // line A is kept.
    fake->route("/api.php/provide/vod/", FakeResponse::html(R"({"list":[{"vod_play_from":"A$$$B","vod_play_url":"1$u"}]})"));
    fake->route("/broken/api.php/provide/vod/", FakeResponse::html("<html>not json</html>"));
    fake->route("/down/api.php/provide/vod/", FakeResponse::text("down", "text/plain", 500));
    for (const QString path : {"/api.php/provide/vod/", "/broken/api.php/provide/vod/", "/down/api.php/provide/vod/",
                               "/voddetail/1.html"}) {
        SCOPED_TRACE(path.toStdString());
        auto session = load(apiArgs("剧", fake->url(path)));
        EXPECT_TRUE(session->noData());
        EXPECT_EQ(session->lineCount(), 0);
    }
}

TEST_F(DetailLoad, WebSourceAndNoApiFallback)
{
    fake->route("/detail/1.html", FakeResponse::html(WebPage));
    auto session = load(webArgs("网剧", fake->url("/detail/1.html"), "http://site.example.com"));
    ASSERT_EQ(session->lineLabels(), QStringList{"云线"});
    // The link is joined to the searchUrl base, not to the loopback host that served the page.
    EXPECT_EQ(session->playAddress(), "http://site.example.com/play/1.html");
    EXPECT_EQ(fake->requestsTo("/detail/1.html").value(0).header("User-Agent"), "YJ-Web-UA");
    EXPECT_EQ(session->currentRecord().detaillist, "//ul[@class=&&&eps&&&]");

    // A web page without lines is not retried as an API kind.
    fake->route("/api.php/provide/vod/", FakeResponse::html("<html><body>nothing</body></html>"));
    fake->clearRequests();
    auto empty = load(webArgs("网剧", fake->url("/api.php/provide/vod/"), "http://site.example.com"));
    EXPECT_TRUE(empty->noData());
    // The address also fits an API kind, so a second request here would mean that the fallback had
    // been tried.
    EXPECT_EQ(detailRequests(), 1);

    // A web key that is not a text: the API kind of the address decides.
    fake->route("/api.php/provide/vod/", FakeResponse::html(ProvideAnswer));
    QVariantMap partial = webArgs("剧", fake->url("/api.php/provide/vod/"), "http://site.example.com");
    // One web key of the wrong type is enough to give up the web rules. The address then selects
    // the provide/vod kind, which gives the two lines checked below.
    partial["detailxl"] = 3;
    auto api = load(partial);
    EXPECT_EQ(api->lineCount(), 2);
    EXPECT_EQ(api->webFields()[1], "//ul[@class=&&&eps&&&]"); // copied up to the first non-text
    // Copying stopped at detailxl, so this field still holds the "1" that stands for no rule.
    EXPECT_EQ(api->webFields()[2], "1");
}

// Each case has one thing wrong and is otherwise valid, so the refusal can only come from that one
// thing.
TEST_F(DetailLoad, RefusedAddressesAndNonTextArguments)
{
    struct Case {
        const char *label;
        QVariantMap args;
    };
    QVariantMap numberName = apiArgs("剧", fake->url("/api.php/provide/vod/"));
    numberName["name"] = 42;
    QVariantMap listCover = apiArgs("剧", fake->url("/api.php/provide/vod/"));
    listCover["imgurl"] = QVariantList{1, 2};
    QVariantMap numberUa = apiArgs("剧", fake->url("/api.php/provide/vod/"));
    numberUa["detailua"] = 7;
    QVariantMap missingUrl = apiArgs("剧", "");
    // The key is taken out altogether, so this is a missing argument and not an empty text.
    missingUrl.remove("detailurl");
    const Case cases[] = {
        {"file address", apiArgs("剧", "file:///etc/api.php/provide/vod/passwd")},
        {"qrc address", apiArgs("剧", "qrc:/api.php/provide/vod/x")},
        {"file web page", webArgs("剧", "file:///tmp/detail.html", "http://site.example.com")},
        {"name is a number", numberName},
        {"cover is a list", listCover},
        {"user agent is a number", numberUa},
        {"no detail address", missingUrl},
    };
    // The route would give two lines if it were asked, so an empty session shows that the load was
    // refused, not that the server had nothing.
    fake->route("/api.php/provide/vod/", FakeResponse::html(ProvideAnswer));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        fake->clearRequests();
        auto session = load(c.args);
        EXPECT_TRUE(session->noData()); // the no-data view, never an endless spinner
        EXPECT_EQ(session->lineCount(), 0);
        // Counts every request, error reports included, unlike detailRequests().
        EXPECT_EQ(fake->requests().size(), 0); // nothing requested, nothing reported
    }
}

TEST_F(DetailLoad, ResumeClampsToLoadedLines)
{
    fake->route("/api.php/provide/vod/", FakeResponse::html(ProvideAnswer));
    const QString url = fake->url("/api.php/provide/vod/");
    struct Case {
        qint64 xianlu, jishu, time;
        int line, episode;
    };
    const Case cases[] = {
        {1, 0, 5000, 1, 0},  // in range
        {0, 2, 7000, 0, 2},  // in range
        {5, 1, 100, 0, 1},   // no such line: line 0, episode kept
        {1, 40, 100, 1, 0},  // no such episode on line 1: episode 0
        {-1, -3, 100, 0, 0}, // negative indices
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.xianlu << "/" << c.jishu);
        WatchRecord stored;
        stored.name = "剧";
        stored.xianlu = c.xianlu;
        stored.jishu = c.jishu;
        stored.time = c.time;
        // Replaces the row of that name, so each round starts from its own stored place alone.
        ASSERT_TRUE(await(WatchHistoryStore().replaceByName(stored)));
        auto session = load(apiArgs("剧", url));
        EXPECT_EQ(session->lineIndex(), c.line);
        EXPECT_EQ(session->episodeIndex(), c.episode);
        // Only the line and episode are clamped. The stored position is kept even when the episode
        // it belonged to does not exist.
        EXPECT_EQ(session->resumePositionMs(), c.time);
        EXPECT_EQ(session->playAddress(), session->lines()[c.line].playurl[c.episode].url);
        EXPECT_EQ(session->episodeName(), session->lines()[c.line].playurl[c.episode].name);
    }

    // The row saved next holds the clamped place.
    WatchRecord far;
    far.name = "剧";
    far.xianlu = 1;
    far.jishu = 40;
    ASSERT_TRUE(await(WatchHistoryStore().replaceByName(far)));
    auto session = load(apiArgs("剧", url));
    session->setPositionMs(90000);
    session->close();
    // The row is there already, so its existence proves nothing. The new position of 90000 shows
    // that the save made by close() has arrived.
    ASSERT_TRUE(yj::test::spinUntil([] {
        const auto rows = await(WatchHistoryStore().findWatchRecordsByName("剧"));
        return rows && rows->size() == 1 && rows->front().time == 90000;
    }));
    const auto rows = await(WatchHistoryStore().findWatchRecordsByName("剧"));
    EXPECT_EQ(rows->front().xianlu, 1);
    EXPECT_EQ(rows->front().jishu, 0);
    EXPECT_EQ(rows->front().detailurl, url);
    // The arguments had no web rules, so the saved row holds the placeholder "1" and not an empty
    // text.
    EXPECT_EQ(rows->front().detaillist, "1");
}

// The stored place is read as stored: a position, line or episode that is not
// a whole number ends the resume before anything plays, and the page's save
// keeps those values as they were.
TEST_F(DetailLoad, StoredPlaceThatIsNotWholeNumbersEndsTheResume)
{
    fake->route("/api.php/provide/vod/", FakeResponse::html(ProvideAnswer));
    const QString url = fake->url("/api.php/provide/vod/");
    // Each place has one bad value and two good ones: a fraction, a text and a null, one for each
    // of the three keys.
    const nlohmann::ordered_json badPlaces[] = {
        {{"time", 1.5}, {"xianlu", 1}, {"jishu", 0}},
        {{"time", 5000}, {"xianlu", "第二条"}, {"jishu", 0}},
        {{"time", 5000}, {"xianlu", 1}, {"jishu", nullptr}},
    };
    for (const auto &place : badPlaces) {
        SCOPED_TRACE(place.dump());
        // The rows are inserted and not replaced by name, so the previous round's row would remain
        // as a second one.
        ASSERT_TRUE(await(WatchHistoryStore().deleteAll()));
        nlohmann::ordered_json row = {{"name", "剧"}, {"laiyuan", "源"}};
        row.update(place);
        // Written as a raw object so that values which are not whole numbers reach the table
        // unchanged.
        ASSERT_TRUE(await(WatchHistoryStore().insertObject(row)).has_value());
        // The count carries on from round to round, so it is compared with its value just before
        // the load.
        const int made = players.created();
        auto session = load(apiArgs("剧", url));
        EXPECT_EQ(session->lineLabels(), (QStringList{"lineA", "lineB"}));
        EXPECT_FALSE(session->noData());
        EXPECT_EQ(players.created(), made); // nothing plays
        EXPECT_TRUE(session->currentEpisodes().isEmpty());

        session->close();
        ASSERT_TRUE(yj::test::spinUntil([] {
            const auto rows = await(WatchHistoryStore().findWatchRecordsByName("剧"));
            // The inserted row has no detail address, so finding one shows that the page's save
            // has been written.
            return rows && rows->size() == 1 && rows->front().detailurl.contains("provide/vod");
        }));
        const auto rows = await(WatchHistoryStore().findWatchRecordsByName("剧"));
        for (const char *key : {"time", "xianlu", "jishu"})
            EXPECT_EQ(rows->front().stored[key], place[key]) << key;
    }
}

// Until the player publishes a position, a save writes the restored one (a
// page closed right after opening must not reset the place to 0).
TEST_F(DetailLoad, SaveBeforeAPositionIsPublishedKeepsTheRestoredPosition)
{
    fake->route("/api.php/provide/vod/", FakeResponse::html(ProvideAnswer));
    WatchRecord stored;
    stored.name = "剧";
    stored.xianlu = 1;
    stored.time = 123000;
    ASSERT_TRUE(await(WatchHistoryStore().replaceByName(stored)));
    auto session = load(apiArgs("剧", fake->url("/api.php/provide/vod/")));
    ASSERT_EQ(session->resumePositionMs(), 123000);
    session->close();
    ASSERT_TRUE(yj::test::spinUntil([] {
        const auto rows = await(WatchHistoryStore().findWatchRecordsByName("剧"));
        // Polling for the position would succeed at once, because the old row already has 123000.
        // The detail address is absent until the page saves.
        return rows && rows->size() == 1 && !rows->front().detailurl.isEmpty();
    }));
    const auto rows = await(WatchHistoryStore().findWatchRecordsByName("剧"));
    EXPECT_EQ(rows->front().time, 123000);
    EXPECT_EQ(rows->front().xianlu, 1);
}

// An opening whose arguments name no video writes no row: the name would be
// the previous video's, and its place would be overwritten.
TEST_F(DetailLoad, OpeningWithoutANameWritesNoRow)
{
    // Stores a row at 42000 first. That is the row a nameless opening would damage if it saved
    // under the name left from the previous video.
    fake->route("/api.php/provide/vod/", FakeResponse::html(ProvideAnswer));
    auto first = load(apiArgs("剧", fake->url("/api.php/provide/vod/")));
    first->setPositionMs(42000);
    first->close();
    ASSERT_TRUE(yj::test::spinUntil([] {
        const auto rows = await(WatchHistoryStore().findWatchRecordsByName("剧"));
        return rows && rows->size() == 1 && rows->front().time == 42000;
    }));

    QVariantMap nameless = apiArgs("剧", fake->url("/api.php/provide/vod/"));
    nameless.remove("name");
    QVariantMap numberName = nameless;
    numberName["name"] = 7;
    for (const QVariantMap &args : {nameless, numberName}) {
        auto session = load(args);
        session->setPositionMs(1000);
        // Saved directly and awaited, so an unchanged table means that nothing was written, not
        // that the write is still on its way.
        await(session->saveWatchRecord());
        const auto rows = await(WatchHistoryStore().findWatchRecordsByName("剧"));
        ASSERT_TRUE(rows && rows->size() == 1);
        EXPECT_EQ(rows->front().time, 42000);
        const auto all = await(WatchHistoryStore().loadWatchRecords());
        ASSERT_TRUE(all);
        // Counts the rows of all names, so a row saved under an empty name or under 7 would be
        // noticed too.
        EXPECT_EQ(all->size(), 1);
    }
}

// The two addresses give different line names, so the labels tell which of the loads filled the
// session.
TEST_F(DetailLoad, StaleLoadIsDropped)
{
    fake->route("/slow/api.php/provide/vod/", FakeResponse::html(ProvideAnswer).withDelay(400));
    fake->route("/fast/api.php/v1.vod/x", FakeResponse::html(V1Answer));
    PlaySessionController session;
    session.setRouteArguments(apiArgs("剧", fake->url("/slow/api.php/provide/vod/")));
    // The future is kept so that the test can later wait for this older load to finish.
    auto first = session.loadVideoDetail(); // still waiting for its answer
    session.setRouteArguments(apiArgs("剧", fake->url("/fast/api.php/v1.vod/x")));
    await(session.loadVideoDetail());
    EXPECT_EQ(session.lineLabels(), QStringList{"v1line"});
    // The slow answer arrives and is dropped.
    ASSERT_TRUE(fake->waitForRequests(2));
    // The labels are checked again only after the older load has ended. Any earlier, its late
    // answer could still overwrite them.
    ASSERT_TRUE(yj::test::spinUntil([&] { return first.isReady(); }));
    EXPECT_EQ(session.lineLabels(), QStringList{"v1line"});
}

TEST_F(DetailLoad, ClosedPageDropsItsLoadAndKeepsStoredPlace)
{
    WatchRecord stored;
    stored.name = "剧";
    stored.xianlu = 1;
    stored.jishu = 0;
    stored.time = 123000;
    ASSERT_TRUE(await(WatchHistoryStore().replaceByName(stored)));
    fake->route("/api.php/provide/vod/", FakeResponse::html(ProvideAnswer).withDelay(300));

    QPointer<PlaySessionController> session = new PlaySessionController;
    session->setRouteArguments(apiArgs("剧", fake->url("/api.php/provide/vod/")));
    auto loading = session->loadVideoDetail();
    session->close(); // the page leaves before the detail arrived
    // The session is destroyed with its load still pending. The future has to become ready anyway,
    // without using the deleted object.
    delete session.data();
    ASSERT_TRUE(yj::test::spinUntil([&] { return loading.isReady(); }));

    const auto rows = await(WatchHistoryStore().findWatchRecordsByName("剧"));
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->front().time, 123000); // the place to resume is not lost
    EXPECT_EQ(rows->front().xianlu, 1);
    // The stored row was made without a source name, so this value comes from the page's
    // arguments, merged with the place from the table.
    EXPECT_EQ(rows->front().laiyuan, "源");
}

TEST_F(DetailLoad, RetryAfterNoData)
{
    fake->route("/api.php/provide/vod/", FakeResponse::text("busy", "text/plain", 503));
    PlaySessionController session;
    session.setRouteArguments(apiArgs("剧", fake->url("/api.php/provide/vod/")));
    await(session.loadVideoDetail());
    ASSERT_TRUE(session.noData());
    // Registering the path again swaps the answer, so the retry meets a working server at the same
    // address.
    fake->route("/api.php/provide/vod/", FakeResponse::html(ProvideAnswer));
    session.retry();
    // retry() returns before the answer is in, and the no-data view has to be gone by then. The
    // lines are polled for separately.
    EXPECT_FALSE(session.noData());
    ASSERT_TRUE(yj::test::spinUntil([&] { return session.lineCount() == 2; }));
    EXPECT_FALSE(session.noData());
}

TEST_F(DetailLoad, FavouriteToggleFollowsTheStar)
{
    fake->route("/api.php/provide/vod/", FakeResponse::html(ProvideAnswer));
    auto &registry = ControllerRegistry::instance();
    // The session is registered and loaded before the info controller is made, because that
    // controller gets no arguments and yet works on this session's video.
    auto *session = registry.put(new PlaySessionController);
    session->setRouteArguments(apiArgs("收藏剧", fake->url("/api.php/provide/vod/")));
    await(session->loadVideoDetail());
    ASSERT_EQ(session->lineCount(), 2);

    auto *info = registry.put(new VideoInfoController);
    ASSERT_TRUE(yj::test::spinUntil([&] { return true; }));
    EXPECT_FALSE(info->favouriteFlag());
    info->toggleFavourite();
    // The flag flips before the table is written, so the flag is checked directly and the table by
    // polling.
    EXPECT_TRUE(info->favouriteFlag()); // at once
    ASSERT_TRUE(yj::test::spinUntil([] { return await(FavouritesStore().findFavouritesByName("收藏剧"))->size() == 1; }));
    // Two toggles with no wait between them cancel out, so one row is still expected, not none and
    // not two.
    info->toggleFavourite();
    info->toggleFavourite();
    ASSERT_TRUE(yj::test::spinUntil([] { return await(FavouritesStore().findFavouritesByName("收藏剧"))->size() == 1; }));
    info->toggleFavourite();
    EXPECT_FALSE(info->favouriteFlag());
    ASSERT_TRUE(yj::test::spinUntil([] { return await(FavouritesStore().findFavouritesByName("收藏剧"))->isEmpty(); }));

    // A new info controller reads the flag from the table.
    ASSERT_TRUE(await(FavouritesStore().replaceByName(session->currentRecord())));
    VideoInfoController fresh;
    await(fresh.loadFavouriteFlag());
    EXPECT_TRUE(fresh.favouriteFlag());
}
