// The home tab's data over loopback fakes: banner replies, the merged source
// lists and their cache, the hot lists with their cache, and the start order.

#include "QuietController.h"
#include "HomeFixture.h"
#include "catalogue/home/HomeBannerController.h"
#include "catalogue/home/HomeController.h"
#include "platform/time/Clock.h"
#include "sources/store/WebSourceStore.h"

#include <QSignalSpy>

using namespace yj;
using namespace yj::test;
using Json = nlohmann::ordered_json;

namespace {

// Runs the two home controllers against canned loopback replies and compares their lists, error
// flags, toasts, log lines and stored texts with exact expectations. A test sets routes and stored
// texts first, then awaits one load, then reads the results, because a load works with what is
// routed and stored while it runs. The banner controller and the home controller are registered
// together since they share data: a banner reply also fills the shortcuts of the home controller,
// and a failed source load raises the error on the banner controller. Most tests call the loads
// themselves, and the start-order test registers the plain controllers and waits for their own
// loads.
class HomeDataTest : public HomeFixture {
protected:
    // Both controllers registered as the home page does, without their start
    // loads: the tests run the loads they look at.
    void registerQuietly()
    {
        // The registry is handed the new controller and the test keeps a bare pointer to it, so
        // nothing here deletes it. After closeAll() both pointers are stale until this method has
        // run again.
        banner = ControllerRegistry::instance().put<HomeBannerController>(new Quiet<HomeBannerController>);
        home = ControllerRegistry::instance().put<HomeController>(new Quiet<HomeController>);
    }
    static QByteArray subjects(std::initializer_list<const char *> titles)
    {
        Json list = Json::array();
        for (const char *t : titles)
            list.push_back({{"cover", std::string("http://img/") + t}, {"title", t}, {"rate", "8"}});
        return QByteArray::fromStdString(Json{{"subjects", list}}.dump());
    }
    void routeHotLists(const QByteArray &dramas, const QByteArray &movies, const QByteArray &animations,
                       const QByteArray &varieties)
    {
        // The byte arrays are captured by value because the handler runs long after this method
        // has returned, when references to the callers' temporaries would dangle. An empty
        // `movies` stands for a failed request and is answered with 500. A type that is none of
        // the three tested gets the varieties.
        fake.route("/j/search_subjects", [=](const RecordedRequest &r) {
            const QString type = r.query("type");
            if (type == "tv")
                return FakeResponse::json(dramas);
            if (type == "movie")
                return movies.isEmpty() ? FakeResponse::code(500) : FakeResponse::json(movies);
            if (type == "动画")
                return FakeResponse::json(animations);
            return FakeResponse::json(varieties);
        });
    }
    static QStringList names(const std::vector<Json> &items)
    {
        QStringList out;
        // A name that is not text is listed as its JSON dump, so a wrong type shows up in the
        // comparison instead of throwing from get<std::string>(). Each item must have a "name":
        // operator[] on a const object does not add a missing key.
        for (const Json &i : items)
            out << QString::fromStdString(i["name"].is_string() ? i["name"].get<std::string>() : i["name"].dump());
        return out;
    }

    HomeBannerController *banner = nullptr;
    HomeController *home = nullptr;
};

} // namespace

// Every case starts from the same state, which is one banner, one shortcut and a raised error, and
// then sends one reply. A reply that is accepted clears the error and publishes one update; a
// refused one must leave all of that as it was.
TEST_F(HomeDataTest, BannerRepliesTable)
{
    const QByteArray good = R"({"banner":[{"vod_pic":"p","vod_title":"T","vod_type":1,"vod_url":""}],"homeicon":[{"icontext":"A","iconurl":"http://a"}]})";
    struct Case {
        const char *label;
        FakeResponse reply;
        bool cleared;   // flags cleared and "homeerror" published
        int banners;    // banners after the call (1 before)
        int shortcuts;  // shortcuts after the call (1 before)
    };
    // Being accepted depends on the declared type and on the body being an object, not on both
    // keys being there. "json-declared" has the very body of the first load, so its counts of 1
    // and 1 would fit either way and the flag alone shows the refusal. "without banner" clears the
    // error yet keeps both lists, while "without homeicon" empties the banners to 0 and keeps the
    // one shortcut.
    const Case cases[] = {
        {"text", FakeResponse::text(R"({"banner":[{"vod_title":"A"},{"vod_title":"B"}],"homeicon":[{},{},{}]})"), true, 2, 3},
        {"json-declared", FakeResponse::json(good), false, 1, 1},
        {"empty", FakeResponse::text(""), false, 1, 1},
        {"not json", FakeResponse::text("<html>"), false, 1, 1},
        {"without banner", FakeResponse::text(R"({"homeicon":[]})"), true, 1, 1},
        {"without homeicon", FakeResponse::text(R"({"banner":[]})"), true, 0, 1},
        {"no reply", FakeResponse::code(500), false, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Closing the registry leaves deletions waiting in the event queue. They are run by hand
        // before the next pair is registered, so no controller of the previous case is left to
        // react to this case's replies.
        ControllerRegistry::instance().closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        registerQuietly();
        fake.route("/api.php", FakeResponse::text(good));
        await(banner->loadBanner());
        ASSERT_EQ(banner->banners().size(), 1u);
        ASSERT_EQ(home->shortcuts().size(), 1u);
        banner->raiseSourcesError(); // a raised error that a good reply clears
        ASSERT_TRUE(banner->homeFailed());

        fake.route("/api.php", c.reply);
        // The spy is created after the first load and after the raised error, so the updates of
        // those two steps are not in its count.
        QSignalSpy updates(banner, &Controller::update);
        await(banner->loadBanner());
        EXPECT_EQ(!banner->homeFailed(), c.cleared);
        EXPECT_EQ(updates.size(), c.cleared ? 1 : 0);
        EXPECT_EQ(int(banner->banners().size()), c.banners);
        EXPECT_EQ(int(home->shortcuts().size()), c.shortcuts);
    }
}

// Each banner row covers one way of choosing what a tap does, and the index passed to
// bannerAction() is the row's place in the reply. An empty "kind" means there is nothing to open.
TEST_F(HomeDataTest, BannerTapActions)
{
    registerQuietly();
    fake.route("/api.php", FakeResponse::text(R"({"banner":[
        {"vod_title":"搜我","vod_type":1,"vod_url":"http://x"},
        {"vod_title":"文本1","vod_type":"1","vod_url":" http://web/a "},
        {"vod_title":"空","vod_type":2,"vod_url":"   "},
        {"vod_type":2,"vod_url":"http://web/b"},
        {"vod_title":"无地址","vod_type":2}]})"));
    await(banner->loadBanner());
    auto act = [&](int i) { return banner->bannerAction(i); };
    EXPECT_EQ(act(0)["kind"], "search");
    EXPECT_EQ(act(0)["value"], "搜我");
    EXPECT_EQ(act(1)["kind"], "web"); // the text "1" is not the number 1
    EXPECT_EQ(act(1)["value"], "http://web/a");
    EXPECT_EQ(act(1)["title"], "文本1");
    // The three blanks are trimmed just like the spaces around row 1's address, which leaves no
    // address and so no action.
    EXPECT_EQ(act(2)["kind"], "");
    // Row 3 has an address but no title, so the page title falls back to a fixed text.
    EXPECT_EQ(act(3)["title"], "详情");
    EXPECT_EQ(act(4)["kind"], "");
    // With five banners, index 9 lies past the end and has to give the empty action instead of
    // reading outside the list.
    EXPECT_EQ(act(9)["kind"], "");
}

TEST_F(HomeDataTest, MergedSourcesAndTheirStoredForm)
{
    registerQuietly();
    // One address is shared by both local rows and by the first entry of the good document.
    // Without subscriptions the two local rows stay, giving 2 rows; once documents are merged in,
    // the three entries with this address shrink to the first, "本地", and "订阅" follows from its own
    // address.
    const QString same = fake.url("/same/api.php/provide/vod/?wd=");
    addApi("本地", same);
    addApi("本地2", same);
    // without subscriptions duplicate local rows stay
    await(home->loadHomeSources());
    EXPECT_EQ(home->activeApiSources().size(), 2u);

    // a document whose zhanyuan is a non-empty text adds nothing; one with ""
    // still adds its apiyuan; a local row wins over a document's entry
    fake.route("/bad.json", FakeResponse::text(R"({"zhanyuan":"x","apiyuan":[{"name":"坏","searchurl":"http://bad"}]})"));
    fake.route("/good.json", FakeResponse::text(QByteArray(R"({"zhanyuan":"","apiyuan":[{"name":"订阅同址","searchurl":")")
                                                + same.toUtf8() + R"("},{"name":"订阅","searchurl":"http://sub"}]})"));
    // W1 and W2 have the same "searchUrl", so the merged web list keeps the first of them. Web
    // entries spell this key with a capital U, API entries spell it "searchurl".
    fake.route("/web.json", FakeResponse::json(R"({"zhanyuan":[{"name":"W1","searchUrl":"http://w"},{"name":"W2","searchUrl":"http://w"}]})"));
    addSubscription("坏", fake.url("/bad.json"));
    addSubscription("好", fake.url("/good.json"));
    addSubscription("站", fake.url("/web.json"));
    await(home->loadHomeSources());

    QStringList apiNames;
    for (const Json &row : home->activeApiSources())
        apiNames << QString::fromStdString(row["name"].get<std::string>());
    EXPECT_EQ(apiNames, QStringList({"本地", "订阅"}));
    ASSERT_EQ(home->activeWebSources().size(), 1u);
    EXPECT_EQ(home->activeWebSources()[0]["name"], "W1");
    // The merged result is stored as a pair of lists, API sources first and web sources second.
    // The discover page tests write the same shape under this key.
    const auto text = stored("search");
    ASSERT_TRUE(text);
    const Json both = Json::parse(text->toStdString());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].size(), 2u);
    EXPECT_EQ(both[1][0]["name"], "W1");
    // the documents were asked for with the Android web-view agent
    EXPECT_TRUE(fake.requestsTo("/good.json").value(0).header("User-Agent").contains("Android 12"));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(HomeDataTest, CachedSourcesWhenNothingElseAnswers)
{
    registerQuietly();
    // A port nobody listens on makes the subscription fail while still being present. With no
    // local row either, the stored lists are the last place to get sources from.
    addSubscription("死", QStringLiteral("http://127.0.0.1:%1/doc.json").arg(LoopbackFake::closedPort()));
    const QString cache = R"([[{"name":"缓存","searchurl":"http://c"}],[]])";
    store("search", cache);
    await(home->loadHomeSources());
    ASSERT_EQ(home->activeApiSources().size(), 1u);
    EXPECT_EQ(home->activeApiSources()[0]["name"], "缓存");
    // Comparing the whole text shows that a load living off the cache leaves it alone, down to its
    // formatting.
    EXPECT_EQ(stored("search"), cache); // not rewritten
    EXPECT_FALSE(banner->sourcesFailed());
    EXPECT_TRUE(toasts().isEmpty());

    // "[]" keeps the lists in use
    store("search", "[]");
    await(home->loadHomeSources());
    EXPECT_EQ(home->activeApiSources().size(), 1u);
    EXPECT_FALSE(banner->sourcesFailed());

    // a cache of two empty lists is no source at all: raised once per call
    store("search", "[[],[]]");
    await(home->loadHomeSources());
    EXPECT_TRUE(banner->sourcesFailed());
    // The toast history is not cleared between the three loads of this test, so a single entry
    // also proves that the first two raised nothing.
    EXPECT_EQ(toasts(), QStringList({"请下拉再试..."}));
}

TEST_F(HomeDataTest, EmptyCacheAtFirstRunRaisesTheSourcesErrorOnce)
{
    registerQuietly();
    // Four unusable forms: no lists at all, no JSON, one list where two are needed, and an object
    // in the place of the second list. The controllers are kept across the passes, so from the
    // second pass on the error is already raised and still has to be published once per call.
    for (const char *cache : {"[]", "not json", "[[]]", R"([[],{}])"}) {
        SCOPED_TRACE(cache);
        ToastService::instance().clearHistory();
        store("search", cache);
        QSignalSpy updates(banner, &Controller::update);
        await(home->loadHomeSources());
        EXPECT_TRUE(banner->sourcesFailed());
        EXPECT_EQ(updates.size(), 1);
        EXPECT_EQ(toasts(), QStringList({"请下拉再试..."}));
    }
    // a late good banner clears it
    fake.route("/api.php", FakeResponse::text(R"({"banner":[]})"));
    await(banner->loadBanner());
    EXPECT_FALSE(banner->homeFailed());
}

TEST_F(HomeDataTest, HotListsShowTheCacheFirstAndRewriteIt)
{
    registerQuietly();
    // "Dylist" and "Dmlist" have one entry each and the other two are empty. That makes it visible
    // which lists are shown from the cache and which load lines are logged.
    store("hot_cache", R"({"Julist":[],"Dylist":[{"image":"c","name":"缓存电影"}],"Dmlist":[{"image":"c","name":"缓存动漫"}],"Zylist":[]})");
    fake.route("/api.php", FakeResponse::text(R"([{"pic":"p","title":"首页项"}])"));
    QStringList moviesAtFirstRequest;
    fake.route("/j/search_subjects", [&](const RecordedRequest &r) {
        // What the movies show while a request is being answered must come from the cache, since
        // no movie reply has arrived by then. The check for emptiness keeps the first names seen
        // and ignores later requests.
        if (moviesAtFirstRequest.isEmpty())
            moviesAtFirstRequest = names(home->hotList(HomeController::Movies));
        const QString type = r.query("type");
        // The failed movie request leaves the cached movie in place, and the run goes on to the
        // other lists and writes the cache with three fresh lists and one old one.
        if (type == "movie")
            return FakeResponse::code(500);
        return FakeResponse::json(subjects({type == "tv" ? "剧" : type == "动画" ? "动漫" : "综艺"}));
    });
    await(home->loadHotLists());

    EXPECT_EQ(moviesAtFirstRequest, QStringList({"缓存电影"}));
    EXPECT_EQ(names(home->homeList()), QStringList({"首页项"}));
    EXPECT_EQ(names(home->hotList(HomeController::Dramas)), QStringList({"剧"}));
    EXPECT_EQ(names(home->hotList(HomeController::Movies)), QStringList({"缓存电影"}));
    EXPECT_EQ(names(home->hotList(HomeController::Animations)), QStringList({"动漫"}));
    // The text is compared as a whole, so the order of the four keys and of "image" before "name"
    // counts. "rate" from the replies is dropped.
    EXPECT_EQ(stored("hot_cache"),
              QString(R"({"Julist":[{"image":"http://img/剧","name":"剧"}],"Dylist":[{"image":"c","name":"缓存电影"}],)"
                      R"("Dmlist":[{"image":"http://img/动漫","name":"动漫"}],"Zylist":[{"image":"http://img/综艺","name":"综艺"}]})"));
    const QStringList expectedLines = {"===== 从缓存加载热播电影成功，共 1 条 =====", "===== 从缓存加载热播动漫成功，共 1 条 =====",
                                       "===== 热播数据已缓存 =====", "===== 网络数据加载完成并已缓存 ====="};
    // Starting at -1 lets the first line sit at index 0; from then on each line has to come
    // strictly later in the log than the one before.
    qsizetype at = -1;
    for (const QString &line : expectedLines) {
        const qsizetype i = LogCapture::indexOf(line);
        EXPECT_GT(i, at) << line.toStdString();
        at = i;
    }
    EXPECT_FALSE(LogCapture::contains("===== 从缓存加载热播剧成功，共 0 条 ====="));

    // the four targets as the site received them
    const auto requests = fake.requestsTo("/j/search_subjects");
    ASSERT_EQ(requests.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(requests[i].target, QByteArray(hotListRequests()[std::size_t(i)].target));
}

TEST_F(HomeDataTest, HomeListAndHotListFailuresEndTheRun)
{
    registerQuietly();
    const QString cache = R"({"Julist":[{"image":"c","name":"旧剧"}],"Dylist":[],"Dmlist":[],"Zylist":[]})";
    // The movie reply is valid JSON whose "subjects" is a text instead of a list. It is the second
    // list asked for, so a run that reaches it ends after 2 of the 4 requests.
    routeHotLists(subjects({"剧"}), R"({"subjects":"no list"})", subjects({"动漫"}), subjects({"综艺"}));

    // an empty home list: no hot-list request, the cache stays
    for (const char *reply : {"", "{}", "not json"}) {
        SCOPED_TRACE(reply);
        // The cache is stored anew and the requests are cleared in each pass, so the checks below
        // speak about this reply alone.
        store("hot_cache", cache);
        fake.clearRequests();
        fake.route("/api.php", FakeResponse::text(reply));
        await(home->loadHotLists());
        EXPECT_TRUE(fake.requestsTo("/j/search_subjects").isEmpty());
        // The cached dramas are on show even though the run stops at the home list, because the
        // cache is read before the network is asked.
        EXPECT_EQ(names(home->hotList(HomeController::Dramas)), QStringList({"旧剧"}));
        EXPECT_EQ(stored("hot_cache"), cache);
    }

    // no home-list reply: the hot lists are still fetched; a bad second
    // reply empties that list and stops the rest without a cache write
    fake.clearRequests();
    // A missing reply is treated differently from an unusable one: with 404 the run goes on to the
    // hot lists, whereas "{}" above ended it.
    fake.route("/api.php", FakeResponse::code(404));
    await(home->loadHotLists());
    EXPECT_EQ(fake.requestsTo("/j/search_subjects").size(), 2);
    EXPECT_EQ(names(home->hotList(HomeController::Dramas)), QStringList({"剧"}));
    EXPECT_TRUE(home->hotList(HomeController::Movies).empty());
    EXPECT_EQ(stored("hot_cache"), cache);

    // a broken cache is logged and ignored
    store("hot_cache", R"({"Julist":[1]})");
    await(home->loadHotCache());
    // A count of exactly 1 over the whole log also shows that the earlier loads, whose cache was
    // well formed, logged no failure.
    EXPECT_TRUE(LogCapture::lines().filter("===== 加载缓存失败: ").size() == 1);
    store("hot_cache", "");
    await(home->loadHotCache());
    EXPECT_TRUE(LogCapture::contains("===== 无缓存数据 ====="));
}

TEST_F(HomeDataTest, StartOrderRestoresTheLoginAndAsksForTheInviterOnce)
{
    store("username", "小明");
    fake.route("/share", FakeResponse::json(R"({"code":200,"username":"上级"})"));
    fake.route("/api.php", [](const RecordedRequest &r) {
        if (r.query("id") == "home")
            return FakeResponse::text(R"([{"pic":"p","title":"首页"}])");
        return FakeResponse::text(R"({"banner":[{"vod_title":"B"}],"homeicon":[{"icontext":"S"}]})");
    });
    routeHotLists(subjects({"剧"}), subjects({"影"}), subjects({"动漫"}), subjects({"综艺"}));

    // These are the plain controllers, not the quiet ones, so registering them sets off their
    // start loads. There is no task to await, which is why the test polls for the stored inviter
    // and for the final log line.
    auto *b = ControllerRegistry::instance().put(new HomeBannerController);
    auto *h = ControllerRegistry::instance().put(new HomeController);
    ASSERT_TRUE(spinUntil([&] { return stored("usernameupup").has_value(); }));
    EXPECT_EQ(stored("usernameupup"), "上级");
    EXPECT_TRUE(b->loggedIn());
    EXPECT_EQ(b->userName(), "小明");
    ASSERT_TRUE(spinUntil([&] { return LogCapture::contains("===== 网络数据加载完成并已缓存 ====="); }));
    EXPECT_EQ(h->shortcuts().size(), 1u);
    EXPECT_EQ(b->banners().size(), 1u);

    // the inviter request has one slash between the base and "share"
    const auto share = fake.requestsTo("/share");
    // The fixture's service address ends in a slash, so joining it carelessly would ask for
    // "//share". One request in total shows that the inviter is not asked for twice during the
    // start.
    ASSERT_EQ(share.size(), 1);
    EXPECT_EQ(share[0].target, "/share");
    // the banner is asked for by loadBanner and by loadHomeIcons; the portal first
    EXPECT_GE(fake.requestsTo("/api.php").size(), 2);
    EXPECT_EQ(fake.requests().value(0).path(), "/portal");
    EXPECT_TRUE(LogCapture::contains("=======homedata获取数据"));
}

TEST_F(HomeDataTest, ShortcutsAreAskedForAgainOneSecondAfterABuildWhileNoneCame)
{
    registerQuietly();
    fake.route("/api.php", FakeResponse::text(R"({"banner":[]})"));
    banner->homeContentBuilt();
    ASSERT_TRUE(fake.waitForRequests(1, 5000));
    // The last delay asked of the clock must be the 1000 ms between a build and its request.
    EXPECT_EQ(Clock::requested().value(Clock::requested().size() - 1), 1000);
    // Nine icons now arrive, one more than the grid takes, so the full list and the list given to
    // the page differ: 9 against 8.
    fake.route("/api.php", FakeResponse::text(R"({"banner":[],"homeicon":[{"icontext":"1"},{"icontext":"2"},{"icontext":"3"},{"icontext":"4"},{"icontext":"5"},{"icontext":"6"},{"icontext":"7"},{"icontext":"8"},{"icontext":"9"}]})"));
    banner->homeContentBuilt();
    ASSERT_TRUE(spinUntil([&] { return !home->shortcuts().empty(); }));
    EXPECT_EQ(home->shortcuts().size(), 9u);
    EXPECT_EQ(home->shortcutsVariant().size(), 8); // the grid shows eight
    fake.clearRequests();
    banner->homeContentBuilt();
    await(home->loadHomeIcons()); // shortcuts present: nothing is asked for
    EXPECT_TRUE(fake.requests().isEmpty());
}
