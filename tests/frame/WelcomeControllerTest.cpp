/*
 * Drives the welcome route against a local fake server and checks where the user ends up. Opening
 * "/lanjie" first probes the portals; once one answers, the controller asks for the start switch
 * and emits switchDecided, with true when the user is held there. The fixture records these
 * decisions and counts quits, while the tests read the navigator stack, the sources flag and the
 * subscription table. Answers must be registered before the page is opened, because opening it
 * starts the requests.
 */
#include "StartupTestSupport.h"

#include "frame/database/VideoSchema.h"
#include "frame/welcome/WelcomeController.h"

using namespace yj;
using namespace yj::test;
using nlohmann::ordered_json;

namespace {

QString title() { return FrameSettings::instance().appTitleText(); }

class WelcomeControllerTest : public StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        // Set after the base SetUp, so that this address is the one in force when a test opens the
        // page.
        ConfigGlobals::instance().setServiceBaseUrl(fake.url("/"));
        WelcomeController::setQuitHandler([this] { ++quits; });
    }
    void TearDown() override
    {
        // The handler captures this fixture and is held statically, so it has to go before the
        // fixture is destroyed.
        WelcomeController::setQuitHandler(nullptr);
        StartupFixture::TearDown();
    }

    // Connects after the route is open, which works because the decision waits on network replies
    // and arrives later, from the event loop.
    WelcomeController *openWelcome()
    {
        auto *c = openRoute<WelcomeController>("/lanjie");
        QObject::connect(c, &WelcomeController::switchDecided, &recorder, [this](bool held) { decisions.append(held); });
        return c;
    }
    // Returns at once if a decision is already recorded, so a test that opens the page twice must
    // clear decisions in between.
    bool waitDecided(int ms = 5000) { return spinUntil([this] { return !decisions.isEmpty(); }, ms); }
    // Sends the list as text on purpose: a reply typed as JSON counts as malformed, even when its
    // content is valid.
    void serveSwitch(const ordered_json &list, int delayMs = 0)
    {
        answers.insert("kouling", FakeResponse::text(QByteArray::fromStdString(list.dump())).withDelay(delayMs));
    }
    QStringList stack() const { return Navigator::instance().stackNames(); }

    QObject recorder;
    QList<bool> decisions;
    int quits = 0;
};

// The start-switch table: which answers hold the user on the welcome page.
struct SwitchCase {
    // Also becomes the test's name suffix, so it must be unique and hold just letters, digits and
    // underscores.
    const char *name;
    // A function rather than a value, so that title() is read when the test runs and not while the
    // table is being built.
    std::function<ordered_json()> list;
    int delayMs;
    bool held;
};

class StartSwitchTable : public WelcomeControllerTest, public ::testing::WithParamInterface<SwitchCase> {};

// Comparing the whole list also proves that a single decision was made by then. The sources flag
// is expected whether the user is held or sent on.
TEST_P(StartSwitchTable, HoldsOnlyOnAMatchingEntryInTime)
{
    const auto &c = GetParam();
    serveSwitch(c.list(), c.delayMs);
    openWelcome();
    ASSERT_TRUE(waitDecided()) << c.name;
    EXPECT_EQ(decisions, QList<bool>{c.held});
    EXPECT_EQ(stack(), QStringList{c.held ? "/lanjie" : "/"});
    EXPECT_TRUE(hasSourcesFlag());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StartSwitchTable,
    ::testing::Values(
        SwitchCase{"match", [] { return ordered_json::array({{{"kouling", title().toStdString()}, {"type", 500}}}); }, 0, true},
        SwitchCase{"type_as_text",
                   [] { return ordered_json::array({{{"kouling", title().toStdString()}, {"type", "500"}}}); }, 0, false},
        SwitchCase{"type_501", [] { return ordered_json::array({{{"kouling", title().toStdString()}, {"type", 501}}}); }, 0, false},
        SwitchCase{"other_title", [] { return ordered_json::array({{{"kouling", "别的应用"}, {"type", 500}}}); }, 0, false},
        SwitchCase{"match_third_then_more",
                   [] {
                       // The first two entries fail on the title and the fourth on its type. The
                       // third matches, so neither the misses before it nor the one after it
                       // change the result.
                       return ordered_json::array({{{"kouling", "a"}, {"type", 1}},
                                                   {{"kouling", "b"}, {"type", 500}},
                                                   {{"kouling", title().toStdString()}, {"type", 500}},
                                                   {{"kouling", title().toStdString()}, {"type", 1}}});
                   },
                   0, true},
        // The switch only holds when it answers within its 1 s.
        SwitchCase{"match_after_a_second",
                   [] { return ordered_json::array({{{"kouling", title().toStdString()}, {"type", 500}}}); }, 1500, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A request that fails lets the user through, whereas an answer that arrives but cannot be read
// holds the user, as the next test shows.
TEST_F(WelcomeControllerTest, FailedSwitchRequestLeavesForTheMainTabs)
{
    openWelcome();
    ASSERT_TRUE(waitDecided());
    EXPECT_EQ(stack(), QStringList{"/"});
}

// The bodies break at three depths: no JSON at all, an object in place of the array, and an array
// whose entry is not an object.
TEST_F(WelcomeControllerTest, MalformedSwitchAnswerKeepsTheUserWithTheFlagSet)
{
    for (const QByteArray body : {QByteArray("not json"), QByteArray(R"({"kouling":1})"), QByteArray("[1]")}) {
        decisions.clear();
        answers.insert("kouling", FakeResponse::text(body));
        openWelcome();
        ASSERT_TRUE(waitDecided()) << body.constData();
        EXPECT_EQ(stack(), QStringList{"/lanjie"}) << body.constData();
        EXPECT_TRUE(hasSourcesFlag());
        // Cleared so that the next pass proves the flag was set again and not left over.
        SourcesFlag::instance().set(false);
    }
    // JSON-typed answers count as malformed too.
    decisions.clear();
    // The same empty array sent as text lets the user through in RunsAlsoWhenSourcesExist, so here
    // the reply's type alone makes the difference.
    answers.insert("kouling", FakeResponse::json("[]"));
    openWelcome();
    ASSERT_TRUE(waitDecided());
    EXPECT_EQ(stack(), QStringList{"/lanjie"});
}

TEST_F(WelcomeControllerTest, WritesThePublicSubscriptionOnce)
{
    // The chain already wrote it under the same address.
    ConfigGlobals::instance().setPublicSubscriptionUrl("http://127.0.0.1:9/public.json");
    insertRow(video_tables::Subscriptions, {{"dyname", "公共订阅"}, {"dyurl", "http://127.0.0.1:9/public.json"}, {"dyzz", ""}});
    openWelcome();
    ASSERT_TRUE(waitDecided());
    // The condition never holds, so this just runs the event loop for 50 ms and gives an unwanted
    // second row time to appear.
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(rows(video_tables::Subscriptions).size(), 1u);

    // An empty table gets the row, with the operator's contact.
    QSqlQuery(videoDatabaseHandle()).exec("DELETE FROM dingyue");
    decisions.clear();
    openWelcome();
    ASSERT_TRUE(waitDecided());
    // Waits for the row instead of reading it straight away, since the decision does not promise
    // that the write is done.
    ASSERT_TRUE(spinUntil([] { return rows(video_tables::Subscriptions).size() == 1; }));
    const auto row = rows(video_tables::Subscriptions)[0];
    EXPECT_EQ(row["dyname"], "公共订阅");
    EXPECT_EQ(row["dyurl"], "http://127.0.0.1:9/public.json");
    EXPECT_EQ(QString::fromStdString(row["dyzz"].get<std::string>()), FrameSettings::instance().operatorContact());
}

TEST_F(WelcomeControllerTest, NoNetworkShowsTheWarningAndAsksNothingMore)
{
    fake.route("/portal1", FakeResponse::status(503));
    fake.route("/portal2", FakeResponse::status(503));
    auto *c = openWelcome();
    ASSERT_TRUE(spinUntil([c] { return c->noNetwork(); }));
    // Gives a wrongly sent switch request 100 ms to reach the fake before its absence is checked.
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(fake.requestsTo("/api.php").isEmpty());
    EXPECT_FALSE(hasSourcesFlag());
    EXPECT_EQ(stack(), QStringList{"/lanjie"});
    c->quitApplication();
    EXPECT_EQ(quits, 1);
}

// A flag that is already set must not skip the switch request: one call is still made, and the
// empty list sends the user on.
TEST_F(WelcomeControllerTest, RunsAlsoWhenSourcesExist)
{
    SourcesFlag::instance().set(true);
    serveSwitch(ordered_json::array());
    openWelcome();
    ASSERT_TRUE(waitDecided());
    EXPECT_EQ(fake.requestsTo("/api.php").size(), 1);
    EXPECT_EQ(stack(), QStringList{"/"});
}

TEST_F(WelcomeControllerTest, RouteGoneWhileProbingIsHarmless)
{
    fake.route("/portal1", FakeResponse::html("<html></html>").withDelay(200));
    openWelcome();
    Navigator::instance().replaceAll("/kan");
    // Outlasts the 200 ms portal delay, so the probe's reply arrives after the route has been
    // replaced and must neither emit a decision nor touch the stack.
    spinUntil([] { return false; }, 400);
    EXPECT_TRUE(decisions.isEmpty());
    EXPECT_EQ(stack(), QStringList{"/kan"});
}

TEST_F(WelcomeControllerTest, SourceHubOpensAsAFirstRunDialog)
{
    // A matching entry keeps the welcome page open, so c is still in use when it opens the dialog.
    serveSwitch(ordered_json::array({{{"kouling", title().toStdString()}, {"type", 500}}}));
    auto *c = openWelcome();
    ASSERT_TRUE(waitDecided());
    c->openSourceHub();
    const auto &top = Navigator::instance().stack().last();
    EXPECT_EQ(top.kind, RouteKind::Dialog);
    EXPECT_EQ(top.page, QUrl(WelcomeController::SourceHubPage));
    EXPECT_EQ(top.arguments.value("firstRun"), QVariant(true));
}

} // namespace
