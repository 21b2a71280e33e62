// The search engine end to end over loopback fakes: local rows in mydb.sql,
// subscription documents, every API kind and web way, counters, placement,
// stale runs, refused schemes and the history.

#include "catalogue/search/VideoSearchController.h"
#include "catalogue/search/VideoSearchState.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoDatabaseThread.h"
#include "frame/store/JsonFileStore.h"
#include "sources/store/ApiSourceStore.h"
#include "sources/store/SubscriptionStore.h"
#include "support/AsyncTest.h"
#include "support/PoolHold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>

#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace yj;
using yj::test::await;
using yj::test::FakeResponse;
using yj::test::LoopbackFake;
using Json = nlohmann::ordered_json;

namespace {

// Fixture that joins process-wide singletons (settings, database, search state) to per-test
// objects: a temporary directory, a loopback server and a controller. SetUp points the singletons
// at these and TearDown undoes it, so no test sees another's rows or results. A typical test
// routes answers on the fake, inserts rows, runs a search and reads the hits back from the shared
// state.
class SearchEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // filePath() gives an empty string when the directory could not be made, so the check
        // comes before the paths are used.
        ASSERT_TRUE(tmp.isValid());
        auto &s = FrameSettings::instance();
        // The directories are set before open(), which otherwise would work in the default
        // location. A fatal failure in SetUp skips the test body, but TearDown still runs.
        s.setValue(settings_keys::DocumentsDir, tmp.filePath("Documents"));
        s.setValue(settings_keys::DatabasesDir, tmp.filePath("databases"));
        // Reports of failing sources land on the fake as well, where tests count them through
        // requestsTo("/error.php").
        s.setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
        fake.route("POST", "/error.php", FakeResponse::text("ok"));
        ASSERT_TRUE(await(VideoDatabase::open()));
        // The state is shared by all controllers and outlives them, so what an earlier test left
        // is cleared before a new controller is built on it.
        state().clearResults();
        state().setSearchKeyword(QString());
        controller = std::make_unique<VideoSearchController>();
    }
    void TearDown() override
    {
        // The controller goes first, while the state and the database it works with are still
        // there. If SetUp stopped early the pointer is null and reset() does nothing.
        controller.reset();
        state().clearResults();
        await(VideoDatabase::close());
        // Defaults come back last, after the database opened under the temporary directory was
        // closed.
        FrameSettings::instance().resetToDefaults();
    }

    static VideoSearchState &state() { return VideoSearchState::instance(); }

    // Inserts one local row. The User-Agent is derived from the name, so a recorded request tells
    // which row sent it, and detailurl is a prefix to which the id of a hit is appended. ASSERT in
    // a helper leaves the helper alone; the calling test goes on.
    void addApi(const QString &name, const QString &searchurl, const QString &detailurl = "http://d/?ids=")
    {
        ApiSource row;
        row.name = name;
        row.searchurl = searchurl;
        row.searchua = "ua-" + name;
        row.detailurl = detailurl;
        row.detailua = "dua";
        ASSERT_TRUE(await(ApiSourceStore().insertApiSource(row)));
    }
    // Stores the address of a subscription document; its rows come into play once a run has
    // fetched that document.
    void addSubscription(const QString &url)
    {
        ASSERT_TRUE(await(SubscriptionStore().insertSubscription(Subscription{"订阅", url, "me@x.test"})));
    }

    // Runs one search to the end and returns the hit titles.
    QStringList search(const QString &keyword, int timeoutMs = test::EventCeilingMs)
    {
        state().setSearchKeyword(keyword);
        // The await ends when the run has its rows and has sent its requests; answers still come
        // in afterwards, so the counters are polled next.
        await(controller->runVideoSearch());
        // With no row counted this holds at once, as 0 >= 0. Tests whose run counts nothing but
        // still expects an answer must wait on done() themselves.
        EXPECT_TRUE(test::spinUntil([&] { return controller->done() >= controller->total(); }, timeoutMs));
        return titles();
    }
    static QStringList titles()
    {
        QStringList out;
        // A name that is not a string is dumped as JSON instead: get<std::string>() would throw,
        // while a dumped null or number shows up in the failed comparison.
        for (const Json &hit : state().searchResults())
            out << QString::fromStdString(hit["name"].is_string() ? hit["name"].get<std::string>() : hit["name"].dump());
        return out;
    }
    // Builds an answer with one hit, such as {"list":[{"vod_id":1,"vod_name":"B",...}]}.
    static QByteArray provideJson(const QString &title, int id = 1)
    {
        // The extra pair of braces makes the value of "list" an array holding one object.
        // QByteArray copies the characters from c_str() before the temporary string is gone.
        return Json{{"list", {{{"vod_id", id}, {"vod_name", title.toStdString()}, {"vod_pic", "p"}, {"vod_blurb", "b"}}}}}
            .dump()
            .c_str();
    }

    // Members are destroyed in reverse order: the controller before the server it talks to, and
    // the directory last.
    QTemporaryDir tmp;
    LoopbackFake fake;
    std::unique_ptr<VideoSearchController> controller;
};

} // namespace

// Seven rows, each with its own address form and answer. Four give a hit and three give none, yet
// all seven count as done, so an answer that can't be used does not hold up the run.
TEST_F(SearchEngineTest, SearchesEveryApiKindInTheFormItExpects)
{
    fake.route("/provide/api.php/provide/vod/", FakeResponse::text(provideJson("文本JSON", 11)));
    // The address has the same form as the first row's, but the answer is XML; its title is absent
    // from the expected set.
    fake.route("/xml/api.php/provide/vod/", FakeResponse::text(R"(<?xml version="1.0"?><rss><list><video><id>5</id><name><![CDATA[XML片]]></name><pic>x</pic><note><![CDATA[HD]]></note></video></list></rss>)", "text/xml"));
    // The same JSON shape as the first row, sent through json() instead of text(). That difference
    // alone keeps its title out of the results.
    fake.route("/declared/api.php/provide/vod/", FakeResponse::json(provideJson("不应出现")));
    fake.route("/app/xgapp.php/v1/search", FakeResponse::text(R"({"data":[{"vod_id":2,"vod_name":"应用API","vod_remarks":"r"}]})", "text/html"));
    fake.route("/v1.vod", FakeResponse::text(R"({"data":{"list":[{"vod_id":3,"vod_name":"V1片"}]}})"));
    // Here it is the other way round: a searchVideo answer counts when sent through json(), and
    // the text() twin below gives no hit.
    fake.route("/sv/api.php/provide/searchVideo", FakeResponse::json(R"({"data":[{"id":4,"videoName":"搜索视频"}]})"));
    fake.route("/svtext/api.php/provide/searchVideo", FakeResponse::text(R"({"data":[{"id":4,"videoName":"不应出现2"}]})"));

    addApi("provide", fake.url("/provide/api.php/provide/vod/?ac=detail&wd="));
    addApi("xml", fake.url("/xml/api.php/provide/vod/?ac=detail&wd="));
    addApi("declared", fake.url("/declared/api.php/provide/vod/?wd="));
    addApi("app", fake.url("/app/xgapp.php/v1/search?text="));
    addApi("v1", fake.url("/v1.vod?wd="));
    addApi("sv", fake.url("/sv/api.php/provide/searchVideo?searchName="));
    addApi("svtext", fake.url("/svtext/api.php/provide/searchVideo?searchName="));

    // The keyword holds a space, '#', '&' and '='. Unencoded, '#' would end the query and "&x=2"
    // would become a parameter of its own.
    const QStringList got = search("流浪 地球#1&x=2");
    // Compared as a set, since the seven answers may complete in any order.
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()),
              QSet<QString>({"文本JSON", "应用API", "V1片", "搜索视频"}));
    EXPECT_EQ(controller->total(), 7);
    EXPECT_EQ(controller->done(), 7);
    // searching() stays true after the last answer, because it tells that a run is on show and not
    // that answers are pending. close() turns it off.
    EXPECT_TRUE(controller->searching());
    EXPECT_FALSE(controller->noResult());

    // the keyword arrives as one percent-encoded value, with the row's User-Agent
    const auto requests = fake.requestsTo("/provide/api.php/provide/vod/");
    ASSERT_EQ(requests.size(), 1);
    // The raw target is compared first: the space is %20 and not '+', '#' is %23, '&' is %26 and
    // '=' is %3D. The next check decodes it back to the keyword.
    EXPECT_EQ(requests[0].target, "/provide/api.php/provide/vod/?ac=detail&wd=%E6%B5%81%E6%B5%AA%20%E5%9C%B0%E7%90%83%231%26x%3D2");
    EXPECT_EQ(requests[0].query("wd"), "流浪 地球#1&x=2");
    EXPECT_EQ(requests[0].header("User-Agent"), "ua-provide");

    for (const Json &hit : state().searchResults()) {
        if (hit["name"] == "文本JSON") {
            EXPECT_EQ(hit.dump(), R"({"name":"文本JSON","imgurl":"p","xianlu":"provide","wanjie":"b","detailurl":"http://d/?ids=11","detailua":"dua"})");
        }
    }
}

TEST_F(SearchEngineTest, PaixuPlacesHitsWhenEachSourceCompletes)
{
    // The answers are let go one by one, in the order B, Z, C, A: each is
    // placed by its row's paixu against what completed before it.
    std::map<QString, std::shared_ptr<std::atomic_bool>> gates;
    for (const char *path : {"/a", "/b", "/c", "/big"}) {
        auto gate = std::make_shared<std::atomic_bool>(false);
        // The flag is shared between this map, which opens it, and the held answer, which waits
        // for it.
        gates[QString::fromLatin1(path)] = gate;
        // "/big" gives the title "Z"; the others drop the slash and go to upper case, so "/a"
        // gives "A".
        const QString title = QString::fromLatin1(path) == "/big" ? QStringLiteral("Z") : QString::fromLatin1(path).mid(1).toUpper();
        fake.route(QString::fromLatin1(path), FakeResponse::text(provideJson(title)).heldUntil(gate));
    }
    // B has no paixu and goes to the end. Z's 9999 is far past the length of the list, which must
    // also mean the end and not an index out of range.
    Json doc = {{"dyname", "d"}, {"dyzuozhe", "e"},
                {"apiyuan", {{{"name", "A"}, {"searchurl", fake.url("/a?wd=").toStdString()}, {"paixu", 0}},
                             {{"name", "B"}, {"searchurl", fake.url("/b?wd=").toStdString()}},
                             {{"name", "C"}, {"searchurl", fake.url("/c?wd=").toStdString()}, {"paixu", 1}},
                             {{"name", "Z"}, {"searchurl", fake.url("/big?wd=").toStdString()}, {"paixu", 9999}}}}};
    fake.route("/sub.json", FakeResponse::text(QByteArray::fromStdString(doc.dump())));
    addSubscription(fake.url("/sub.json"));

    state().setSearchKeyword("k");
    await(controller->runVideoSearch());
    int done = 0;
    // Step by step the list is [B], then [B, Z], then C at 1 gives [B, C, Z], and A at 0 gives [A,
    // B, C, Z].
    for (const char *path : {"/b", "/big", "/c", "/a"}) {
        SCOPED_TRACE(path);
        gates[QString::fromLatin1(path)]->store(true);
        // Each answer must be counted before the next gate opens. Two open gates could complete in
        // either order and the placement would differ from run to run.
        ASSERT_TRUE(test::spinUntil([&] { return controller->done() == done + 1; }));
        ++done;
    }
    EXPECT_EQ(titles(), QStringList({"A", "B", "C", "Z"}));
    // the document was fetched with the fixed Android web-view agent
    const auto docRequests = fake.requestsTo("/sub.json");
    ASSERT_EQ(docRequests.size(), 1);
    EXPECT_TRUE(docRequests[0].header("User-Agent").contains("Android 12"));
}

TEST_F(SearchEngineTest, TheResultGroupsFollowHitsAppendedAndPlacedBefore)
{
    // The answers are let go one at a time: B (乙), Z (乙, appended), C (丙,
    // placed at 1), A (甲, placed at 0), Y (丁, appended). The groups are read
    // after each change, as the page does, and always match a fresh reading
    // of the whole list.
    struct Source {
        const char *name, *title;
        // A null paixu means the row has none; the loop below then leaves the key out of the
        // document.
        Json paixu;
        // Each source gets a flag of its own. Copying a Source into the vector shares that flag,
        // so the vector and the held answer look at the same one.
        std::shared_ptr<std::atomic_bool> open = std::make_shared<std::atomic_bool>(false);
    };
    // The order here is also the order in which the answers are let go.
    std::vector<Source> sources = {{"B", "乙", nullptr}, {"Z", "乙", 9999}, {"C", "丙", 1}, {"A", "甲", 0}, {"Y", "丁", nullptr}};
    Json rows = Json::array();
    for (const Source &s : sources) {
        const QString path = QStringLiteral("/%1").arg(QString::fromUtf8(s.name));
        fake.route(path, FakeResponse::text(provideJson(QString::fromUtf8(s.title))).heldUntil(s.open));
        Json r = {{"name", s.name}, {"searchurl", fake.url(path + "?wd=").toStdString()}};
        if (!s.paixu.is_null())
            r["paixu"] = s.paixu;
        rows.push_back(r);
    }
    const Json doc = {{"dyname", "d"}, {"dyzuozhe", "e"}, {"apiyuan", rows}};
    fake.route("/sub.json", FakeResponse::text(QByteArray::fromStdString(doc.dump())));
    addSubscription(fake.url("/sub.json"));
    // Writes the groups as one string, such as "乙×2 丙×1", so that order, titles and line counts
    // are compared together.
    const auto names = [](const QVariantList &groups) {
        QStringList out;
        for (const QVariant &g : groups)
            out << g.toMap().value("name").toString() + "×" + g.toMap().value("lineCount").toString();
        return out.join(' ');
    };
    QString shown;
    // The groups are read again on each signal, so `shown` lags behind if a change of the hits is
    // not announced.
    QObject::connect(controller.get(), &VideoSearchController::groupsChanged, controller.get(),
                     [&] { shown = names(controller->groups()); });

    state().setSearchKeyword("k");
    await(controller->runVideoSearch());
    // Five sources and one document make six requests. Once all have arrived, each source is just
    // waiting for its gate.
    ASSERT_TRUE(fake.waitForRequests(int(sources.size()) + 1));
    // Z has the same title as B, so it raises the count and adds no group. C at 1 splits the two 乙
    // hits, which stay one group; a group stands where its first hit stands.
    const QStringList expected = {"乙×1", "乙×2", "乙×2 丙×1", "甲×1 乙×2 丙×1", "甲×1 乙×2 丙×1 丁×1"};
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i].name);
        sources[i].open->store(true);
        ASSERT_TRUE(test::spinUntil([&] { return shown == expected[qsizetype(i)]; })) << shown.toStdString();
        // A new controller finds the hits in the shared state and groups the whole list at once,
        // while the first controller followed it change by change. Both readings must agree.
        VideoSearchController fresh;
        EXPECT_EQ(names(fresh.groups()), shown);
    }
    // The list itself stays ungrouped: B and Z keep their own places, with C between them.
    EXPECT_EQ(titles(), QStringList({"甲", "乙", "丙", "乙", "丁"}));
}

TEST_F(SearchEngineTest, DuplicateAddressesAreDroppedOnlyWithSubscriptions)
{
    fake.route("/same", FakeResponse::text(provideJson("同")));
    addApi("one", fake.url("/same?wd="));
    addApi("two", fake.url("/same?wd="));
    // Without a subscription both rows are searched although their addresses are equal, so the
    // same title comes twice.
    EXPECT_EQ(search("x"), QStringList({"同", "同"}));
    EXPECT_EQ(controller->total(), 2);

    // Forgets the two requests of the first search, so the count for "/same" below covers the
    // second one alone.
    fake.clearRequests();
    // The document brings no rows of its own. What changes the outcome is that a subscription
    // exists at all.
    fake.route("/doc.json", FakeResponse::text(R"({"dyname":"d","apiyuan":[],"zhanyuan":""})"));
    addSubscription(fake.url("/doc.json"));
    EXPECT_EQ(search("x"), QStringList({"同"}));
    EXPECT_EQ(controller->total(), 1);
    EXPECT_EQ(fake.requestsTo("/same").size(), 1);
    EXPECT_EQ(state().searchResults()[0]["xianlu"], "one"); // the local row wins
}

TEST_F(SearchEngineTest, CountersAndTheNoResultFlag)
{
    // no rows and nothing stored: retry view, nothing counted
    search("k");
    // noResult() tells that there was nothing to search. It is false further down, where two
    // sources were asked and gave no hit.
    EXPECT_TRUE(controller->noResult());
    EXPECT_EQ(controller->total(), 0);
    EXPECT_TRUE(controller->searching());

    // every source answers nothing: the empty-results state, not the retry view
    fake.route("/empty", FakeResponse::text(R"({"list":[]})"));
    fake.route("/dead", FakeResponse::code(500));
    addApi("e", fake.url("/empty?wd="));
    addApi("d", fake.url("/dead?wd="));
    EXPECT_TRUE(search("k").isEmpty());
    EXPECT_FALSE(controller->noResult());
    // The row that answered 500 counts as done like the one with the empty list; otherwise the
    // progress would stop at 1 of 2.
    EXPECT_EQ(controller->done(), 2);
    EXPECT_EQ(controller->total(), 2);
    EXPECT_TRUE(controller->searching());
    EXPECT_TRUE(test::spinUntil([&] { return fake.requestsTo("/error.php").size() == 1; })); // the 500 was reported
    // Two rows gave no hit but there is one report: an empty list is an answer and not a failure.
    EXPECT_EQ(fake.requestsTo("/error.php").size(), 1);
}

TEST_F(SearchEngineTest, RowsComeFromTheStoredListWhenNoneAreFound)
{
    fake.route("/stored", FakeResponse::text(provideJson("缓存源")));
    // The stored value is an array of two lists, the API rows first and the web rows second.
    Json stored = Json::array({Json::array({{{"name", "s"}, {"searchurl", fake.url("/stored?wd=").toStdString()}}}),
                               Json::array()});
    // No local row and no subscription exists yet, so the stored list is all this run can take its
    // rows from.
    ASSERT_TRUE(await(JsonFileStore::write("search", QString::fromStdString(stored.dump()))));
    EXPECT_EQ(search("k"), QStringList({"缓存源"}));
    EXPECT_FALSE(controller->noResult());

    // a run that had rows writes them back under "search"
    addApi("local", fake.url("/stored?wd="));
    search("k");
    // The read gives an optional, which is checked before it is used. The check for the name
    // "local" shows that the new row replaced or joined the stored "s".
    const auto text = await(JsonFileStore::read("search"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains("\"local\""));
}

// The API list of a stored value whose web list is unusable is still
// searched; the run counts no source.
TEST_F(SearchEngineTest, APartlyUsableStoredListSearchesItsApiRowsAndCountsNone)
{
    fake.route("/stored", FakeResponse::text(provideJson("缓存源")));
    const Json row = {{"name", "s"}, {"searchurl", fake.url("/stored?wd=").toStdString()}};
    // Two ways for the web list to be unusable: a string in its place, [[row],"web"], and no
    // second element at all, [[row]].
    for (const Json &stored : {Json::array({Json::array({row}), "web"}), Json::array({Json::array({row})})}) {
        SCOPED_TRACE(stored.dump());
        ASSERT_TRUE(await(JsonFileStore::write("search", QString::fromStdString(stored.dump()))));
        // Requests pile up over both passes, so the count is compared with the one before this
        // run.
        const auto before = fake.requestsTo("/stored").size();
        // The helper search() does not fit here: total() stays 0, its condition would hold before
        // the answer came, and the titles would be read too early. The test waits for done() to
        // reach 1.
        state().setSearchKeyword("k");
        await(controller->runVideoSearch());
        ASSERT_TRUE(test::spinUntil([&] { return controller->done() == 1; }));
        EXPECT_EQ(fake.requestsTo("/stored").size(), before + 1);
        EXPECT_EQ(titles(), QStringList({"缓存源"}));
        EXPECT_EQ(controller->total(), 0);
        EXPECT_TRUE(controller->searching());
    }
}

TEST_F(SearchEngineTest, AnOlderRunsLateAnswersAreDropped)
{
    fake.route("/slow", [](const test::RecordedRequest &r) {
        // The title repeats the keyword, which shows whose answer it is. The 600 ms hold back the
        // old answer while the new run completes, and the 800 ms wait at the end outlasts them.
        return FakeResponse::text(provideJson(r.query("wd") + "-slow")).withDelay(r.query("wd") == "old" ? 600 : 0);
    });
    addApi("slow", fake.url("/slow?wd="));
    state().setSearchKeyword("old");
    await(controller->runVideoSearch());
    // The old request must have reached the server before the new run starts, or there would be no
    // late answer to drop.
    EXPECT_TRUE(fake.waitForRequests(1));
    const QStringList got = search("new");
    EXPECT_EQ(got, QStringList({"new-slow"}));
    // let the old answer arrive: it changes neither the list nor the counters
    QTest::qWait(800);
    EXPECT_EQ(titles(), QStringList({"new-slow"}));
    EXPECT_EQ(controller->done(), 1);
    EXPECT_EQ(controller->total(), 1);
}

TEST_F(SearchEngineTest, ARunReplacedOrClosedWhileItsRowsAreReadSendsNothing)
{
    fake.route("/api", [](const test::RecordedRequest &r) { return FakeResponse::text(provideJson(r.query("wd") + "-hit")); });
    addApi("a", fake.url("/api?wd="));
    for (const bool closeInstead : {false, true}) {
        SCOPED_TRACE(closeInstead ? "closed" : "a newer run");
        // The database thread is held: the first run's rows are not read yet.
        test::PoolHold held(videoDatabasePool());
        state().setSearchKeyword("old");
        // Started without await: the run can't get its rows while the database thread is held, so
        // waiting for it here would not end.
        controller->startVideoSearch();
        // A few turns of the event loop let the run get as far as asking for its rows.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        if (closeInstead) {
            controller->close();
        } else {
            state().setSearchKeyword("new");
            controller->startVideoSearch();
        }
        // Now the old run's read goes ahead, and its result meets a controller that has moved on.
        held.release();
        // A closed run leaves no counter to wait for. A job queued behind its read serves as the
        // marker, and the turns after it deliver what is still posted to this thread.
        if (closeInstead) {
            // a job queued after the first run's read: its answer comes after that one's
            await(videoDatabaseOffThread([] { return 0; }));
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            EXPECT_FALSE(controller->searching());
            EXPECT_TRUE(titles().isEmpty());
        } else {
            // total() is checked too, so the wait can't end on counters that belong to no finished
            // run.
            ASSERT_TRUE(test::spinUntil([&] { return controller->total() == 1 && controller->done() == 1; }));
            EXPECT_EQ(titles(), QStringList({"new-hit"}));
        }
        // Requests are not cleared between the passes, so those for "new" may remain from the
        // first. The check is that none carries "old".
        for (const auto &request : fake.requestsTo("/api"))
            EXPECT_NE(request.query("wd"), "old");
    }
}

TEST_F(SearchEngineTest, AnswersInFlightOfAReplacedOrClosedRunAreDropped)
{
    // The old run's answers are held at the server until the run was replaced
    // or closed; they then reach the search lanes and come back to nothing.
    auto open = std::make_shared<std::atomic_bool>(false);
    // The handler captures the shared flag by value and so keeps it alive. It holds back just the
    // answers for "old"; those for "new" leave at once.
    const auto held = [open](const test::RecordedRequest &r) {
        FakeResponse answer = FakeResponse::text(provideJson(r.query("wd") + "-hit"));
        if (r.query("wd") == "old")
            answer.heldUntil(open);
        return answer;
    };
    fake.route("/a", held);
    fake.route("/b", held);
    addApi("a", fake.url("/a?wd="));
    addApi("b", fake.url("/b?wd="));
    for (const bool closeInstead : {false, true}) {
        SCOPED_TRACE(closeInstead ? "closed" : "a newer run");
        // The first pass left the gate open, so it is shut again before the next old run.
        open->store(false);
        fake.clearRequests();
        // droppedAnswers() grows over the controller's life, so each pass measures from its own
        // start.
        const int droppedBefore = controller->droppedAnswers();
        state().setSearchKeyword("old");
        await(controller->runVideoSearch());
        // Both old requests must be at the server before the run is replaced or closed, since a
        // request that was not sent has no answer to drop.
        ASSERT_TRUE(fake.waitForRequests(2));
        if (closeInstead) {
            controller->close();
        } else {
            EXPECT_EQ(search("new"), QStringList({"new-hit", "new-hit"}));
        }
        open->store(true);
        // One drop for each of the two rows. Waiting for the counter proves that the late answers
        // came back, which unchanged titles alone would not show.
        ASSERT_TRUE(test::spinUntil([&] { return controller->droppedAnswers() == droppedBefore + 2; }));
        if (closeInstead) {
            EXPECT_FALSE(controller->searching());
            EXPECT_TRUE(titles().isEmpty());
        } else {
            EXPECT_EQ(titles(), QStringList({"new-hit", "new-hit"}));
            // The two dropped answers do not count: done() stays at the new run's 2 and does not
            // climb to 4.
            EXPECT_EQ(controller->done(), 2);
            EXPECT_EQ(controller->total(), 2);
        }
    }
}

TEST_F(SearchEngineTest, LanesReportFailuresWholeWhileThisThreadRewritesTheSettings)
{
    // Each failing source is reported from a search lane, which reads the
    // report endpoint while this thread keeps rewriting the settings: every
    // report still goes, whole, to one of the endpoints that were set.
    fake.route("POST", "/report-a.php", FakeResponse::text("ok"));
    fake.route("POST", "/report-b.php", FakeResponse::text("ok"));
    fake.route("/down", FakeResponse::code(500));
    constexpr int Sources = 24;
    QSet<QString> sources;
    for (int i = 0; i < Sources; ++i) {
        // The number n makes each address different, so each report can be matched to its source.
        // The reported address ends in the keyword, as in "/down?n=3&wd=k".
        const QString url = fake.url(QStringLiteral("/down?n=%1&wd=").arg(i));
        addApi(QStringLiteral("s%1").arg(i), url);
        sources << url + "k";
    }
    auto &settings = FrameSettings::instance();
    const QStringList endpoints{fake.url("/report-a.php"), fake.url("/report-b.php")};
    // Replaces the "/error.php" set by SetUp before the run starts, which is why that route must
    // have received nothing at the end.
    settings.setValue(settings_keys::ErrorReportUrl, endpoints[0]);
    const auto reports = [&] { return fake.requestsTo("/report-a.php") + fake.requestsTo("/report-b.php"); };

    state().setSearchKeyword("k");
    await(controller->runVideoSearch());
    int writes = 0;
    // The condition does the rewriting itself: each poll switches the endpoint a hundred times
    // while answers fail on the lanes.
    ASSERT_TRUE(test::spinUntil([&] {
        for (int i = 0; i < 100; ++i, ++writes) {
            settings.setValue(settings_keys::ErrorReportUrl, endpoints[writes % 2]);
            // A second key with values of changing length keeps the settings store changing beyond
            // the one value the lanes read.
            settings.setValue(QStringLiteral("test/churn"), QString::number(writes).repeated(8));
        }
        // The comparison is >= so that a surplus report does not stall the wait; the exact count
        // is checked below.
        return reports().size() >= Sources && controller->done() == Sources;
    }));
    QSet<QString> reported;
    for (const auto &r : reports()) {
        // Parsing without exceptions turns a damaged body into a value that is no object. It is
        // then noted as an empty string, which makes the sets differ.
        const Json body = Json::parse(r.body.toStdString(), nullptr, false);
        reported << (body.is_object() ? QString::fromStdString(body.value("url", std::string())) : QString());
    }
    EXPECT_EQ(reported, sources);
    // The set would hide a source reported twice, so the number of reports is checked as well.
    EXPECT_EQ(reports().size(), Sources);
    EXPECT_TRUE(fake.requestsTo("/error.php").isEmpty());
    EXPECT_TRUE(titles().isEmpty());
}

TEST_F(SearchEngineTest, OnlyHttpAddressesAreRequested)
{
    // A refused subscription brings no rows, while the refused API row still counts. With the "ok"
    // row that makes a total of 2.
    addSubscription("file:///etc/passwd");
    addApi("local-file", "file:///etc/hostname?wd=");
    fake.route("/ok", FakeResponse::text(provideJson("好")));
    addApi("ok", fake.url("/ok?wd="));
    EXPECT_EQ(search("k"), QStringList({"好"}));
    EXPECT_EQ(controller->total(), 2);
    EXPECT_TRUE(test::spinUntil([&] { return fake.requestsTo("/error.php").size() == 2; }));
    // Leaves time for a third report, which the wait above would not notice.
    QTest::qWait(100);
    EXPECT_EQ(fake.requestsTo("/error.php").size(), 2); // one report per refused address
}

TEST_F(SearchEngineTest, WebSourcesOfADocumentAreSearchedByTheirWay)
{
    fake.route("/site/search.html", FakeResponse::html(R"(<html><body><div class="v"><a href="/d/1.html">网页片</a></div></body></html>)"));
    // The link names another host on purpose, to show below that the host is replaced by the one
    // of the row's site.
    fake.route("/site/feed.xml", FakeResponse::text(R"(<rss><item><t>XML源片</t><l>http://elsewhere.test/d/9.html</l></item></rss>)", "text/xml"));
    fake.route("/site/index.php/ajax/suggest", FakeResponse::json(R"({"list":[{"id":8,"name":"联想片","en":"lianxiang","pic":"/p.jpg"}]})"));
    // Puts the "wd" of the JSON body into the link text. A hit titled like the keyword therefore
    // proves that the body arrived and could be parsed.
    fake.route("POST", "/site/post", [](const test::RecordedRequest &r) {
        const Json body = Json::parse(r.body.toStdString(), nullptr, false);
        return FakeResponse::html(QByteArray("<html><body><div class=\"v\"><a href=\"/d/2.html\">")
                                  + QByteArray::fromStdString(body.value("wd", std::string("?"))) + "</a></div></body></html>");
    });
    const std::string base = fake.url("/site").toStdString();
    // web rows are told apart by `searchUrl`: each gets its own
    auto web = [&](const char *name, const std::string &websearchurl, const char *nameRule, const char *idRule,
                   const std::string &siteUrl) {
        return Json{{"name", name}, {"searchUrl", siteUrl}, {"searchUA", "wua"}, {"playUA", "pua"},
                    {"websearchurl", websearchurl}, {"searchname", nameRule}, {"searchid", idRule},
                    {"searchpic", ""}, {"searchstarr", ""}, {"detaillist", "//ul"}, {"detailxl", "//h3"},
                    {"detailjs", "//a"}, {"detailjsurl", "//a/@href"}};
    };
    // One row for each way: the html row has {wd} inside its address, and &&& stands for the
    // quotes around the class name. The suggest row has no search address; the # in its id rule
    // takes the id, so 8 gives "/vod/8.html".
    Json doc = {{"dyname", "d"}, {"dyzuozhe", "e"},
                {"zhanyuan", {web("html", base + "/search.html?wd={wd}", "//div[@class=&&&v&&&]/a/text()", "//div/a/@href", base + "/h"),
                              web("xml", base + "/feed.xml?wd=", "//item/t", "//item/l", base + "/x"),
                              web("suggest", "", "", "/vod/#.html", base),
                              web("post", base + "/post", "//div/a/text()", "//div/a/@href", base + "/p")}}};
    fake.route("/sub.json", FakeResponse::text(QByteArray::fromStdString(doc.dump())));
    addSubscription(fake.url("/sub.json"));

    const QStringList got = search("片 名");
    // The fourth title is the keyword itself, sent back by the POST route.
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()), QSet<QString>({"网页片", "XML源片", "联想片", "片 名"}));
    for (const Json &hit : state().searchResults()) {
        if (hit["name"] == "网页片") {
            // The relative link "/d/1.html" is appended to the row's whole site address, its "/h"
            // included.
            EXPECT_EQ(hit["detailurl"], base + "/h/d/1.html");
        }
        if (hit["name"] == "XML源片") {
            EXPECT_EQ(hit["detailurl"], "http://127.0.0.1/d/9.html"); // the host moves, not the port
        }
        if (hit["name"] == "联想片") {
            EXPECT_EQ(hit["detailurl"], "/vod/8.html");
            EXPECT_EQ(hit["imgurl"], base + "/p.jpg");
            // The API hit in the first test has six keys; a web hit carries more, eleven here.
            EXPECT_EQ(hit.size(), 11u);
        }
    }
    EXPECT_EQ(fake.requestsTo("/site/search.html")[0].query("wd"), "片 名");
    EXPECT_EQ(fake.requestsTo("/site/search.html")[0].header("User-Agent"), "wua");
    // The size is asserted first because the checks after it index the first request.
    ASSERT_EQ(fake.requestsTo("/site/post").size(), 1);
    EXPECT_EQ(fake.requestsTo("/site/post")[0].header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(fake.requestsTo("/site/post")[0].body, QByteArray(R"({"wd":"片 名"})"));
}

TEST_F(SearchEngineTest, ALongReplyReadOffTheUiThreadKeepsItsPlace)
{
    // A's long answer arrives first and is read on a worker thread; B's short
    // one arrives later, usually while that runs (the gap leaves room for the
    // long body on a loaded machine). Neither has paixu: A's hits come first.
    Json list = Json::array();
    for (int i = 0; i < 2000; ++i)
        list.push_back({{"vod_id", i}, {"vod_name", "A" + std::to_string(i)}, {"vod_pic", "p"}, {"vod_blurb", "b"}});
    const QByteArray longAnswer = QByteArray::fromStdString(Json{{"list", list}}.dump());
    // Guards the premise of the test: an answer below this length would not be read off the
    // thread, and the order would prove nothing.
    ASSERT_GE(longAnswer.size(), VideoSearchController::OffThreadParseChars);
    fake.route("/a", FakeResponse::text(longAnswer).withDelay(50));
    fake.route("/b", FakeResponse::text(provideJson("B")).withDelay(600));
    addApi("A", fake.url("/a?wd="));
    addApi("B", fake.url("/b?wd="));

    const QStringList got = search("k");
    // A gives 2000 hits and B one. The size is asserted because index 1999, A's last hit, is read
    // next.
    ASSERT_EQ(got.size(), 2001);
    EXPECT_EQ(got.front(), "A0");
    EXPECT_EQ(got[1999], "A1999");
    EXPECT_EQ(got.back(), "B");
    EXPECT_EQ(controller->done(), 2);
}

TEST_F(SearchEngineTest, HistoryAndThePlaceholderKeyword)
{
    fake.route("/h", FakeResponse::text(provideJson("H")));
    addApi("h", fake.url("/h?wd="));
    search("a");
    // The spaces around the keyword are kept: the history stores " b " as it was searched.
    search(" b ");
    search("a");
    // The history may reach the file after the last answer was counted, so it is polled. The
    // second search for "a" leaves a single entry for it.
    EXPECT_TRUE(test::spinUntil([] {
        const auto text = await(JsonFileStore::read("searchlishi"));
        return text && *text == R"(["a"," b "])";
    }));

    // the placeholder chip: no request, no history entry, previous results stay
    fake.clearRequests();
    state().setSearchKeyword(VideoSearchController::PlaceholderKeyword);
    await(controller->runVideoSearch());
    // Time for a stray request or history write to show itself before the checks that nothing
    // happened.
    QTest::qWait(100);
    EXPECT_TRUE(fake.requestsTo("/h").isEmpty());
    EXPECT_EQ(titles(), QStringList({"H"}));
    EXPECT_EQ(*await(JsonFileStore::read("searchlishi")), R"(["a"," b "])");
}

TEST_F(SearchEngineTest, RouteArgumentStartsARunAndCloseClearsTheState)
{
    fake.route("/r", FakeResponse::text(provideJson("路由片")));
    addApi("r", fake.url("/r?wd="));
    controller->startWithArguments(QVariantMap{{"name", "路由"}});
    EXPECT_FALSE(controller->autofocus());
    EXPECT_EQ(state().searchFieldText(), "路由");
    // total() must be 1, since done() >= total() already holds at 0 of 0 while the rows are still
    // being read.
    EXPECT_TRUE(test::spinUntil([&] { return controller->searching() && controller->done() >= controller->total() && controller->total() == 1; }));
    EXPECT_EQ(titles(), QStringList({"路由片"}));

    const Json args = controller->watchArguments("路由片", "cover", 0);
    // The cover is the one passed in and not the hit's own "p", while source and detail address
    // come from the hit at index 0. The last five keys are null because an API hit has no web
    // rules.
    EXPECT_EQ(args.dump(), R"({"name":"路由片","imgurl":"cover","laiyuan":"r","detailurl":"http://d/?ids=1","detailua":"dua","searchUrl":null,"detaillist":null,"detailxl":null,"detailjs":null,"detailjsurl":null})");

    auto other = std::make_unique<VideoSearchController>();
    // Neither a name that is no string nor an argument that is no map starts a run; the field then
    // keeps its autofocus.
    other->startWithArguments(QVariantMap{{"name", 5}});
    other->startWithArguments(QVariant(QStringLiteral("x")));
    EXPECT_TRUE(other->autofocus());
    // The results are shared between controllers but searching() is not: the first controller's
    // run does not show here.
    EXPECT_FALSE(other->searching());

    // Closing one controller empties the shared state, keyword included, so the next visit starts
    // blank.
    controller->close();
    EXPECT_TRUE(state().searchResults().empty());
    EXPECT_EQ(state().searchKeyword(), "");
    EXPECT_FALSE(controller->searching());
}
