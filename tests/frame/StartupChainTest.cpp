/*
 * Runs the start-up chain from the splash route against a local fake server and checks the steps
 * it reports, the route it ends on, and the globals, stored values and database rows it leaves. A
 * test arranges answers, stored values and rows first, because opening the splash sets the chain
 * going; it then spins the event loop until the stack, a dialog, the pill or a stop reason shows
 * how far the chain came. The reports gather in one vector, which tests compare whole or from a
 * given text on. The chain, the navigator, the dialogs and the globals are singletons, so tests
 * read results from them and not from the splash controller.
 */
#include "LogCapture.h"
#include "frame/demo/DemoChecks.h"
#include "StartupTestSupport.h"

#include "frame/config/PublicSubscription.h"
#include "frame/database/VideoSchema.h"
#include "frame/splash/SplashController.h"
#include "platform/time/Clock.h"

#include <QSignalSpy>

using namespace yj;
using namespace yj::test;
using nlohmann::ordered_json;

namespace {

// One report of the chain. Progress is kept as a whole percent so that it compares exactly, and
// the defaulted comparison lets whole vectors of steps be checked with EXPECT_EQ.
struct Step {
    int percent;
    QString text;
    bool operator==(const Step &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Step.
// A failed comparison then prints "25 获取配置信息..." instead of raw bytes.
void PrintTo(const Step &s, std::ostream *os) { *os << s.percent << " " << s.text.toStdString(); }

class StartupChainTest : public StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        // The recorder is the context object of the connection: when it is destroyed with the
        // fixture, the connection goes too, and the chain singleton cannot call into a finished
        // test. Rounding matters because a product such as 0.29 * 100 lies just below 29 and a
        // plain cast would give 28.
        QObject::connect(&StartupChain::instance(), &StartupChain::stepReported, &recorder,
                         [this](double p, const QString &t) { steps.push_back({int(std::lround(p * 100)), t}); });
    }

    SplashController *startSplash() { return openRoute<SplashController>("/kaiping"); }

    // Compares the whole stack, so a dialog or an additional route on top of the expected one
    // keeps the wait going until it times out and returns false.
    bool waitForStack(const QStringList &names, int ms = 8000)
    {
        return spinUntil([&] { return Navigator::instance().stackNames() == names; }, ms);
    }
    // For runs that halt on a malformed answer: they never change the stack, so the stop reason is
    // the thing to wait for.
    bool waitForStop(int ms = 8000)
    {
        return spinUntil([] { return !StartupChain::instance().stopReason().isEmpty(); }, ms);
    }
    // The texts from the first occurrence of `from` on.
    std::vector<Step> stepsFrom(const QString &from) const
    {
        // Matches the text exactly. A text that was never reported gives an empty vector, so
        // front() on the result needs a check or a certain report.
        auto it = std::find_if(steps.begin(), steps.end(), [&](const Step &s) { return s.text == from; });
        return {it, steps.end()};
    }
    QStringList statusTexts() const
    {
        QStringList l;
        for (const auto &s : steps)
            l << s.text;
        return l;
    }
    // The id of the newest request, answered or not, and 0 when there was none. Wait for
    // dialogShowing() before calling it, or it may name no dialog or an earlier one.
    int openDialogId() const
    {
        const auto h = DialogService::instance().history();
        return h.isEmpty() ? 0 : h.last().id;
    }
    // Has to run before startSplash(). The body goes out through text(), because the chain stops
    // on the same body sent through json(), as the "json typed" case shows.
    void setConfig(const ordered_json &config)
    {
        answers.insert("pingguo", FakeResponse::text(QByteArray::fromStdString(config.dump())));
    }
    // Name and main address of each row, in table order; the backup address is left out, so tests
    // that care about it read the rows directly.
    QList<QPair<QString, QString>> parseRows() const
    {
        QList<QPair<QString, QString>> out;
        for (const auto &r : rows(video_tables::RemoteParseInterfaces))
            out.append({QString::fromStdString(r["bianma"].get<std::string>()),
                        QString::fromStdString(r["zhuurl"].get<std::string>())});
        return out;
    }

    QObject recorder;
    std::vector<Step> steps;
};

// The reports of a run in which the first line answers, the configuration arrives, no newer
// version is offered and the parse list loads. The last test also uses its length to tell a second
// run from the first.
const std::vector<Step> HappyRun = {
    {5, "检测最优线路中..."}, {10, "检测线路1..."}, {15, "线路检测完成"}, {25, "获取配置信息..."},
    {45, "配置信息获取成功"}, {55, "检查版本更新..."}, {65, "版本已是最新"}, {75, "加载中..."},
    {85, "加载解析配置..."}, {95, "解析配置加载完成"}, {100, "加载完成"},
};

TEST_F(StartupChainTest, FullRunOnEmptyDatabaseEndsOnWelcomePage)
{
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    EXPECT_EQ(steps, HappyRun);

    // Globals and stored values filled on the way.
    auto &g = ConfigGlobals::instance();
    // The body of the first line is the base address itself. It is set for this run and stored
    // under "fuwuurl", from where a later start takes it when no line answers.
    EXPECT_EQ(g.serviceBaseUrl(), fake.url("/"));
    EXPECT_EQ(stored("fuwuurl"), fake.url("/"));
    // The two line addresses for the next start, joined by "|"; a stored pair is tried ahead of
    // the built-in one.
    EXPECT_EQ(stored("rsaurl"), "http://a/1.txt|http://b/2.txt");
    EXPECT_EQ(g.publicSubscriptionUrl(), "http://127.0.0.1:9/public.json");
    EXPECT_EQ(g.announcementConfig()["title"], "公告");

    // The parse list replaced the table, in order, with both addresses.
    const auto parse = rows(video_tables::RemoteParseInterfaces);
    ASSERT_EQ(parse.size(), 2u);
    EXPECT_EQ(parse[0], (ordered_json{{"bianma", "线路A"}, {"zhuurl", "http://p1/?url="}, {"beiurl", "http://p1b/?url="}}));
    EXPECT_EQ(parse[1], (ordered_json{{"bianma", "线路B"}, {"zhuurl", "http://p2/?url="}, {"beiurl", ""}}));

    // The public subscription row was written once.
    ASSERT_TRUE(spinUntil([] { return rows(video_tables::Subscriptions).size() == 1; }));
    EXPECT_EQ(rows(video_tables::Subscriptions)[0]["dyname"], "公共订阅");

    // The configuration request carries the application identifier.
    const auto cfg = fake.requestsTo("/api.php");
    ASSERT_FALSE(cfg.isEmpty());
    EXPECT_EQ(cfg.first().query("appid"), FrameSettings::instance().appId());

    // The real delays of the chain (scaled in this test).
    const QList<int> delays = Clock::requested();
    // The clock lists delays as they were asked for, before scaling, so the real figures can be
    // checked although the test does not wait that long.
    for (int ms : {4000, 500, 1000})
        EXPECT_TRUE(delays.contains(ms)) << ms;
    // The pause of 500 ms occurs twice in a full run; contains() above would not notice if one of
    // them went missing.
    EXPECT_EQ(delays.count(500), 2);
}

TEST_F(StartupChainTest, WithAStoredSourceTheMainTabsFollow)
{
    insertRow(video_tables::ApiSources, {{"name", "源"}, {"searchurl", "http://x/api.php"}});
    // The flag is worked out from the table, so the row goes in first and the result is awaited
    // before the splash opens. The assertion below separates a wrong flag from a wrong route.
    await(VideoDatabase::computeHasSources());
    ASSERT_TRUE(hasSourcesFlag());
    QSignalSpy replaced(&Navigator::instance(), &Navigator::replaced);
    startSplash();
    ASSERT_TRUE(waitForStack({"/"}));
    // The condition is never true, so this always waits the full 100 ms and gives a surplus
    // navigation time to show up in the count.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(replaced.count(), 2); // "/kaiping", then "/" once
}

TEST_F(StartupChainTest, FailedConfigurationSkipsTheUpdateCheck)
{
    answers.remove("pingguo");
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    // A failed configuration puts the chain on a shorter scale: 40 instead of 45 for the
    // configuration, no version steps at all, and the parse list at 50 and 60 instead of 85 and
    // 95.
    const std::vector<Step> tail = {{25, "获取配置信息..."}, {40, "配置获取失败，使用本地配置"}, {50, "加载解析配置..."},
                                    {60, "解析配置加载完成"}, {100, "加载完成"}};
    EXPECT_EQ(stepsFrom("获取配置信息..."), tail);
    EXPECT_FALSE(statusTexts().contains("检查版本更新..."));
    // The failure was reported.
    EXPECT_FALSE(fake.requestsTo("/error.php").isEmpty());
}

TEST_F(StartupChainTest, UpdateOfferedAndPostponed)
{
    setConfig(configJson("3.1.1"));
    startSplash();
    ASSERT_TRUE(spinUntil([] { return StartupChain::instance().dialogShowing(); }));
    EXPECT_FALSE(StartupChain::instance().pillVisible());
    const auto request = DialogService::instance().history().last();
    EXPECT_EQ(request.title, "发现新版本");
    // The 4 s timer fires while the dialog is open: the pill stays hidden.
    spinUntil([] { return false; }, 80);
    EXPECT_FALSE(StartupChain::instance().pillVisible());

    DialogService::instance().answer(openDialogId(), "下次再说");
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    // Postponing adds a step of its own at 75, so what follows moves up against the normal run:
    // "加载中..." comes at 85 instead of 75, and the loaded parse list at 100 instead of 95. That is
    // why 100 appears twice.
    const std::vector<Step> tail = {{55, "检查版本更新..."}, {65, "发现新版本"}, {75, "跳过更新，继续加载"},
                                    {85, "加载中..."},      {95, "加载解析配置..."}, {100, "解析配置加载完成"},
                                    {100, "加载完成"}};
    EXPECT_EQ(stepsFrom("检查版本更新..."), tail);
    EXPECT_TRUE(links.opened.isEmpty());
}

// The update-dialog table: which versions are offered and how.
struct UpdateCase {
    const char *version;
    // Kept as JSON so that a case can hold either the text "true" or the boolean true, which the
    // chain treats differently.
    ordered_json open;
    bool offered;
    // Read only when the version is offered; the test returns early for the others.
    bool forced;
};

class UpdateTable : public StartupChainTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateTable, OffersOnlyNewerVersions)
{
    const auto &c = GetParam();
    auto config = configJson(c.version);
    config["update"]["open"] = c.open;
    setConfig(config);
    startSplash();
    // With nothing to offer the chain runs to its end, so the missing dialog is judged only after
    // the welcome page is reached.
    if (!c.offered) {
        ASSERT_TRUE(waitForStack({"/lanjie"}));
        EXPECT_TRUE(statusTexts().contains("版本已是最新"));
        EXPECT_TRUE(DialogService::instance().history().isEmpty());
        return;
    }
    ASSERT_TRUE(spinUntil([] { return StartupChain::instance().dialogShowing(); }));
    const int id = openDialogId();
    // The id of a dialog request is also the id of its route, which is how the arguments handed to
    // the dialog page can be read from the navigator.
    const QVariantMap args = Navigator::instance().argumentsOf(id);
    EXPECT_EQ(args.value("forced").toBool(), c.forced);
    // A forced update leaves no way round it: the dialog cannot be dismissed and its second button
    // has no text.
    EXPECT_EQ(args.value("dismissible").toBool(), !c.forced);
    EXPECT_EQ(args.value("secondText").toString(), c.forced ? QString() : QStringLiteral("下次再说"));
    EXPECT_EQ(args.value("content").toString(), "修复若干问题");

    // "立即更新" opens the address elsewhere; the user stays with the pill.
    DialogService::instance().answer(id, "立即更新");
    ASSERT_TRUE(spinUntil([this] { return !links.opened.isEmpty(); }));
    EXPECT_EQ(links.opened, QStringList{"https://example.com/app"});
    EXPECT_FALSE(StartupChain::instance().dialogShowing());
    EXPECT_TRUE(spinUntil([] { return StartupChain::instance().pillVisible(); }));
    // Leaves time for a chain that went on after the answer to be caught; the stack and the
    // reported texts below must still be those of the waiting splash.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/kaiping"});
    EXPECT_FALSE(statusTexts().contains("加载中..."));
}

// The running version is 3.1.0. So 3.1.1 is offered through its third number, 3.10.0 because 10 is
// above 1, and 3.1 is not newer. The text "true" forces an update only when the version is newer:
// with 3.1.0 itself no dialog appears.
INSTANTIATE_TEST_SUITE_P(
    Versions, UpdateTable,
    ::testing::Values(UpdateCase{"3.1.1", "false", true, false}, UpdateCase{"3.0.9", "false", false, false},
                      UpdateCase{"3.1", "false", false, false}, UpdateCase{"3.1.0", "true", false, false},
                      UpdateCase{"3.10.0", "true", true, true},
                      // Numbers per component: 4.0 is newer, 3.0.10 is not.
                      UpdateCase{"4.0", "false", true, false}, UpdateCase{"3.0.10", "false", false, false},
                      // A JSON boolean is not the text "true": offered, not forced.
                      UpdateCase{"3.2.0", true, true, false}));

TEST_F(StartupChainTest, DismissingTheDialogLeavesThePillAsTheWayOn)
{
    setConfig(configJson("3.2"));
    startSplash();
    ASSERT_TRUE(spinUntil([] { return StartupChain::instance().dialogShowing(); }));
    // Dismissing gives no button text, so the chain is told neither to update nor to postpone. It
    // stays on the splash and shows the pill.
    DialogService::instance().dismiss(openDialogId());
    ASSERT_TRUE(spinUntil([] { return StartupChain::instance().pillVisible(); }));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/kaiping"});
    StartupChain::instance().skip();
    // Checked without spinning, because skip() changes the stack before it returns.
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/lanjie"});
}

TEST_F(StartupChainTest, UpdateAddressThatIsNotHttpIsNotOpened)
{
    // A version far above the running one makes sure the dialog appears, so that the address is
    // really put to use by the answer.
    auto config = configJson("9.0");
    config["update"]["url"] = "file:///etc/passwd";
    setConfig(config);
    startSplash();
    ASSERT_TRUE(spinUntil([] { return StartupChain::instance().dialogShowing(); }));
    DialogService::instance().answer(openDialogId(), "立即更新");
    // A refused address gives no signal to wait for, hence a fixed wait before looking at the
    // opened links.
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(links.opened.isEmpty());
}

// Service-line fallbacks.
TEST_F(StartupChainTest, BackupLineIsTriedWhenTheFirstFails)
{
    fake.route("/line1.txt", FakeResponse::status(500));
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    // Only the first four reports differ in kind from the normal run: the switch to the second
    // line adds a step at 12, and detection ends at 17 instead of 15.
    EXPECT_EQ(std::vector<Step>(steps.begin(), steps.begin() + 4),
              (std::vector<Step>{{5, "检测最优线路中..."}, {10, "检测线路1..."}, {12, "切换备用线路..."}, {17, "线路检测完成"}}));
    EXPECT_EQ(ConfigGlobals::instance().serviceBaseUrl(), fake.url("/"));
}

// Bodies that are no usable base address count as a failed line.
class BadLineBody : public StartupChainTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(BadLineBody, CountsAsAFailedLine)
{
    const QByteArray body = GetParam();
    // The parameter "JSON" is a marker and not a body: it selects an answer sent as JSON. The
    // other values are sent as they stand, as text.
    fake.route("/line1.txt", body == "JSON" ? FakeResponse::json(R"({"a":1})") : FakeResponse::text(body));
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    EXPECT_TRUE(statusTexts().contains("切换备用线路..."));
    EXPECT_EQ(ConfigGlobals::instance().serviceBaseUrl(), fake.url("/"));
}

// The bodies cover an empty answer, other schemes and plain words. The last one begins like a
// usable address but goes on after a line break, and it is rejected as a whole instead of being
// cut at the break.
INSTANTIATE_TEST_SUITE_P(Bodies, BadLineBody,
                         ::testing::Values("", "JSON", "file:///etc/", "javascript:alert(1)", "not an address",
                                           "http://host/\r\nX-Evil: 1"));

TEST_F(StartupChainTest, NoLineAndNoStoredAddressStillReachesTheEnd)
{
    fake.route("/line1.txt", FakeResponse::status(404));
    fake.route("/line2.txt", FakeResponse::status(404));
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    // Gives -1 for a text that was never reported, so a missing step fails the comparison instead
    // of calling front() on an empty vector.
    const auto at = [&](const QString &t) {
        auto s = stepsFrom(t);
        return s.empty() ? -1 : s.front().percent;
    };
    EXPECT_EQ(at("使用本地配置"), 15);
    EXPECT_EQ(at("配置获取失败，使用本地配置"), 40);
    // With no line and no stored address the base address becomes the text "error". The
    // configuration step then counts as failed without a request being sent, as the next check
    // shows.
    EXPECT_EQ(ConfigGlobals::instance().serviceBaseUrl(), "error");
    EXPECT_TRUE(fake.requestsTo("/api.php").isEmpty());
}

TEST_F(StartupChainTest, StoredAddressIsUsedWhenNoLineAnswers)
{
    store("fuwuurl", fake.url("/"));
    fake.route("/line1.txt", FakeResponse::status(404));
    fake.route("/line2.txt", FakeResponse::status(404));
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    EXPECT_TRUE(statusTexts().contains("使用本地配置"));
    EXPECT_EQ(ConfigGlobals::instance().serviceBaseUrl(), fake.url("/"));
    // The stored address is good enough to fetch the configuration, so only the line detection
    // falls back and the rest of the run is a normal one.
    EXPECT_TRUE(statusTexts().contains("配置信息获取成功"));
}

TEST_F(StartupChainTest, StoredPairFailingFallsBackToTheBuiltInPair)
{
    store("rsaurl", fake.url("/gone1.txt") + "|" + fake.url("/gone2.txt"));
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    // The text appears once for each pair: first for the stored one, then for the built-in one.
    // Both stored addresses have to fail before the built-in pair gets its turn.
    EXPECT_EQ(statusTexts().count("检测线路1..."), 2);
    EXPECT_EQ(fake.requestsTo("/gone2.txt").size(), 1);
    EXPECT_EQ(fake.requestsTo("/line1.txt").size(), 1);
}

TEST_F(StartupChainTest, StoredPairIsUsedFirst)
{
    fake.route("/mine.txt", FakeResponse::text(fake.url("/").toUtf8()));
    store("rsaurl", fake.url("/mine.txt") + "|" + fake.url("/gone.txt"));
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    EXPECT_EQ(fake.requestsTo("/mine.txt").size(), 1);
    EXPECT_TRUE(fake.requestsTo("/line1.txt").isEmpty());
}

TEST_F(StartupChainTest, StoredPairWithoutSeparatorDoesNotStopStartUp)
{
    store("rsaurl", fake.url("/only.txt"));
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    // The reports equal those of a normal run, with a single line detection, so a stored value
    // without "|" is passed over without a step of its own and the built-in pair is used.
    EXPECT_EQ(steps, HappyRun);
    EXPECT_EQ(fake.requestsTo("/line1.txt").size(), 1);
}

// Malformed answers stop the chain where they are met; the pill leads on.
struct MalformedCase {
    const char *name;
    // Runs in the test body before the splash opens and puts the bad answer in place on the
    // fixture it is given.
    std::function<void(StartupChainTest &)> arrange;
    // Whether the announcement had already been taken over when the chain met the bad member.
    bool announcementSet;
    bool publicSubscriptionSet = false; // `dyurl` came before the bad member
};

class MalformedAnswers : public StartupChainTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedAnswers, StopTheChainAndKeepTheOldParseRows)
{
    // An old row in the table shows that a stopped chain has neither cleared nor replaced the
    // parse list.
    insertRow(video_tables::RemoteParseInterfaces, {{"bianma", "旧"}, {"zhuurl", "http://old/"}, {"beiurl", ""}});
    GetParam().arrange(*this);
    startSplash();
    ASSERT_TRUE(waitForStop()) << GetParam().name;
    EXPECT_TRUE(spinUntil([] { return StartupChain::instance().pillVisible(); }));
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/kaiping"});
    EXPECT_EQ(parseRows(), (QList<QPair<QString, QString>>{{"旧", "http://old/"}}));
    EXPECT_EQ(!ConfigGlobals::instance().announcementConfig().empty(), GetParam().announcementSet);
    const QString publicUrl = QString::fromStdString(configJson()["dingding"]["dyurl"].get<std::string>());
    // The expected address is read from an unedited configuration, so the comparison tells whether
    // the good value had been taken over before the stop.
    EXPECT_EQ(ConfigGlobals::instance().publicSubscriptionUrl() == publicUrl, GetParam().publicSubscriptionSet);
    if (GetParam().publicSubscriptionSet) {
        // Waited for, since the row may be written after the chain has already stopped.
        EXPECT_TRUE(spinUntil([&] { return rows(video_tables::Subscriptions).size() == 1; }));
        EXPECT_EQ(rows(video_tables::Subscriptions).front()["dyurl"], publicUrl.toStdString());
    } else {
        EXPECT_TRUE(rows(video_tables::Subscriptions).empty());
    }

    StartupChain::instance().skip();
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/lanjie"});
}

// Serves a complete configuration with one edit, so that a case fails for that one member alone.
// The edit is captured by value because the lambda outlives this call: the case is built when the
// suite is set up and runs later in the test.
MalformedCase configCase(const char *name, std::function<void(ordered_json &)> edit, bool announcement,
                         bool publicSubscription = false)
{
    return {name,
            [edit](StartupChainTest &t) {
                auto c = StartupFixture::configJson();
                edit(c);
                t.answers.insert("pingguo", FakeResponse::text(QByteArray::fromStdString(c.dump())));
            },
            announcement, publicSubscription};
}

// The two flags follow the order in which the chain reads the configuration: cases that break
// "sharetxt" or "gonggao" stop before the announcement is set, a bad "dyurl" stops after it, and a
// missing "rsaurl", a bad "update" or a bad parse list stops after the public subscription too.
INSTANTIATE_TEST_SUITE_P(
    Answers, MalformedAnswers,
    ::testing::Values(
        MalformedCase{"not json", [](StartupChainTest &t) { t.answers.insert("pingguo", FakeResponse::text("<html>")); }, false},
        MalformedCase{"json typed",
                      [](StartupChainTest &t) {
                          t.answers.insert("pingguo", FakeResponse::json(QByteArray::fromStdString(StartupFixture::configJson().dump())));
                      },
                      false},
        MalformedCase{"a list", [](StartupChainTest &t) { t.answers.insert("pingguo", FakeResponse::text("[1,2]")); }, false},
        configCase("no sharetxt", [](ordered_json &c) { c.erase("sharetxt"); }, false),
        configCase("myshare not text", [](ordered_json &c) { c["sharetxt"]["myshare"] = 1; }, false),
        configCase("gonggao text", [](ordered_json &c) { c["gonggao"] = "公告"; }, false),
        configCase("dyurl not text", [](ordered_json &c) { c["dingding"]["dyurl"] = 1; }, true),
        configCase("no rsaurl", [](ordered_json &c) { c["dingding"].erase("rsaurl"); }, true, true),
        configCase("no update", [](ordered_json &c) { c.erase("update"); }, true, true),
        configCase("update url not text", [](ordered_json &c) { c["update"]["url"] = 3; }, true, true),
        configCase("version letters", [](ordered_json &c) { c["update"]["banbenhao"] = "3.a"; }, true, true),
        MalformedCase{"parse list object",
                      [](StartupChainTest &t) { t.answers.insert("jiexinew", FakeResponse::text(R"({"name":"x"})")); }, true, true},
        MalformedCase{"parse list json typed",
                      [](StartupChainTest &t) { t.answers.insert("jiexinew", FakeResponse::json(StartupFixture::parseListBody())); },
                      true, true},
        // A bad element late in the list: nothing of the list is written.
        MalformedCase{"parse element not object",
                      [](StartupChainTest &t) {
                          t.answers.insert("jiexinew", FakeResponse::text(R"([{"name":"a","parse":"http://p/"},7])"));
                      },
                      true, true}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "not json"
        // becomes "not_json". Two cases must not end up with the same name.
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST_F(StartupChainTest, FailedParseListKeepsTheOldRowsAndFinishes)
{
    insertRow(video_tables::RemoteParseInterfaces, {{"bianma", "旧"}, {"zhuurl", "http://old/"}, {"beiurl", ""}});
    // An error status is not a malformed answer: the chain leaves the table alone and goes on to
    // its end instead of stopping.
    answers.insert("jiexinew", FakeResponse::status(502));
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    EXPECT_FALSE(statusTexts().contains("解析配置加载完成"));
    EXPECT_EQ(stepsFrom("加载完成").front().percent, 100);
    EXPECT_EQ(parseRows().size(), 1);
}

TEST_F(StartupChainTest, SkipNavigatesExactlyOnce)
{
    // The delay keeps the configuration step waiting, so the pill appears and the skip happens
    // before the answer arrives.
    answers.insert("pingguo", FakeResponse::text("{}").withDelay(300));
    QSignalSpy replaced(&Navigator::instance(), &Navigator::replaced);
    startSplash();
    ASSERT_TRUE(spinUntil([] { return StartupChain::instance().pillVisible(); }));
    StartupChain::instance().skip();
    StartupChain::instance().skip();
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/lanjie"});
    EXPECT_TRUE(StartupChain::instance().timedOut());
    // Longer than the 300 ms delay, so the late answer comes in during the wait and has the chance
    // to cause a second navigation.
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(replaced.count(), 2); // the splash itself, then the skip
}

TEST_F(StartupChainTest, SkipAfterTheChainNavigatedDoesNothing)
{
    startSplash();
    ASSERT_TRUE(waitForStack({"/lanjie"}));
    // Created only after the chain has navigated, so it counts nothing but what skip() does.
    QSignalSpy replaced(&Navigator::instance(), &Navigator::replaced);
    StartupChain::instance().skip();
    EXPECT_EQ(replaced.count(), 0);
}

TEST_F(StartupChainTest, ChainOutlivesTheSplashRoute)
{
    // The parse list arrives long after the user skipped and the splash
    // controller is gone; the chain still fills the table.
    answers.insert("jiexinew", FakeResponse::text(parseListBody()).withDelay(300));
    startSplash();
    // Skipping waits for this step, so that the parse list is still on its way when the splash
    // goes.
    ASSERT_TRUE(spinUntil([] { return StartupChain::instance().statusText() == "加载解析配置..."; }));
    StartupChain::instance().skip();
    // The closed controller goes (deleteLater).
    EXPECT_TRUE(spinUntil([] { return ControllerRegistry::instance().find<SplashController>() == nullptr; }));
    ASSERT_TRUE(spinUntil([this] { return parseRows().size() == 2; }));
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/lanjie"});
    EXPECT_FALSE(StartupChain::instance().finished()); // skipped: no "加载完成"
}

TEST_F(StartupChainTest, PillAppearsAfterFourSecondsWhileLinesAreSlow)
{
    fake.route("/line1.txt", FakeResponse::text(fake.url("/").toUtf8()).withDelay(1500));
    startSplash();
    EXPECT_FALSE(StartupChain::instance().pillVisible());
    ASSERT_TRUE(spinUntil([] { return StartupChain::instance().pillVisible(); }));
    EXPECT_TRUE(StartupChain::instance().timedOut());
    // Below 0.3 the chain cannot have passed the request for the configuration at 0.25; the pill
    // comes from its own timer and not from progress.
    EXPECT_LT(StartupChain::instance().progress(), 0.3);
}

// One public subscription whichever way it is written; a changed address
// moves the existing row instead of being dropped.
TEST_F(StartupChainTest, PublicSubscriptionIsWrittenOnceAndFollowsTheAddress)
{
    const QString url = "http://127.0.0.1:9/public.json";
    const QString operatorContact = FrameSettings::instance().operatorContact();
    // Started but not awaited, so that the second call overlaps it. Both have to succeed and
    // together leave a single row.
    auto first = ensurePublicSubscription(url);
    EXPECT_TRUE(await(ensurePublicSubscription(url)));
    EXPECT_TRUE(await(std::move(first)));
    ASSERT_EQ(rows(video_tables::Subscriptions).size(), 1u);

    // The operator moved the public list: the one row now carries the new address.
    insertRow(video_tables::Subscriptions, {{"dyname", "我的"}, {"dyurl", "http://mine/"}, {"dyzz", "me"}});
    EXPECT_TRUE(await(ensurePublicSubscription("http://other/")));
    auto all = rows(video_tables::Subscriptions);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["dyname"], "公共订阅");
    EXPECT_EQ(all[0]["dyurl"], "http://other/");
    // The public row carries the operator's contact in "dyzz". The imported row further down has
    // the same name but another "dyzz", and its address is not moved.
    EXPECT_EQ(all[0]["dyzz"], operatorContact.toStdString());
    EXPECT_EQ(all[1]["dyurl"], "http://mine/");

    // An address that a user's own row already carries is left to that row.
    EXPECT_TRUE(await(ensurePublicSubscription("http://mine/")));
    all = rows(video_tables::Subscriptions);
    ASSERT_EQ(all.size(), 2u);
    // The public row stays where it was: moving it would put the address of the user's row into
    // the table twice.
    EXPECT_EQ(all[0]["dyurl"], "http://other/");

    // A row of that name imported from another address is the user's: it
    // keeps its address when the operator's address moves.
    QSqlQuery(videoDatabaseHandle()).exec("DELETE FROM dingyue");
    insertRow(video_tables::Subscriptions, {{"dyname", "公共订阅"}, {"dyurl", "http://imported/"}, {"dyzz", "别人"}});
    EXPECT_TRUE(await(ensurePublicSubscription("http://moved/")));
    all = rows(video_tables::Subscriptions);
    // The imported row also keeps a second row of the same name from being added beside it.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["dyurl"], "http://imported/");
    EXPECT_EQ(all[0]["dyzz"], "别人");
    QSqlQuery(videoDatabaseHandle()).exec("DELETE FROM dingyue");
    EXPECT_TRUE(await(ensurePublicSubscription("http://other/")));

    // A renamed public row keeps its address: no second row for that address.
    QSqlQuery(videoDatabaseHandle()).exec("DELETE FROM dingyue WHERE dyname = '我的'");
    // The statement has no condition because the public row written just above is the only one
    // left in the table.
    QSqlQuery(videoDatabaseHandle()).exec("UPDATE dingyue SET dyname = '我的'");
    EXPECT_TRUE(await(ensurePublicSubscription("http://other/")));
    EXPECT_EQ(rows(video_tables::Subscriptions).size(), 1u);
}

} // namespace

// The demo page's check: the stored marker, its log lines and the stack; a
// splash pushed again runs a second chain that never leaves for "/" again.
TEST_F(StartupChainTest, DemoCheckAndASecondChainRunThatNeverNavigates)
{
    insertRow(video_tables::ApiSources, {{"name", "源"}, {"searchurl", "http://x/api.php"}});
    await(VideoDatabase::computeHasSources());
    QSignalSpy replaced(&Navigator::instance(), &Navigator::replaced);
    startSplash();
    ASSERT_TRUE(waitForStack({"/"}));

    // The absent value has to come first, since nothing removes it again once a later case has
    // stored one. The expected log line is the stored value between asterisks, or null when there
    // is none.
    const struct {
        const char *stored; // nullptr: absent
        const char *line;
        bool navigates;
    } cases[] = {{nullptr, "*****null*****", false}, {"", "**********", false}, {"x", "*****x*****", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        if (c.stored)
            store("validstatus", c.stored);
        LogCapture logs;
        Navigator::instance().push("/demo");
        const bool navigated = await(checkValidStatus());
        EXPECT_EQ(navigated, c.navigates);
        const qsizetype at = LogCapture::indexOf(c.line);
        ASSERT_GE(at, 0);
        // The result is logged directly after the marker line. value() gives an empty string past
        // the end, so a missing line fails the comparison instead of reading out of range.
        EXPECT_EQ(LogCapture::lines().value(at + 1), c.navigates ? "*****true*****" : "*****false*****");
        EXPECT_EQ(Navigator::instance().currentRoute(), c.navigates ? "/kaiping" : "/demo");
    }
    // the splash is current: a second check does not push it again
    EXPECT_FALSE(await(checkValidStatus()));

    // the check started a second run, which ends without navigating
    const int replacedBefore = int(replaced.count());
    // The scope is the id of the topmost route, which is the splash that the check pushed, so the
    // new controller belongs to that route and not to the first splash.
    ControllerRegistry::instance().put<SplashController>(new SplashController, ControllerScope(Navigator::instance().topId()));
    // The first run already ended at 100, so the last percent alone proves nothing; more than the
    // eleven reports of one run have to be there as well.
    ASSERT_TRUE(spinUntil([&] { return !steps.empty() && steps.back().percent == 100 && steps.size() > HappyRun.size(); }));
    // Skipping after the second run has ended must not navigate either, so the count is taken
    // after both.
    StartupChain::instance().skip();
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(int(replaced.count()), replacedBefore);
    EXPECT_EQ(Navigator::instance().currentRoute(), "/kaiping");
}
