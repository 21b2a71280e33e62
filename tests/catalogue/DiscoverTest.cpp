// The discover tab's data: query joining, the JSON and RSS readers, the
// source list from the cache or the documents, categories, paging, stale
// replies, the switch and what a card opens.

#include "QuietController.h"
#include "HomeFixture.h"
#include "catalogue/discover/DiscoverController.h"
#include "catalogue/discover/DiscoverReaders.h"
#include "platform/navigation/Navigator.h"
#include "platform/threads/WorkerPriority.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>

using namespace yj;
using namespace yj::test;
using namespace yj::discover;
using Json = nlohmann::ordered_json;

namespace {

// Rows get consecutive ids from firstId and names made from them, so pageOf(3, 500) gives 片500 to
// 片502 and a test can tell from a name which answer it sees. A count of 0 gives an empty list.
QByteArray pageOf(int count, int firstId = 1)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"vod_id", firstId + i}, {"vod_name", "片" + std::to_string(firstId + i)}, {"vod_pic", "p"}});
    // The inner pair starts with a text, so the JSON library builds an object with the key "list"
    // and not an array.
    return QByteArray::fromStdString(Json{{"list", list}}.dump());
}

class DiscoverTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        // The pointer kept here is borrowed: once the registry closes the controller it may
        // dangle, which is why closeWhileReadIsHeld watches it through a QPointer.
        controller = ControllerRegistry::instance().put<DiscoverController>(new Quiet<DiscoverController>);
    }
    // Different names give different addresses on the one server, so a test can have several
    // sources side by side.
    QString cms(const QString &name = "cms") const { return fake.url("/" + name + "/api.php/provide/vod/"); }
    // A video-CMS with two top-level classes and one child, pages of `pageSize`.
    void routeCms(const QString &name = "cms", int pages = 1)
    {
        // The page count is captured by value because the handler runs long after this call has
        // returned.
        fake.route("/" + name + "/api.php/provide/vod/", [pages](const RecordedRequest &r) {
            // Classes 1 and 2 have parent 0 and are top level; class 6 has parent 1 and becomes a
            // second-level entry under it.
            if (r.query("ac") == "list")
                return FakeResponse::text(R"({"class":[{"type_id":1,"type_name":"电影","type_pid":0},{"type_id":2,"type_name":"剧集","type_pid":0},{"type_id":6,"type_name":"动作片","type_pid":1}]})");
            const int pg = r.query("pg").toInt();
            const int t = r.query("t").toInt();
            // Category and page can be read from the first id: category 1 starts at 1001 on page 1
            // and at 1021 on page 2, category 6 at 6001. A page past the last one is an empty
            // list, not an error.
            return FakeResponse::text(pageOf(pg <= pages ? 20 : 0, t * 1000 + (pg - 1) * 20 + 1));
        });
    }
    // The stored text is an array of source lists. The tests write a second, often empty, list
    // because a cache with one element is treated as missing.
    void cacheSources(const QString &stored) { store("search", stored); }
    // Needs names that are texts: get<std::string>() throws on a number, and the video reader does
    // pass a numeric name through. The rows of pageOf fit.
    QStringList videoNames() const
    {
        QStringList out;
        for (const Json &v : controller->videoList().rows())
            out << QString::fromStdString(v["vod_name"].get<std::string>());
        return out;
    }

    DiscoverController *controller = nullptr;
};

// Holds every answer of the discover tab on its worker until released, and
// notes whether the reading ran off the UI thread.
struct DiscoverReadGate {
    // "entered" counts the reads that have reached the gate, and "released" hands out one permit
    // per read. Counting semaphores let a test hold several reads at once and free them together.
    QSemaphore entered, released;
    // Set on a worker and read by the test's thread, hence atomic.
    std::atomic<bool> onUiThread{false};
    DiscoverReadGate()
    {
        // The hook is static and captures this gate, so it would outlive the gate's semaphores if
        // the destructor did not remove it.
        DiscoverController::setReadHoldForTests([this] {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                onUiThread = true;
            // Arrival is announced before the worker blocks, so when waitEntered returns the read
            // is still held and the test can look at the state in between.
            entered.release();
            released.acquire();
        });
    }
    ~DiscoverReadGate()
    {
        // a failed check leaves no worker waiting on a gate that is gone
        DiscoverController::setReadHoldForTests({});
        // The hook is already gone, so later reads do not stop here. The permits free reads that
        // are still blocked, and the wait lets them finish before the semaphores are destroyed.
        released.release(64);
        backgroundPool().waitForDone();
    }
    // tryAcquire does not block, and on success it uses up n arrivals. A second call therefore
    // waits for further reads and not for those already seen.
    bool waitEntered(int n = 1) { return spinUntil([&] { return entered.tryAcquire(n); }); }
};

// Starts a read with `start`, closes the page while the read is held, then
// lets the read finish: its answer is not applied, and the page goes once
// the events of its close have run. `rowsIfAlive` is what the list shows
// should the page still be there before it goes.
void closeWhileReadIsHeld(DiscoverController *controller, const std::function<void()> &start, int rowsIfAlive)
{
    // The gate has to exist before start() runs, or the read could pass without being held.
    DiscoverReadGate gate;
    // Becomes null when the page is destroyed; after the close the raw pointer must not be used.
    QPointer<DiscoverController> watched(controller);
    start();
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(gate.waitEntered());
    ControllerRegistry::instance().closeAll();
    // Earlier loads have logged the same line, so the count is taken while the read is still held
    // and compared once it has ended.
    const qsizetype applied = LogCapture::lines().filter("===== 解析出影片数量").size();
    gate.released.release();
    backgroundPool().waitForDone(); // the page is read
    QCoreApplication::sendPostedEvents();         // and its answer handed back
    EXPECT_EQ(LogCapture::lines().filter("===== 解析出影片数量").size(), applied);
    // Choosing a category has already emptied the list, so 0 rows are expected there; loading a
    // further page keeps the 20 that were shown.
    if (watched)
        EXPECT_EQ(watched->videoList().count(), rowsIfAlive);
    // Plain event processing can leave deferred deletes waiting until control returns to an outer
    // loop, so they are sent explicitly. It is repeated until the pointer is null.
    ASSERT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
}

} // namespace

TEST(DiscoverReadersTest, QueryJoinTable)
{
    // A "?" is added when the address has none, an "&" when a query already follows it, and
    // nothing when the address ends in "?". An empty address still gives "?ac=list&pg=1".
    const struct {
        const char *url, *joined;
    } cases[] = {
        {"http://a/api.php/provide/vod/?", "http://a/api.php/provide/vod/?ac=list&pg=1"},
        {"http://a/api.php/provide/vod/?k=1", "http://a/api.php/provide/vod/?k=1&ac=list&pg=1"},
        {"http://a/api.php/provide/vod/", "http://a/api.php/provide/vod/?ac=list&pg=1"},
        {"", "?ac=list&pg=1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(joinQuery(c.url, "ac=list&pg=1"), c.joined) << c.url;
    // ids are not encoded
    EXPECT_EQ(joinQuery("http://a/x", "ac=detail&ids=a b&c"), "http://a/x?ac=detail&ids=a b&c");
}

// The id is taken from type_id or else id and becomes a text, while pid keeps its JSON type and
// defaults to 0. A bad JSON element ends the reading but keeps the categories before it. In XML a
// name without CDATA becomes 未知, and a value broken by a newline is not matched, which is why the
// row with ids 5 and 6 expects 6. "<rss" inside a JSON name sends the text to the XML reader, and
// nothing is found.
TEST(DiscoverReadersTest, CategoryTable)
{
    const struct {
        const char *label;
        const char *answer;
        const char *expected; // the categories as JSON
    } cases[] = {
        {"pid 0 vs \"0\", type_id vs id", R"({"class":[{"type_id":1,"type_name":"A","type_pid":0},{"id":"7","name":"B","type_pid":"0"},{"type_name":"C"}]})",
         R"([{"id":"1","name":"A","pid":0},{"id":"7","name":"B","pid":"0"},{"id":"","name":"C","pid":0}])"},
        {"bad element keeps the ones before", R"({"class":[{"type_id":1,"type_name":"A"},5,{"type_id":2}]})",
         R"([{"id":"1","name":"A","pid":0}])"},
        {"empty class", R"({"class":[]})", "[]"},
        {"without class", R"({"list":[]})", "[]"},
        {"xml", "<rss><class><ty><type_id>3</type_id><type_name><![CDATA[综艺]]></type_name><type_pid>0</type_pid></class>"
                "<class><type_id>4</type_id><type_name>无CDATA</type_name><type_pid>x</type_pid></class></rss>",
         R"([{"id":"3","name":"综艺","pid":0},{"id":"4","name":"未知","pid":0}])"},
        {"xml block spans lines, inner patterns do not", "<rss>\n<class>\n<type_id>5\n</type_id><type_id>6</type_id>\n<type_pid>2</type_pid></class>\n</rss>",
         R"([{"id":"6","name":"未知","pid":2}])"},
        {"<rss inside json", R"({"class":[{"type_id":1,"type_name":"<rss>"}]})", "[]"},
        {"an opening without a closing", "<rss><class><type_id>1</type_id></class><class><type_id>2</type_id>", R"([{"id":"1","name":"未知","pid":0}])"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Comparing dumped text checks the member order too and tells the number 0 from the text
        // "0".
        EXPECT_EQ(Json(readCategories(QString::fromUtf8(c.answer))).dump(), std::string(c.expected));
    }
    // Only the number 0 marks a top-level category here; a source that sends "0" as text gets no
    // top-level entry from it.
    EXPECT_FALSE(isTopLevel({{"pid", "0"}}));
    EXPECT_TRUE(isTopLevel({{"pid", 0}}));
}

TEST(DiscoverReadersTest, VideoReaders)
{
    // Numbers such as 12 and 8.5 become texts and a null picture becomes empty, but the numeric
    // name 7 stays a number. Missing fields get the fixed defaults seen in the second row.
    const auto json = readVideos(R"({"list":[{"vod_id":12,"vod_name":"甲","vod_pic":null,"vod_score":8.5,"vod_year":2021},{"vod_name":7}]})");
    EXPECT_EQ(Json(json).dump(),
              R"([{"vod_id":"12","vod_name":"甲","vod_pic":"","vod_remarks":"更新中","vod_score":"8.5","vod_year":"2021"},)"
              R"({"vod_id":"","vod_name":7,"vod_pic":"","vod_remarks":"更新中","vod_score":"0.0","vod_year":"2024"}])");
    // The <id> 9 is not taken over: rows from XML have an empty vod_id. An empty <video> still
    // gives a row, made of defaults.
    const auto xml = readVideos("<rss><list><video><id>9</id><name><![CDATA[乙]]></name><pic>http://p</pic>"
                                "<note><![CDATA[HD]]></note><score>7</score></video><video></video></list></rss>");
    EXPECT_EQ(Json(xml).dump(),
              R"([{"vod_id":"","vod_name":"乙","vod_pic":"http://p","vod_remarks":"HD","vod_score":"7","vod_year":"2024"},)"
              R"({"vod_id":"","vod_name":"未知","vod_pic":"","vod_remarks":"更新中","vod_score":"0.0","vod_year":"2024"}])");
}

TEST_F(DiscoverTest, SourcesFromTheCacheOneChipPerAddress)
{
    routeCms();
    cacheSources(QString(R"([[{"name":"甲","searchurl":"%1?ac=detail&wd="},{"name":"同址","searchurl":"%1?wd="},{"searchurl":"http://other/x"}],)"
                         R"([{"name":"站","searchUrl":""},{"searchUrl":"http://site/"}]])").arg(cms()));
    await(controller->loadDiscoverSources());
    EXPECT_EQ(Json(controller->sources()).dump(),
              QString(R"([{"name":"甲","url":"%1"},{"name":"站","url":""},{"name":"站源码","url":"http://site/"}])").arg(cms()).toStdString());
    EXPECT_EQ(controller->selectedSourceIndex(), 0);
    EXPECT_EQ(controller->currentCategoryId(), "1");
    EXPECT_EQ(controller->videoList().count(), 20);
    // The categories are asked first, because the video request needs the id of the first
    // top-level category, here t=1.
    EXPECT_EQ(fake.requestsTo("/cms/api.php/provide/vod/").value(0).target, "/cms/api.php/provide/vod/?ac=list&pg=1");
    EXPECT_EQ(fake.requestsTo("/cms/api.php/provide/vod/").value(1).target, "/cms/api.php/provide/vod/?ac=detail&t=1&pg=1");
    EXPECT_EQ(fake.requestsTo("/cms/api.php/provide/vod/").size(), 2); // the default top category is not loaded twice
}

TEST_F(DiscoverTest, ACacheOfOneElementIsMissingAndDocumentsAreAsked)
{
    routeCms();
    // The outer array has a single element, so this cache is passed over although its source would
    // work.
    cacheSources(QString(R"([[{"name":"缓存","searchurl":"%1"}]])").arg(cms()));
    fake.route("/doc.json", FakeResponse::text(QString(R"({"apiyuan":[{"searchurl":"%1?wd="},{"name":"非CMS","searchurl":"http://x/other"}]})").arg(cms()).toUtf8()));
    // The entry has a CMS address, yet it adds no source: this document is sent through
    // FakeResponse::json, while the one that is used is sent as text.
    fake.route("/declared.json", FakeResponse::json(R"({"apiyuan":[{"name":"不用","searchurl":"http://y/api.php/provide/vod/"}]})"));
    addSubscription("声明", fake.url("/declared.json"));
    addSubscription("订阅名", fake.url("/doc.json"));
    await(controller->loadDiscoverSources());
    // The entry without a name takes the name of its subscription, its query is cut off, and 非CMS
    // is filtered out by its address.
    EXPECT_EQ(Json(controller->sources()).dump(), QString(R"([{"name":"订阅名","url":"%1"}])").arg(cms()).toStdString());
    EXPECT_EQ(fake.requestsTo("/doc.json").value(0).header("User-Agent"),
              "Mozilla/5.0 (Linux; Android 12; Redmi K30 Pro Build/SKQ1.220303.001; wv) AppleWebKit/537.36");

    // nothing at all: the error and the toast, lists kept
    cacheSources("");
    fake.route("/doc.json", FakeResponse::text("{}"));
    await(controller->loadDiscoverSources());
    // The source list ends up empty, but the 20 videos of the load before stay on show.
    EXPECT_TRUE(controller->sources().empty());
    EXPECT_TRUE(controller->hasError());
    EXPECT_FALSE(controller->isLoading());
    EXPECT_EQ(controller->videoList().count(), 20);
    EXPECT_TRUE(toasts().contains("没有找到可用的苹果CMS源"));
}

TEST_F(DiscoverTest, PagingAndFailedPages)
{
    // With a single page the server answers page 2 with an empty list, which is what ends the
    // paging below.
    routeCms("cms", 1);
    cacheSources(QString(R"([[{"name":"甲","searchurl":"%1"}],[]])").arg(cms()));
    await(controller->loadDiscoverSources());
    ASSERT_EQ(controller->videoList().count(), 20);
    EXPECT_TRUE(controller->hasMore()); // exactly 20 counts as more
    EXPECT_EQ(controller->page(), 1);

    // the grid reaches its end twice while the page loads: one request
    fake.clearRequests();
    // At 900 of 1000 the grid is close enough to its end to start loading. The second call comes
    // while that load is running and must not start another.
    controller->onGridScroll(900, 1000);
    controller->onGridScroll(950, 1000);
    EXPECT_TRUE(controller->showBackToTop());
    ASSERT_TRUE(spinUntil([&] { return !controller->isLoading(); }));
    EXPECT_EQ(fake.requests().size(), 1);
    EXPECT_EQ(fake.requests().value(0).query("pg"), "2");
    EXPECT_EQ(controller->videoList().count(), 20);
    EXPECT_FALSE(controller->hasMore());
    EXPECT_EQ(controller->page(), 2); // an empty page still counts
    // hasMore is false by now, so the call returns without a request.
    controller->loadMoreDiscoverVideos();
    EXPECT_EQ(fake.requests().size(), 1); // no more

    // a failed next page keeps everything; a failed first page clears
    routeCms("cms", 5);
    // With false the list starts again at page 1, which also makes hasMore true again; with true
    // the next page is added.
    await(controller->loadDiscoverVideos(false));
    ASSERT_TRUE(controller->hasMore());
    // The body is a good page of 20 rows. It is the way it is sent, through FakeResponse::json,
    // that makes the load fail.
    fake.route("/cms/api.php/provide/vod/", FakeResponse::json(pageOf(20)));
    await(controller->loadDiscoverVideos(true));
    EXPECT_EQ(controller->videoList().count(), 20);
    // The page number moves on only when a page has arrived, so a retry asks for page 2 again.
    EXPECT_EQ(controller->page(), 1);
    EXPECT_FALSE(controller->hasError());
    EXPECT_TRUE(LogCapture::lines().filter("===== 加载影片失败: ").size() == 1);
    // The same failure on a first page has nothing worth keeping: the rows go and the error view
    // takes over.
    await(controller->loadDiscoverVideos(false));
    EXPECT_EQ(controller->videoList().count(), 0);
    EXPECT_TRUE(controller->hasError());
    EXPECT_FALSE(controller->isLoading());
}

TEST_F(DiscoverTest, ChoicesChipsAndStaleReplies)
{
    // Both sources offer the same classes and the same video ids, so the source name has to be
    // checked as well to know whose rows are shown.
    routeCms("cms");
    routeCms("two");
    cacheSources(QString(R"([[{"name":"甲","searchurl":"%1"},{"name":"乙","searchurl":"%2"}],[]])").arg(cms(), cms("two")));
    await(controller->loadDiscoverSources());
    EXPECT_EQ(controller->selectedTopCategoryId(), "1");
    EXPECT_EQ(controller->subCategories().size(), 1);

    // re-choosing the current source or category sends nothing
    fake.clearRequests();
    controller->switchDiscoverSource(0);
    controller->selectCategory("1");
    // Gives a request that was wrongly started the chance to go out before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake.requests().isEmpty());

    // a second-level tap keeps its parent highlighted
    controller->selectCategory("6");
    // Category 6 has parent 1, so the top row stays on 1 while the current category changes.
    EXPECT_EQ(controller->selectedTopCategoryId(), "1");
    ASSERT_TRUE(spinUntil([&] { return !controller->isLoading(); }));
    EXPECT_EQ(videoNames().value(0), "片6001");

    // a slow answer of an earlier choice is dropped
    fake.route("/cms/api.php/provide/vod/", FakeResponse::text(pageOf(3, 500)).withDelay(300));
    // This request gets the delayed answer with 片500 to 片502. The switch on the next line makes it
    // out of date before it arrives.
    controller->selectCategory("2");
    controller->switchDiscoverSource(1);
    // Waits until the late answer has been thrown away; checking the rows sooner would prove
    // nothing about it.
    ASSERT_TRUE(spinUntil([&] { return LogCapture::contains("===== 丢弃过时的回复 ====="); }));
    ASSERT_TRUE(spinUntil([&] { return !controller->isLoading() && controller->videoList().count() == 20; }));
    EXPECT_EQ(videoNames().value(0), "片1001");
    EXPECT_EQ(controller->selectedSource()["name"], "乙");
}

TEST_F(DiscoverTest, SwitchAndWhatACardOpens)
{
    // This source speaks RSS for both requests, so the whole way from categories to card is run
    // through the XML readers.
    fake.route("/rss/api.php/provide/vod/", [](const RecordedRequest &r) {
        if (r.query("ac") == "list")
            return FakeResponse::text("<rss><class><type_id>1</type_id><type_name><![CDATA[电影]]></type_name><type_pid>0</type_pid></class></rss>", "text/xml");
        return FakeResponse::text("<rss><list><video><name><![CDATA[RSS片]]></name><pic>http://p</pic></video></list></rss>", "text/xml");
    });
    cacheSources(QString(R"([[{"name":"RSS","searchurl":"%1?"}],[]])").arg(fake.url("/rss/api.php/provide/vod/")));
    await(controller->loadDiscoverSources());
    ASSERT_EQ(controller->videoList().count(), 1);

    // The navigator is a singleton, so it is reset before a card is opened and again at the end of
    // the test.
    Navigator::instance().reset();
    const QVariantMap kan = controller->openDiscoverItem(0);
    EXPECT_EQ(kan["route"], "/kan");
    const QVariantMap args = kan["args"].toMap();
    EXPECT_EQ(args.size(), 6);
    EXPECT_EQ(args["name"], "RSS片");
    EXPECT_EQ(args["laiyuan"], "RSS");
    EXPECT_EQ(args["detailua"], "");
    // Rows read from RSS have no id, so the detail address ends in an empty "ids=".
    EXPECT_TRUE(args["detailurl"].toString().endsWith("/rss/api.php/provide/vod/?ac=detail&ids="));
    // The stored address ended in "?"; the source keeps it without the query mark.
    EXPECT_EQ(args["searchUrl"], fake.url("/rss/api.php/provide/vod/"));

    // the switch is stored as text and read back
    controller->toggleHomeSearch();
    ASSERT_TRUE(spinUntil([&] { return controller->homeSearch(); }));
    EXPECT_EQ(stored("homesearch"), "true");
    // The same card opens the search page instead of the player once the switch is on.
    EXPECT_EQ(controller->openDiscoverItem(0)["route"], "/sousuo");
    controller->toggleHomeSearch();
    ASSERT_TRUE(spinUntil([&] { return !controller->homeSearch(); }));
    EXPECT_EQ(stored("homesearch"), "false");
    // Two quick taps end where they started, also once both writes are done.
    controller->toggleHomeSearch();
    // The value turns over within the call and does not wait for the write, so the second tap
    // starts from the new state.
    EXPECT_TRUE(controller->homeSearch());
    controller->toggleHomeSearch();
    EXPECT_FALSE(controller->homeSearch());
    ASSERT_TRUE(spinUntil([&] { return stored("homesearch") == "false"; }));
    await(controller->loadHomeSearchSwitch());
    EXPECT_FALSE(controller->homeSearch());
    // A stored text such as "yes" reads as off; the switch itself writes "true" or "false".
    store("homesearch", "yes");
    await(controller->loadHomeSearchSwitch());
    EXPECT_FALSE(controller->homeSearch());
    Navigator::instance().reset();
}

TEST_F(DiscoverTest, AnswersAreReadOffTheUiThreadAndALateOneIsDropped)
{
    routeCms("cms");
    cacheSources(QString(R"([[{"name":"甲","searchurl":"%1"}],[]])").arg(cms()));
    {
        // the first load: categories, then the first page, each read on a worker
        DiscoverReadGate gate;
        // Not awaited on purpose: the load is to be looked at while its reads are held.
        controller->loadDiscoverSources();
        ASSERT_TRUE(gate.waitEntered());
        EXPECT_TRUE(controller->categories().empty());
        EXPECT_TRUE(controller->isLoading());
        // One permit lets the categories through. The next arrival at the gate is the first page,
        // so at that point there are three categories and still no videos.
        gate.released.release();
        ASSERT_TRUE(gate.waitEntered());
        EXPECT_EQ(controller->categories().size(), 3u);
        EXPECT_EQ(controller->videoList().count(), 0);
        gate.released.release();
        ASSERT_TRUE(spinUntil([&] { return !controller->isLoading(); }));
        EXPECT_EQ(videoNames().value(0), "片1001");
        EXPECT_FALSE(gate.onUiThread);
    }
    {
        // a tap on another category while the first tap's page is read: the
        // older page is dropped, whichever is read first
        DiscoverReadGate gate;
        controller->selectCategory("2");
        ASSERT_TRUE(gate.waitEntered());
        // Both reads are now held at once, which takes two free workers in the pool.
        controller->selectCategory("6");
        ASSERT_TRUE(gate.waitEntered());
        EXPECT_EQ(controller->videoList().count(), 0);
        // Both are freed together and may finish in either order; the result has to be the page of
        // category 6 each time.
        gate.released.release(2);
        ASSERT_TRUE(spinUntil([&] { return LogCapture::contains("===== 丢弃过时的回复 ====="); }));
        ASSERT_TRUE(spinUntil([&] { return !controller->isLoading() && controller->videoList().count() == 20; }));
        EXPECT_EQ(videoNames().value(0), "片6001");
        EXPECT_EQ(controller->currentCategoryId(), "6");
    }
    {
        // a source switch while the categories are read drops them
        routeCms("two");
        cacheSources(QString(R"([[{"name":"甲","searchurl":"%1"},{"name":"乙","searchurl":"%2"}],[]])").arg(cms(), cms("two")));
        // The new source list is loaded before the gate is set up, so this load runs through
        // unheld.
        await(controller->loadDiscoverSources());
        ASSERT_EQ(controller->sources().size(), 2u);
        DiscoverReadGate gate;
        // Gives the second source a single class of its own, so that its answer would show at once
        // if it were applied.
        fake.route("/two/api.php/provide/vod/", FakeResponse::text(R"({"class":[{"type_id":9,"type_name":"旧","type_pid":0}]})"));
        controller->switchDiscoverSource(1);
        ASSERT_TRUE(gate.waitEntered());
        routeCms("cms");
        // Going back to 甲 makes the held categories of 乙 out of date, and starts a second read
        // that is held as well.
        controller->switchDiscoverSource(0);
        ASSERT_TRUE(gate.waitEntered());
        gate.released.release(2);
        ASSERT_TRUE(gate.waitEntered()); // the first page of 甲
        gate.released.release();
        ASSERT_TRUE(spinUntil([&] { return !controller->isLoading() && controller->videoList().count() == 20; }));
        EXPECT_EQ(controller->selectedSource()["name"], "甲");
        // Two top-level categories are those of 甲; the dropped answer had just one.
        EXPECT_EQ(controller->topCategories().size(), 2);
        EXPECT_EQ(controller->currentCategoryId(), "1");
    }
    // the page closes while its answer is read: nothing arrives after
    closeWhileReadIsHeld(controller, [&] { controller->selectCategory("2"); }, 0);
}

TEST_F(DiscoverTest, ANextPageIsReadOffTheUiThreadLandsInOneStepAndALateOneIsDropped)
{
    // Four pages, so there is still a next page after page 2 for the later parts of this test.
    routeCms("cms", 4);
    cacheSources(QString(R"([[{"name":"甲","searchurl":"%1"}],[]])").arg(cms()));
    await(controller->loadDiscoverSources());
    ASSERT_EQ(controller->videoList().count(), 20);
    // Counts the inserts into the model, which tells one step of 20 rows from 20 steps of one.
    QSignalSpy inserted(controller->videos(), &QAbstractItemModel::rowsInserted);
    {
        // the grid reaches its end: the next page is read on a worker while
        // the list stays as it was, then lands as one insert
        DiscoverReadGate gate;
        controller->onGridScroll(900, 1000);
        ASSERT_TRUE(gate.waitEntered());
        // Several turns of the event loop give a row added too early the chance to show up before
        // the checks.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(controller->videoList().count(), 20);
        EXPECT_TRUE(controller->isLoading());
        EXPECT_EQ(controller->page(), 1);
        EXPECT_TRUE(inserted.isEmpty());
        gate.released.release();
        ASSERT_TRUE(spinUntil([&] { return !controller->isLoading(); }));
        EXPECT_FALSE(gate.onUiThread);
        ASSERT_EQ(inserted.size(), 1);
        // The signal carries the parent, the first row and the last row, so rows 20 to 39 follow
        // directly on the 20 already there.
        EXPECT_EQ(inserted.first().at(1).toInt(), 20);
        EXPECT_EQ(inserted.first().at(2).toInt(), 39);
        EXPECT_EQ(videoNames().value(19), "片1020");
        // Page 2 of category 1 starts at 1 * 1000 + (2 - 1) * 20 + 1 = 1021, right after 1020.
        EXPECT_EQ(videoNames().value(20), "片1021");
        EXPECT_EQ(controller->page(), 2);
    }
    // From here on the spy is expected to stay empty, so the insert of page 2 must not remain in
    // it.
    inserted.clear();
    {
        // another category is chosen while the next page is read: the page
        // is dropped whichever answer is read first, nothing is appended
        DiscoverReadGate gate;
        controller->loadMoreDiscoverVideos();
        ASSERT_TRUE(gate.waitEntered());
        // The count is taken before the new choice, so that exactly one further dropped answer can
        // be asked for.
        const qsizetype dropped = LogCapture::lines().filter("===== 丢弃过时的回复 =====").size();
        controller->selectCategory("2");
        ASSERT_TRUE(gate.waitEntered());
        gate.released.release(2);
        ASSERT_TRUE(spinUntil([&] {
            return LogCapture::lines().filter("===== 丢弃过时的回复 =====").size() == dropped + 1;
        }));
        ASSERT_TRUE(spinUntil([&] { return !controller->isLoading() && controller->videoList().count() == 20; }));
        // The workers finish first and their answers are then delivered, so a page that was
        // wrongly kept would be in the list by now.
        backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        // The first page of the new category replaces the rows without an insert signal, so an
        // entry here would mean that the old page was appended.
        EXPECT_TRUE(inserted.isEmpty());
        EXPECT_EQ(videoNames().value(0), "片2001");
        EXPECT_EQ(controller->videoList().count(), 20);
        EXPECT_EQ(controller->page(), 1);
    }
    // the page closes while its next page is read: nothing is appended
    closeWhileReadIsHeld(controller, [&] { controller->loadMoreDiscoverVideos(); }, 20);
    // The spy keeps its own records and can still be read, although the helper has waited for the
    // controller to be destroyed.
    EXPECT_TRUE(inserted.isEmpty());
}
