// The welfare tab's list (filter by end time, refusals, the time-out) and the
// web page state that the welfare detail and the in-app web page share.

#include "LogCapture.h"
#include "TempAppFolders.h"
#include "fake/LoopbackFake.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/web/WebPageState.h"
#include "frame/welfare/IsoDateTime.h"
#include "frame/welfare/WelfareController.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace yj;
using namespace yj::test;
using Json = nlohmann::ordered_json;

// Runs one entry per row through readWelfareItems and checks whether it survives. The rows cover
// extended and basic ISO forms, zones, fractions and the 24:00 edge.
TEST(WelfareList, EndTimeFilterTable)
{
    // Taken once and used both to build the times and to filter them, so "one second past" stays
    // exactly one second past however slowly the test runs.
    const QDateTime now = QDateTime::currentDateTime();
    // Carries no zone, so the times written with it are read as local time.
    const QString iso = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    const struct {
        const char *label;
        // A null string leaves the "time" member out of the entry altogether, which is how the
        // "missing" row works.
        QString time;
        bool kept;
    } cases[] = {
        {"one minute ahead", now.addSecs(60).toString(iso), true},
        {"one second past", now.addSecs(-1).toString(iso), false},
        {"a date alone, tomorrow", now.date().addDays(1).toString(Qt::ISODate), true},
        {"a date alone, today (midnight passed)", now.date().toString(Qt::ISODate), false},
        {"space form", now.addSecs(120).toString("yyyy-MM-dd HH:mm"), true},
        {"T form with a fraction", now.addSecs(120).toString("yyyy-MM-ddTHH:mm:ss.zzz"), true},
        {"a zone, an hour ahead", now.toUTC().addSecs(3600).toString("yyyy-MM-ddTHH:mm:ssZ"), true},
        {"a zone, an hour past", now.toUTC().addSecs(-3600).toString("yyyy-MM-ddTHH:mm:ss+00:00"), false},
        {"basic form, a date alone", now.date().addDays(1).toString("yyyyMMdd"), true},
        {"basic form, date and time", now.addSecs(120).toString("yyyyMMddTHHmmss"), true},
        {"an hour alone", now.date().addDays(1).toString(Qt::ISODate) + "T00", true},
        {"lower-case t and z", now.toUTC().addSecs(3600).toString("yyyy-MM-dd't'HH:mm'z'"), true},
        {"a zone after a space", now.toUTC().addSecs(3600).toString("yyyy-MM-dd HH:mm:ss Z"), true},
        {"basic zone, an hour past", now.toUTC().addSecs(-3600).toString("yyyyMMddTHHmm+0000"), false},
        {"a long fraction", now.addSecs(120).toString("yyyy-MM-ddTHH:mm:ss.zzz") + "456", true},
        {"24:00 ends the day", now.date().toString(Qt::ISODate) + "T24:00", true},
        {"24:00 ended yesterday", now.date().addDays(-1).toString(Qt::ISODate) + "T24:00", false},
        {"unparsable", "明天", false},
        {"hour 25", now.date().addDays(1).toString(Qt::ISODate) + "T25", false},
        {"a fraction of an hour", now.date().addDays(1).toString(Qt::ISODate) + "T12,5", false},
        {"impossible date", "2999-02-30", false},
        {"missing", QString(), false},
    };
    // Take the 24:00 rows: today's T24:00 is tomorrow at 00:00, still ahead, so the entry stays.
    // Yesterday's T24:00 is today at 00:00, which has passed, so it goes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Json entry = {{"name", "N"}, {"image", "i"}, {"url", "u"}};
        if (!c.time.isNull())
            entry["time"] = c.time.toStdString();
        QString error;
        const auto items = readWelfareItems(Json::array({entry}), now, &error);
        // The list must be readable in every row: a missing or unreadable time drops its entry but
        // does not fail the whole list.
        ASSERT_TRUE(items) << error.toStdString();
        EXPECT_EQ(items->size(), c.kept ? 1u : 0u) << c.time.toStdString();
    }
    // a zone names the instant: +08:00 10:00 is 02:00 UTC
    EXPECT_EQ(parseIsoDateTime("2030-05-01T10:00:00+08:00")->toUTC(),
              QDateTime(QDate(2030, 5, 1), QTime(2, 0), Qt::UTC));
    EXPECT_EQ(parseIsoDateTime("2030-05-01 10:00")->timeSpec(), Qt::LocalTime);
    // A negative offset lies behind UTC, so 10:00 at -01:30 becomes 11:30 UTC.
    EXPECT_EQ(parseIsoDateTime("20300501T1000-0130")->toUTC(), QDateTime(QDate(2030, 5, 1), QTime(11, 30), Qt::UTC));
    // Combines the signed six-digit year, lower-case t and z, and an hour without minutes.
    EXPECT_EQ(parseIsoDateTime("+002030-05-01t10z")->toUTC(), QDateTime(QDate(2030, 5, 1), QTime(10, 0), Qt::UTC));
    // A comma may start the fraction, and .5 of a second is 500 ms.
    EXPECT_EQ(parseIsoDateTime("2030-05-01T10:00:00,5")->time(), QTime(10, 0, 0, 500));
    // what Qt's own ISO reader takes is read the same way
    for (const char *text : {"2030-05-01", "2030-05-01T10", "2030-05-01T10:20z", "2030-05-01 10:20:30.25+08",
                             "2030-05-01T10:20:30,5-0330", "2030-05-01T24:00"}) {
        SCOPED_TRACE(text);
        const QDateTime qt = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
        ASSERT_TRUE(qt.isValid());
        const auto ours = parseIsoDateTime(QString::fromLatin1(text));
        ASSERT_TRUE(ours);
        // Equality of QDateTime compares the instant alone, so the time spec needs its own check
        // on the next line.
        EXPECT_EQ(*ours, qt);
        EXPECT_EQ(ours->timeSpec(), qt.timeSpec());
    }
}

// In the second sample the first entry is valid, yet the list is still refused because the next
// has an array as its image. The last two fail on shape: an entry that is no object, and a top
// level that is no array.
TEST(WelfareList, AnyNonTextMemberFailsTheWholeList)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const char *bad : {R"([{"name":5}])", R"([{"name":"a","time":"2999-01-01"},{"image":[]}])", R"([1])", R"({"a":1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(readWelfareItems(Json::parse(bad), now, nullptr));
    }
    // null is absent
    EXPECT_TRUE(readWelfareItems(Json::parse(R"([{"name":null,"time":"2999-01-01"}])"), now, nullptr));
}

// The controller is built before SetUp stores the service address, so it has to look the address
// up when it loads. It is declared after fake and therefore destroyed first, while the server
// still exists.
class WelfareControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.route("POST", "/error.php", FakeResponse::text("ok"));
        ConfigGlobals::instance().setServiceBaseUrl(fake.url("/"));
    }
    void TearDown() override
    {
        // The time-out is static and would otherwise stay shortened for later tests.
        WelfareController::setListTimeoutMsForTests(WelfareController::ListTimeoutSeconds * 1000);
        ConfigGlobals::instance().reset();
    }
    LoopbackFake fake;
    WelfareController controller;
};

// One controller goes through all the rows, so each load must fully replace the state left by the
// one before.
TEST_F(WelfareControllerTest, ListStatesAndReplyForms)
{
    const struct {
        const char *label;
        FakeResponse reply;
        // "failed" covers any status other than the expected one, even 201 with a good list, as
        // well as bodies that cannot be read. "empty" needs a readable list with nothing left
        // after the filter.
        const char *state;
    } cases[] = {
        {"text list", FakeResponse::text(R"([{"name":"甲","url":"http://a","time":"2999-01-01"},{"name":"过期","time":"2001-01-01"}])"), "loaded"},
        {"json list", FakeResponse::json(R"([{"name":"乙","time":"2999-01-01T00:00:00Z"}])"), "loaded"},
        {"all expired", FakeResponse::json(R"([{"name":"旧","time":"2001-01-01"}])"), "empty"},
        {"status 201", FakeResponse::json(R"([{"name":"乙","time":"2999-01-01"}])", 201), "failed"},
        {"status 500", FakeResponse::code(500), "failed"},
        {"not json", FakeResponse::text("<html>"), "failed"},
        {"a number as name", FakeResponse::json(R"([{"name":1,"time":"2999-01-01"}])"), "failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        fake.route("/web/", c.reply);
        // Waits for the load to end, so the state read next belongs to this row's reply.
        await(controller.loadWelfareItems());
        EXPECT_EQ(controller.listState().toStdString(), c.state) << controller.lastError().toStdString();
    }
    // Checks the error of the last row, a number as name, which shows that a bad body gets the
    // same prefix. Adding a row that succeeds at the end would break this.
    EXPECT_TRUE(controller.lastError().startsWith("请求失败: "));
    // the list is never reported as an error
    EXPECT_TRUE(fake.requestsTo("/error.php").isEmpty());
}

TEST_F(WelfareControllerTest, ASilentServerFailsAfterTheTimeOut)
{
    // Pins the real limit, since the test itself runs with a shorter one.
    EXPECT_EQ(WelfareController::ListTimeoutSeconds, 15);
    LoopbackFake silent(LoopbackFake::Mode::Silent);
    ConfigGlobals::instance().setServiceBaseUrl(silent.url("/"));
    // 300 ms in place of 15 s keeps the test quick while taking the same time-out path.
    WelfareController::setListTimeoutMsForTests(300);
    await(controller.loadWelfareItems());
    EXPECT_EQ(controller.listState(), "failed");
}

// The step lies just above 640: that width still gives three columns, and 641 gives four.
TEST_F(WelfareControllerTest, ColumnsFollowThePageWidth)
{
    EXPECT_EQ(WelfareController::columnsFor(640), 3);
    EXPECT_EQ(WelfareController::columnsFor(641), 4);
    EXPECT_EQ(WelfareController::columnsFor(390), 3);
}

TEST_F(WelfareControllerTest, OpenEntryAndItsWebState)
{
    // A blank address is ignored, so no entry opens and no web state is created.
    controller.openWelfareItem("   ", "空");
    EXPECT_EQ(controller.entryUrl(), "");
    EXPECT_FALSE(controller.detail());

    LogCapture logs;
    controller.openWelfareItem(" example.test/a ", "福利");
    ASSERT_TRUE(controller.detail());
    EXPECT_EQ(controller.entryUrl(), "http://example.test/a");
    WebPageState *page = controller.detail();
    EXPECT_TRUE(page->loading());
    // From here the test acts as the web view: each report on the handle changes the page state
    // and writes a line to the log.
    page->handle()->reportStarted("http://example.test/a");
    EXPECT_TRUE(LogCapture::contains("========福利页开始加载http://example.test/a"));
    page->handle()->reportError("net::ERR");
    EXPECT_TRUE(page->failed());
    EXPECT_TRUE(LogCapture::contains("========福利页加载失败: net::ERR"));

    QSignalSpy loads(page->handle(), &WebViewHandle::loadRequested);
    // Reload clears the failure and starts loading at once, then asks the view exactly once.
    controller.reloadWelfareDetail();
    EXPECT_FALSE(page->failed());
    EXPECT_TRUE(page->loading());
    EXPECT_EQ(loads.size(), 1);

    // Ends the web state as well as the address, so page must not be used after this call.
    controller.closeWelfareDetail();
    EXPECT_EQ(controller.entryUrl(), "");
    EXPECT_FALSE(controller.detail());
}

TEST(InAppWebPage, NormalizeWebAddressTable)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"  https://a.test/x  ", "https://a.test/x"},
        {"http://a.test", "http://a.test"},
        {"a.test/path", "http://a.test/path"},
        {"HTTP://A.TEST", "http://HTTP://A.TEST"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeWebAddress(c.in), c.out) << c.in;
    EXPECT_TRUE(QString::fromLatin1(webViewUserAgent).startsWith("mozilla/5.0 (Linux; Android 12;"));
}

// Takes one page state through its whole life, with the test sending the reports a web view would
// send. The steps build on each other, so their order matters.
TEST(InAppWebPage, ProgressErrorReloadAndClose)
{
    WebPageState page;
    page.open("http://a.test");
    WebViewHandle *view = page.handle();
    ASSERT_TRUE(view);
    // indeterminate, then determinate, then hidden
    EXPECT_TRUE(page.progressVisible());
    // Opening alone shows the line without a value; the first report with a number, 40 below,
    // makes it determinate.
    EXPECT_TRUE(page.progressIndeterminate());
    view->reportStarted("http://a.test");
    view->reportProgress(40);
    EXPECT_TRUE(page.progressVisible());
    EXPECT_FALSE(page.progressIndeterminate());
    EXPECT_EQ(page.progress(), 40);
    // Reaching 100 ends the loading by itself, with no reportFinished needed.
    view->reportProgress(100);
    EXPECT_FALSE(page.progressVisible());
    EXPECT_FALSE(page.loading());

    // error, "重新加载", success
    view->reportError("boom");
    EXPECT_TRUE(page.failed());
    // Attached after open, so the single signal counted below comes from reload.
    QSignalSpy loads(view, &WebViewHandle::loadRequested);
    page.reload();
    EXPECT_EQ(loads.size(), 1);
    EXPECT_EQ(loads[0][0].toString(), "http://a.test");
    EXPECT_TRUE(page.progressVisible());
    view->reportStarted("http://a.test");
    view->reportFinished();
    EXPECT_FALSE(page.failed());
    // Finishing sets the progress to 100, although no number was reported since the reload.
    EXPECT_EQ(page.progress(), 100);

    // callbacks after close change nothing
    QPointer<WebViewHandle> kept(view);
    // Closing may delete the view at once or later. The QPointer turns null if it is gone, so the
    // late report is sent only to a view that still exists.
    page.close();
    if (kept)
        kept->reportError("late");
    EXPECT_FALSE(page.failed());
    EXPECT_FALSE(page.hasView());
}
