// The danmaku service side over a loopback danmaku service: settings, loading,
// feeding, the seeds and the clock, and sending.

#include "DanmakuServiceFake.h"
#include "PlaybackFixture.h"
#include "ScopedClockScale.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/BottomSheetService.h"
#include "playback/controllers/DanmakuController.h"
#include "playback/danmaku/DanmakuRenderer.h"
#include "playback/danmaku/DanmakuRows.h"
#include "playback/resolve/PlayUrlRules.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

using namespace yj;
using namespace yj::test;
using json = nlohmann::ordered_json;

namespace {

// Drives the danmaku controller against a loopback service and compares what it stores, shows and
// posts. A test sets the fake's answers, awaits a load or a send, then looks at the rows, the
// items the timeline fired, the toasts, the log and the top route. The settings come before
// everything else, since they carry the base address and the blocked words; without a base neither
// a load nor a send goes out. Rows reach the screen by a feed at a given position, while seeds
// wait in the timeline for its clock. The log capture, the navigator and the toast history are
// shared by the whole process and are reset between cases.
class Logs {
public:
    // Qt takes a plain function as its handler, hence the static members. Two of these must not be
    // alive at once: the second would store handler itself as the previous one, and a message
    // would then call it without end.
    Logs() { s_lines.clear(); s_previous = qInstallMessageHandler(&Logs::handler); }
    ~Logs() { qInstallMessageHandler(s_previous); }
    static bool has(const QString &part)
    {
        for (const auto &l : s_lines)
            if (l.contains(part))
                return true;
        return false;
    }
    static void clear() { s_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        // The line is kept first and then passed on, so captured messages still appear in the test
        // output.
        s_lines << msg;
        if (s_previous)
            s_previous(type, ctx, msg);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// What the timeline fired, as (text, time, colour, point size).
struct Fired {
    QString text;
    // The time the item carries in the timeline. For a row from the service this is the position
    // of the feed, not the time in the row.
    qint64 timeMs;
    QColor colour;
    int pointSize;
    // Compares the four fields, which lets a whole vector of fired items be checked at once, order
    // included.
    bool operator==(const Fired &) const = default;
};

class DanmakuControllerTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        service = std::make_unique<DanmakuServiceFake>(fake);
        danmaku = ControllerRegistry::instance().put(new DanmakuController, ProcessScope);
        // Collects the items of each state the timeline publishes, so fired grows over a test;
        // tests with several cases clear it themselves.
        danmaku->timeline().addListener([this](const DanmakuTimelineState &s) {
            for (const auto &i : s.itemsToShow)
                fired.push_back({i.view.text, i.timeMs, i.view.colour, i.view.pointSize});
        });
        Navigator::instance().reset();
        // With no announcement text the second seed falls back to its fixed wording, which the
        // clock tests rely on.
        ConfigGlobals::instance().setAnnouncementConfig(json::object());
    }
    void TearDown() override
    {
        Navigator::instance().reset();
        // The service was built on the base fixture's server, so it goes before the base is torn
        // down.
        service.reset();
        PlaybackFixture::TearDown();
    }

    // A page under the player page, the player page, and the composer sheet.
    int openComposer()
    {
        // A page below the player makes a pop too many visible: the top would become this page
        // instead of the player.
        Navigator::instance().pushPage(QUrl("qrc:/page/Home.qml"));
        playerRoute = Navigator::instance().pushPage(QUrl("qrc:/page/Player.qml"));
        const int sheet = BottomSheetService::instance().open(QUrl(DanmakuController::ComposerPage));
        // The controller has to know which route is the composer, so that a finished send closes
        // that one and not whatever is on top.
        danmaku->setComposerRouteId(sheet);
        return sheet;
    }
    static int topId() { return Navigator::instance().topId(); }

    std::unique_ptr<DanmakuServiceFake> service;
    DanmakuController *danmaku = nullptr;
    std::vector<Fired> fired;
    // Route of the player page, 0 until openComposer has pushed it.
    int playerRoute = 0;
};

// In a row, element 0 is the time in ms, element 2 the colour name and element 4 the text.
const json Rows = json::parse(R"([[1000, 0, "red", 0, "一"], [2000, 0, "white", 0, "二"]])");

} // namespace

// ---- settings and loading -----------------------------------------------------

TEST_F(DanmakuControllerTest, SettingsAndLoadInOneCallReachElementOnesAddress)
{
    service->setRows("剧名1", Rows);
    // One call does both steps: it fetches the settings while no base is known, then uses that
    // base for the load.
    await(danmaku->loadDanmaku("剧名1"));
    EXPECT_EQ(danmaku->danmakuBaseUrl(), service->base());
    EXPECT_EQ(danmaku->blockedWords(), "坏词|骂人");
    ASSERT_EQ(service->settingsRequests().size(), 1);
    ASSERT_EQ(service->loadRequests().size(), 1);
    EXPECT_EQ(service->loadRequests()[0].query("ac"), "dm");
    EXPECT_EQ(service->loadRequests()[0].query("id"), "剧名1");
    EXPECT_EQ(danmaku->rows(), Rows);

    // Once known, the settings are not asked again.
    await(danmaku->loadDanmaku("剧名2"));
    EXPECT_EQ(service->settingsRequests().size(), 1);
}

TEST_F(DanmakuControllerTest, TheIdIsOneQueryValue)
{
    // "#" and "&" in a video name neither cut nor split the query.
    const QString id = QStringLiteral("A&B #1?x=y 剧1");
    service->setRows(id, Rows);
    await(danmaku->loadDanmaku(id));
    ASSERT_EQ(service->loadRequests().size(), 1);
    EXPECT_EQ(service->loadRequests()[0].query("id"), id);
    EXPECT_EQ(danmaku->rows(), Rows);
    // The character takes three bytes in UTF-8, E5 89 A7, each escaped on its own, while the digit
    // 1 stays as it is.
    EXPECT_EQ(DanmakuController::loadAddress("http://h/dm/", "剧1"), "http://h/dm/?ac=dm&id=%E5%89%A71");
}

TEST_F(DanmakuControllerTest, AFailedSettingsRequestIsRetriedAtTheNextLoad)
{
    service->settingsAnswer = FakeResponse::status(500);
    await(danmaku->loadDanmaku("剧1"));
    EXPECT_TRUE(danmaku->danmakuBaseUrl().isEmpty());
    // The failed settings left no base address, so there was nowhere to send the load.
    EXPECT_TRUE(service->loadRequests().isEmpty());

    // This also puts a good settings answer back in place of the 500, which lets the next load
    // succeed.
    service->setBlockedWords("坏词");
    service->setRows("剧1", Rows);
    await(danmaku->loadDanmaku("剧1"));
    EXPECT_EQ(service->settingsRequests().size(), 2);
    EXPECT_EQ(danmaku->rows(), Rows);
}

TEST_F(DanmakuControllerTest, AFailedOrTimedOutLoadKeepsThePreviousRows)
{
    service->setRows("剧1", Rows);
    await(danmaku->loadDanmaku("剧1"));
    service->loads["剧2"] = FakeResponse::status(500);
    await(danmaku->loadDanmaku("剧2"));
    EXPECT_EQ(danmaku->rows(), Rows);
    service->loads["剧3"] = FakeResponse::hanging(); // 3 s time-out
    await(danmaku->loadDanmaku("剧3"));
    EXPECT_EQ(danmaku->rows(), Rows);
    // One request for each of the three titles: a failed load is not repeated by itself.
    EXPECT_EQ(service->loadRequests().size(), 3);
}

TEST_F(DanmakuControllerTest, ThePreviousEpisodesLateAnswerChangesNothing)
{
    const json second = json::parse(R"([[5, 0, "green", 0, "第二集"]])");
    service->setRows("剧1", Rows, 300);
    service->setRows("剧2", second);
    // Started but not awaited, so that the answer delayed by 300 ms is still open when the next
    // episode loads.
    auto late = danmaku->loadDanmaku("剧1");
    // Both requests must have reached the server first. Otherwise the second load could overtake
    // the first one and the late answer would not be tested.
    ASSERT_TRUE(fake.waitForRequests(int(fake.requests().size()) + 2)); // settings, then the late load
    await(danmaku->loadDanmaku("剧2"));
    EXPECT_EQ(danmaku->rows(), second);
    await(std::move(late)); // the late answer arrives now
    EXPECT_EQ(service->loadRequests().size(), 2);
    // Had the late answer been stored on arrival, the rows would now be those of the first
    // episode.
    EXPECT_EQ(danmaku->rows(), second);
}

TEST_F(DanmakuControllerTest, MalformedSettingsKeepThePreviousOnesAndAreLogged)
{
    Logs logs;
    // A good answer first, so that there are values the broken ones could overwrite.
    await(danmaku->loadDanmakuSettings());
    ASSERT_EQ(danmaku->danmakuBaseUrl(), service->base());
    const struct {
        const char *name;
        // Good settings are base64 text holding a JSON array whose element 1 is the object in use.
        // The cases fail one layer further in each time: base64, UTF-8, JSON, the length of the
        // array and the type of the element; the last has an object where the array belongs.
        QByteArray body;
    } cases[] = {
        {"not base64", "%%%not base64%%%"},
        {"not UTF-8", QByteArray("\xff\xfe[1,2]").toBase64()},
        {"not JSON", QByteArray("[{},{").toBase64()},
        {"one element", QByteArray(R"([{"danmuurl":"http://x/"}])").toBase64()},
        {"element 1 not an object", QByteArray(R"([{}, "http://x/"])").toBase64()},
        {"an object", QByteArray(R"({"danmuurl":"http://x/"})").toBase64()},
    };
    for (const auto &c : cases) {
        // Emptied for each case, or the line logged by an earlier one would satisfy the check.
        Logs::clear();
        service->settingsAnswer = FakeResponse::text(c.body);
        await(danmaku->loadDanmakuSettings());
        EXPECT_EQ(danmaku->danmakuBaseUrl(), service->base()) << c.name;
        EXPECT_EQ(danmaku->blockedWords(), "坏词|骂人") << c.name;
        EXPECT_TRUE(Logs::has("======弹幕: 设置")) << c.name;
    }
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(DanmakuControllerTest, LoadAnswersDecodeTextAndJsonAndMalformedOnesAreLogged)
{
    Logs logs;
    // A JSON body declared as text is decoded all the same.
    service->loads["剧1"] = FakeResponse::text(R"({"danmuku":[[1000,0,"red",0,"一"],[2000,0,"white",0,"二"]]})");
    await(danmaku->loadDanmaku("剧1"));
    ASSERT_EQ(danmaku->rows(), Rows);
    // Four ways to lack a usable list: no JSON at all, a danmuku that is text, an array at the
    // top, and an object without the key. Each leaves the rows of the first title in place.
    for (const QByteArray body : {QByteArray("<html>busy</html>"), QByteArray(R"({"danmuku":"x"})"),
                                  QByteArray(R"([1,2])"), QByteArray(R"({"rows":[]})")}) {
        Logs::clear();
        service->loads["剧2"] = FakeResponse::text(body);
        await(danmaku->loadDanmaku("剧2"));
        EXPECT_EQ(danmaku->rows(), Rows) << body.constData();
        EXPECT_TRUE(Logs::has("没有 danmuku")) << body.constData();
    }
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(DanmakuControllerTest, OnlyHttpBasesAreRequested)
{
    // Element 1 is well formed and has an address, so the scheme alone is the reason to turn it
    // down.
    const json list = {json::object(), {{"danmuurl", "file:///etc/passwd"}, {"pbwenben", ""}}};
    service->settingsAnswer = FakeResponse::text(QByteArray::fromStdString(list.dump()).toBase64());
    const auto before = fake.requests().size();
    await(danmaku->loadDanmaku("剧1"));
    EXPECT_EQ(fake.requests().size(), before + 1); // the settings only
    // For a send, a base that was turned down ends in the same toast as having no base.
    await(danmaku->sendDanmaku("好看", 0, {}));
    EXPECT_TRUE(spinUntil([] { return toasts() == QStringList{"弹幕接口获取失败"}; }));
}

// ---- feeding ------------------------------------------------------------------

TEST_F(DanmakuControllerTest, FeedShowsRowsUpToHalfASecondAheadAndStopsAtABadTime)
{
    Logs logs;
    danmaku->setRows(json::parse(R"([
        [12500, 0, "red",    0, "加五百"],
        [12501, 0, "red",    0, "加五百零一"],
        [12000, 0, "yellow", 0, "此刻"],
        [11999, 0, "red",    0, "已过"],
        ["12300", 0, "green", 0, "文本时间"],
        [12250.5, 0, "blue", 0, "实数时间"],
        ["12x", 0, "red",    0, "坏时间"],
        [12100, 0, "red",    0, "之后"]
    ])"));
    // At 12000 the window runs from 12000 to 12500, both ends included: 12500 is shown, 12501 and
    // 11999 are not. A time may also be digits in a text or a real number. "12x" ends the pass, so
    // the row at 12100 is not shown although it lies in the window.
    danmaku->feedServerDanmaku(12000);
    // The items carry 12000, the position of the feed, and not their own times. Blue is not a
    // known colour name and becomes white.
    const std::vector<Fired> expected = {
        {"加五百", 12000, QColor(0xF4, 0x43, 0x36), 16},
        {"此刻", 12000, QColor(0xFF, 0xEB, 0x3B), 16},
        {"文本时间", 12000, QColor(0x4C, 0xAF, 0x50), 16},
        {"实数时间", 12000, QColor(Qt::white), 16},
    };
    EXPECT_EQ(fired, expected);
    EXPECT_TRUE(Logs::has("触发弹幕发送程序"));
    EXPECT_TRUE(Logs::has("弹幕时间不是整数"));
    EXPECT_EQ(danmaku->timeline().value().emittedCount, 4);
}

TEST_F(DanmakuControllerTest, ABadTimeIsLoggedShortHoweverTheServiceNestedOrStretchedIt)
{
    // Printed whole, a time nested 200,000 lists deep would recurse until the
    // stack ran out, and a megabyte of digits would fill the log.
    const std::string deep = std::string(200000, '[') + "1" + std::string(200000, ']');
    // Over a million digits and a final x, so the text fails as an integer only at its last
    // character.
    const std::string longText = "\"" + std::string(1 << 20, '7') + "x\"";
    for (const std::string &time : {deep, longText}) {
        Logs logs;
        // The good row stands before the bad one, which shows that what was read before the error
        // is still fired.
        danmaku->setRows(json::parse("[[12000, 0, \"red\", 0, \"此刻\"], [" + time + ", 0, \"red\", 0, \"坏\"]]"));
        danmaku->feedServerDanmaku(12000);
        // An assertion that ends the test, since front() on an empty vector is undefined.
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired.front().text, "此刻");
        fired.clear();
    }
    // A list is reported by its type alone, so its depth does not matter; a text is quoted from
    // its beginning and cut, as the next check shows.
    EXPECT_EQ(readDueDanmaku(json::parse("[[" + deep + ", 0, 0, 0, \"x\"]]"), 0, 500).error,
              "弹幕时间不是整数: array");
    const QString shortened = readDueDanmaku(json::parse("[[" + longText + ", 0, 0, 0, \"x\"]]"), 0, 500).error;
    EXPECT_TRUE(shortened.startsWith("弹幕时间不是整数: \"777")) << shortened.left(40).toStdString();
    EXPECT_LT(shortened.size(), 120);
}

TEST_F(DanmakuControllerTest, ColoursAndTheirPillBackgrounds)
{
    // Both backgrounds have an alpha of 26 out of 255, about a tenth. The bright colours, yellow
    // and white, get the dark one; red and green get the light one.
    const QColor darkBg(0, 0, 0, 26), lightBg(255, 255, 255, 26);
    const struct {
        const char *name;
        QColor colour;
        QColor background;
    } cases[] = {
        {"red", QColor(0xF4, 0x43, 0x36), lightBg},  {"yellow", QColor(0xFF, 0xEB, 0x3B), darkBg},
        {"green", QColor(0x4C, 0xAF, 0x50), lightBg}, {"white", Qt::white, darkBg},
        {"blue", Qt::white, darkBg},                   {"", Qt::white, darkBg},
    };
    for (const auto &c : cases) {
        const QColor colour = DanmakuController::colourForName(c.name);
        EXPECT_EQ(colour, c.colour) << c.name;
        EXPECT_EQ(colour.alpha(), 255) << c.name;
        EXPECT_EQ(danmakuPillBackground(colour), c.background) << c.name;
    }
    // The three names survive the way to a colour and back. Anything else, a blue or an empty
    // variant, is named white.
    for (const char *name : {"red", "yellow", "green"})
        EXPECT_EQ(DanmakuController::nameForColour(DanmakuController::colourForName(name)), name);
    EXPECT_EQ(DanmakuController::nameForColour(QColor(Qt::blue)), "white");
    EXPECT_EQ(DanmakuController::nameForColour(QVariant()), "white");
}

// ---- seeds and the clock ------------------------------------------------------

TEST_F(DanmakuControllerTest, SeedsGoOnlyIntoAnEmptyTimeline)
{
    ConfigGlobals::instance().setAnnouncementConfig({{"text", "公告<b>文字</b>"}, {"title", "t"}});
    danmaku->startOverlay();
    const auto &state = danmaku->timeline().value();
    ASSERT_EQ(state.totalCount, 2);
    std::vector<DanmakuItem> seeds;
    // The timeline keeps its items in buckets by minute, so they are gathered into one list before
    // the checks.
    for (const auto &[minute, set] : *state.buckets)
        seeds.insert(seeds.end(), set.begin(), set.end());
    ASSERT_GE(seeds.size(), 1u);
    for (const auto &s : seeds) {
        // The times are drawn, so only their range can be checked: from 0 up to but not including
        // 60000, the first minute.
        EXPECT_GE(s.timeMs, 0);
        EXPECT_LT(s.timeMs, 60000);
        EXPECT_FALSE(s.view.pill);
        EXPECT_EQ(s.view.pointSize, 15);
    }
    // Asked for separately because here the order is fixed: the sharing text first, the
    // announcement second.
    const auto items = danmaku->seedItems();
    EXPECT_EQ(items[0].view.text, "免费不易大家多多分享...");
    EXPECT_EQ(items[0].view.colour, QColor(0xFF, 0xEB, 0x3B));
    EXPECT_EQ(items[1].view.text, "公告<b>文字</b>"); // drawn as plain text
    EXPECT_EQ(items[1].view.colour, QColor(0xF4, 0x43, 0x36));

    const auto before = danmaku->timeline().valuePtr();
    danmaku->startOverlay(); // a rebuilt layer
    // Compares the state object itself, not its contents: a second start must not even publish an
    // equal state.
    EXPECT_EQ(danmaku->timeline().valuePtr(), before);

    // No keys, no text key, and a text that is a number: each falls back to the fixed wording.
    for (const json &announcement : {json::object(), json{{"title", "通知"}, {"open", true}}, json{{"text", 3}}}) {
        ConfigGlobals::instance().setAnnouncementConfig(announcement);
        EXPECT_EQ(danmaku->seedItems()[1].view.text, "文明弹幕，共创美好生活") << announcement.dump();
    }
}

// A seed drawn at 0 can never fire: the clock must still stop once the other
// seed has been shown, not tick every 100 ms for as long as the player lives.
TEST_F(DanmakuControllerTest, ASeedDrawnAtZeroLetsTheClockStop)
{
    ScopedClockScale fast(0.05); // a 100 ms tick every 5 ms
    QList<qint64> draws{0, 300};
    // Hands out the times in seed order, 0 for the first and 300 for the second. The list holds
    // just two, so a third draw would take from an empty list.
    danmaku->drawSeedTimeMs = [&draws] { return draws.takeFirst(); };
    QStringList shown;
    const int listener = danmaku->timeline().addListener([&shown](const DanmakuTimelineState &s) {
        for (const auto &i : s.itemsToShow)
            shown << i.view.text;
    });
    // The listener and the draw function refer to locals of this test. The guard is declared after
    // those locals and so runs before they go, also when an assertion leaves the test early.
    const auto unlisten = qScopeGuard([&] {
        danmaku->timeline().removeListener(listener);
        danmaku->drawSeedTimeMs = nullptr;
    });
    danmaku->startOverlay();
    EXPECT_TRUE(danmaku->clockTicking());
    ASSERT_TRUE(spinUntil([this] { return !danmaku->clockTicking(); }));
    EXPECT_EQ(shown, QStringList{"文明弹幕，共创美好生活"});
    // Three ticks of 100 ms bring the clock to the second seed; with nothing left to fire it stops
    // there.
    EXPECT_EQ(danmaku->timeline().clockMs(), 300);
}

TEST_F(DanmakuControllerTest, RebuiltLayersKeepThePaceAt100MsPerTick)
{
    ScopedClockScale fast(0.05); // a 100 ms tick every 5 ms
    // A late item keeps the clock busy through the measurement, and because the timeline is no
    // longer empty the starts below add no seeds.
    danmaku->timeline().seedIfEmpty({{{"晚", Qt::red, 15, false}, 59000}});
    for (int i = 0; i < 3; ++i)
        danmaku->startOverlay();
    const auto timers = danmaku->findChildren<QTimer *>();
    // A start that made its own timer would leave three here, and the clock would run at three
    // times the pace.
    ASSERT_EQ(timers.size(), 1);
    EXPECT_TRUE(Clock::requested().contains(100));
    int ticks = 0;
    QObject::connect(timers[0], &QTimer::timeout, [&ticks] { ++ticks; });
    ASSERT_TRUE(spinUntil([&] { return ticks >= 5; }));
    // Compared with the ticks counted and not with a fixed 500, since more than five may have
    // passed before the wait returns.
    EXPECT_EQ(danmaku->timeline().clockMs(), ticks * 100);
}

// ---- sending ------------------------------------------------------------------

TEST_F(DanmakuControllerTest, ARedChineseTextPostsTheExactFormAndShowsAt17Points)
{
    FrameSettings::instance().setValue(settings_keys::ParseSigningValue, "k3y9abc12def");
    globals().setVideoName("剧名");
    // The index counts from 0 and the name sent counts from 1, so 剧名 with index 1 is posted as
    // 剧名2.
    globals().setEpisodeIndex(1);
    const int sheet = openComposer();
    await(danmaku->sendDanmaku("好看！", 4321, QColor(0xF4, 0x43, 0x36)));

    ASSERT_EQ(service->sends().size(), 1);
    const RecordedRequest post = service->sends()[0];
    EXPECT_EQ(post.query("ac"), "dm");
    // The token is the MD5 of the signing value directly followed by the text, with nothing
    // between them.
    const QString token = md5Hex(QStringLiteral("k3y9abc12def好看！"));
    // The body is compared as a string, so the order of the fields and the time as a bare number
    // are checked too.
    EXPECT_EQ(QString::fromUtf8(post.body),
              R"({"player":"剧名2","author":"Quil","time":4321,"text":"好看！","color":"red","type":"right","size":"27.5px","token":")"
                  + token + R"("})");
    EXPECT_TRUE(post.header("Content-Type").startsWith("application/json"));

    // A text sent from here is shown at its own time of 4321 and at 17 points, against 16 for rows
    // from the service.
    const std::vector<Fired> expected = {{"好看！", 4321, QColor(0xF4, 0x43, 0x36), 17}};
    EXPECT_EQ(fired, expected);
    EXPECT_NE(topId(), sheet);
    EXPECT_EQ(topId(), playerRoute); // only the composer went
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(DanmakuControllerTest, ColoursNameTheirFormField)
{
    for (const auto &[colour, name] : std::vector<std::pair<QVariant, QString>>{
             {QColor(0xFF, 0xEB, 0x3B), "yellow"}, {QColor(0x4C, 0xAF, 0x50), "green"},
             {QColor(Qt::white), "white"}, {QColor(Qt::blue), "white"}, {QVariant(), "white"}}) {
        await(danmaku->sendDanmaku("好", 1, colour));
        ASSERT_FALSE(service->sends().isEmpty());
        // The sends pile up over the loop, so the last one belongs to this colour.
        EXPECT_EQ(json::parse(service->sends().last().body.toStdString())["color"], name.toStdString());
    }
}

TEST_F(DanmakuControllerTest, RefusedTextsPostNothing)
{
    // A text needs Chinese characters and no ASCII letters or digits; punctuation alone is
    // refused. That refusal leaves the composer open for a correction, whereas a blocked word
    // closes it. Empty parts of the word list, as in "坏词||骂人|", must be skipped, because every
    // text contains the empty string and nothing could be sent.
    const struct {
        QString words;
        QString text;
        QString toast; // empty: sent
        bool composerStays;
    } cases[] = {
        {"坏词|骂人", "中文1", "仅支持纯中文弹幕", true},
        {"坏词|骂人", "abc", "仅支持纯中文弹幕", true},
        {"坏词|骂人", "好看a", "仅支持纯中文弹幕", true},
        {"坏词|骂人", "，。！", "仅支持纯中文弹幕", true},
        {"坏词|骂人", "有坏词呢", "包含违禁词", false},
        {"坏词||骂人|", "好看", "", false},
        {"|坏词", "好看１２", "", false}, // full-width digits are not ASCII
        {"", "好看", "", false},
    };
    for (const auto &c : cases) {
        ToastService::instance().clearHistory();
        fired.clear();
        service->setBlockedWords(c.words);
        // Asked for directly, because a load does not fetch the settings again once they are
        // known.
        await(danmaku->loadDanmakuSettings());
        const auto sendsBefore = service->sends().size();
        const int sheet = openComposer();
        await(danmaku->sendDanmaku(c.text, 10, QColor(Qt::white)));
        if (c.toast.isEmpty()) {
            EXPECT_EQ(service->sends().size(), sendsBefore + 1) << c.text.toStdString();
            EXPECT_EQ(fired.size(), 1u) << c.text.toStdString();
        } else {
            EXPECT_EQ(service->sends().size(), sendsBefore) << c.text.toStdString();
            EXPECT_TRUE(toasts().isEmpty()); // right after the current event, not during it
            EXPECT_TRUE(spinUntil([&] { return toasts() == QStringList{c.toast}; })) << c.text.toStdString();
            EXPECT_TRUE(fired.empty());
        }
        EXPECT_EQ(topId() == sheet, c.composerStays) << c.text.toStdString();
        Navigator::instance().reset();
    }
}

TEST_F(DanmakuControllerTest, AnswersOtherThanAPositiveIntegerCode)
{
    Logs logs;
    // An integer 0 is a valid refusal and is not logged. A code given as text or as a fraction, or
    // a body that is no JSON, is logged. These keep the composer open without a toast; the failed
    // request closes it and shows one.
    const struct {
        FakeResponse answer;
        bool composerStays;
        QStringList toasts;
        bool logged;
    } cases[] = {
        {FakeResponse::json(R"({"code":0})"), true, {}, false},
        {FakeResponse::json(R"({"code":"1"})"), true, {}, true},
        {FakeResponse::json(R"({"code":1.5})"), true, {}, true},
        {FakeResponse::text("ok"), true, {}, true},
        {FakeResponse::status(500), false, {"弹幕接口请求失败请重试"}, false},
    };
    for (const auto &c : cases) {
        Logs::clear();
        ToastService::instance().clearHistory();
        service->sendAnswer = c.answer;
        const int sheet = openComposer();
        await(danmaku->sendDanmaku("好看", 10, QColor(Qt::white)));
        EXPECT_EQ(topId() == sheet, c.composerStays);
        EXPECT_EQ(toasts(), c.toasts); // the failure's toast comes at once
        EXPECT_EQ(Logs::has("没有整数 code"), c.logged);
        Navigator::instance().reset();
    }
    // Checked after the whole table: none of these answers puts the text on the screen.
    EXPECT_TRUE(fired.empty());
}

TEST_F(DanmakuControllerTest, NoBaseAfterAFailedSettingsRequest)
{
    service->settingsAnswer = FakeResponse::status(500);
    const int sheet = openComposer();
    // With no base known, the send asks for the settings itself, gets the 500 and gives up before
    // posting.
    await(danmaku->sendDanmaku("好看", 10, QColor(Qt::white)));
    EXPECT_TRUE(spinUntil([] { return toasts() == QStringList{"弹幕接口获取失败"}; }));
    EXPECT_EQ(topId(), sheet);
    EXPECT_TRUE(service->sends().isEmpty());
}

TEST_F(DanmakuControllerTest, ComposerSendOrderAndALateFocusLossSendLeavesThePlayerPage)
{
    // With the settings known beforehand, the sends below go straight to the post.
    await(danmaku->loadDanmakuSettings());
    globals().setPositionMs(777);
    const int sheet = openComposer();
    QSignalSpy cleared(danmaku, &DanmakuController::composerCleared);
    danmaku->setComposedText("好看");
    // Not awaited, so the checks that follow see the state while the request is still under way.
    danmaku->sendComposed(QColor(0x4C, 0xAF, 0x50));
    // cleared before the send, colour stored after it started
    EXPECT_TRUE(danmaku->composedText().isEmpty());
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(danmaku->danmakuColour.value<QColor>(), QColor(0x4C, 0xAF, 0x50));
    danmaku->composerFocusChanged(false); // finds nothing to send
    // The composer closes once the answer is in, so the change of the top route marks the end of
    // the send.
    ASSERT_TRUE(spinUntil([&] { return topId() != sheet; }));
    ASSERT_EQ(service->sends().size(), 1);
    EXPECT_EQ(json::parse(service->sends()[0].body.toStdString())["time"], 777);

    // A focus-loss send still running when the composer closes.
    service->sendAnswer = FakeResponse::json(R"({"code":1})").withDelay(200);
    const int again = openComposer();
    danmaku->setComposedText("再来");
    danmaku->composerFocusChanged(false);
    // The post has to reach the server before the sheet is closed, so that its delayed answer
    // meets a composer that is already gone.
    ASSERT_TRUE(fake.waitForRequests(int(fake.requests().size()) + 1));
    BottomSheetService::instance().close(again);
    const int player = topId();
    // The second item is the late send: its text is still shown although its composer was closed.
    ASSERT_TRUE(spinUntil([&] { return fired.size() == 2; }));
    // Popping whatever is on top when the answer comes would have removed the player page here.
    EXPECT_EQ(topId(), player); // the page under the closed composer stays
    EXPECT_EQ(fired.back().colour, QColor(0x4C, 0xAF, 0x50)); // the stored colour
}
