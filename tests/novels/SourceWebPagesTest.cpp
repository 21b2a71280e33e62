// The novel section's web pages over the fake web-view handle: the
// catalogue's capture of import links, the choice and progress dialogs, the
// address field; the browse page's "http://" reload and its usage tip.

#include "NovelTestKit.h"
#include "ScopedClockScale.h"
#include "demo/DemoSite.h"
#include "novels/importer/SourceImport.h"
#include "frame/config/ConfigGlobals.h"
#include "novels/database/NovelDatabase.h"
#include "novels/sources/web/ImportProgressState.h"
#include "novels/sources/web/NovelWebBrowseState.h"
#include "novels/sources/web/SourceImportLinks.h"
#include "novels/sources/web/SourceImportWebState.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;

namespace {

// Googletest builds a new fixture object for each test, so the fields at the bottom exist before
// SetUp runs and go after TearDown. The dialog service, the navigator and the config are
// process-wide, which is why both hooks clean them by hand.
class SourceWebPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests count dialogs from zero, and the history would still hold those of an earlier
        // test.
        DialogService::instance().clearHistory();
        site.install();
        site.serve(QStringLiteral("/list.json"), site.sourcesJson());
        site.serve(QStringLiteral("/one.json"), site.singleSourceJson());
        // Has to be set before a test calls start(): the import page opens this address first, as
        // AddressFieldLoadingAndBack checks.
        ConfigGlobals::instance().novelLinksRef().communityUrl = site.url(QStringLiteral("/community/index.html"));
    }
    void TearDown() override
    {
        // The address points at this test's own site, so it must not outlast it in the shared
        // config.
        ConfigGlobals::instance().novelLinksRef().communityUrl.clear();
        Navigator::instance().reset();
    }
    // Counts what was ever shown since the last clearHistory(), not what is on screen. A dismissed
    // dialog still counts, so the number only grows within a test.
    int openDialogs() { return int(DialogService::instance().history().size()); }
    // Needs a non-empty history, since last() has no answer for an empty list.
    DialogService::Request lastDialog() { return DialogService::instance().history().last(); }
    // The progress dialog receives its state object as the route argument "progress". A dialog
    // without that argument, or with an object of another type, gives null here, so callers assert
    // the result before using it.
    ImportProgressState *progressOf(int dialogId)
    {
        return qobject_cast<ImportProgressState *>(
            Navigator::instance().argumentsOf(dialogId).value(QStringLiteral("progress")).value<QObject *>());
    }

    // Declared ahead of the site, so it is built first and destroyed last.
    yj::test::NovelFixture fixture;
    yj::test::FakeBookSite site;
};

} // namespace

TEST_F(SourceWebPagesTest, CaptureTable)
{
    // "allowed" is what acceptNavigation must return; "offered" is the address the dialog must
    // show, and nullopt means that no dialog may open.
    struct Case {
        const char *address;
        bool allowed;
        std::optional<QString> offered;
    };
    const QList<Case> cases = {
        {"legado://import/bookSource?src=http://h/a.json&x=1", false, QStringLiteral("http://h/a.json")},
        {"yuedu://booksource/importonline?src=https://h/b.json", false, QStringLiteral("https://h/b.json")},
        {"legado://import/auto?src=http%3A%2F%2Fh%2Fc.json", false, QStringLiteral("http%3A%2F%2Fh%2Fc.json")},
        {"legado://x?src= http://h/d.json ", false, QStringLiteral(" http://h/d.json ")},
        {"legado://import/bookSource?url=http://h/e.json", false, std::nullopt},
        {"http://site/legado?src=http://h/f.json", true, std::nullopt},
        {"https://site/page/yuedu.html", true, std::nullopt},
        {"intent://scan/#Intent;scheme=zxing;end", false, std::nullopt},
        {"file:///etc/passwd", false, std::nullopt},
    };
    SourceImportWebState page;
    page.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        // Dismissed dialogs stay in the history, so each row has to start from an empty one.
        DialogService::instance().clearHistory();
        // One call does both jobs: it answers whether the view may go on and, for an import link,
        // has the choice dialog open by the time it returns.
        EXPECT_EQ(page.handle()->acceptNavigation(QString::fromLatin1(c.address)), c.allowed);
        if (!c.offered) {
            EXPECT_EQ(openDialogs(), 0);
            continue;
        }
        ASSERT_EQ(openDialogs(), 1);
        EXPECT_EQ(lastDialog().title, q("导入书源"));
        EXPECT_EQ(Navigator::instance().argumentsOf(lastDialog().id).value(QStringLiteral("message")).toString(),
                  *c.offered + q(" \n\n 请选择是否校验导入。(只有单个书源才能校验，多个书源不校验直接导入)"));
        DialogService::instance().dismiss(lastDialog().id);
        // Lets whatever waits on the dialog's answer run. Had the dismissal started an import, its
        // progress dialog would be able to show up as a second entry in the history.
        QCoreApplication::processEvents();
        EXPECT_EQ(openDialogs(), 1) << "a dismissal imports nothing";
    }
}

// A started page with an import address offers the import and steps back.
TEST_F(SourceWebPagesTest, AStartedImportAddressStepsBack)
{
    SourceImportWebState page;
    page.start();
    QSignalSpy back(page.handle(), &WebViewHandle::backRequested);
    // Here the start is reported with no acceptNavigation before it, so the page itself has to
    // undo the navigation with a step back as well as offer the import.
    page.handle()->reportStarted(QStringLiteral("yuedu://x?src=http://h/a.json"));
    EXPECT_EQ(back.size(), 1);
    EXPECT_EQ(openDialogs(), 1);
    page.handle()->reportStarted(QStringLiteral("legado://x"));
    EXPECT_EQ(back.size(), 2);
    EXPECT_EQ(openDialogs(), 1) << "no src=: nothing offered";

    // The engine reports the start of a navigation it refused: offered once,
    // no step back, no spinner left running.
    const QString link = QStringLiteral("legado://x?src=http://h/b.json");
    EXPECT_FALSE(page.handle()->acceptNavigation(link));
    // The page has to remember the link it has just refused. Without that, this report would offer
    // it again as a third dialog and ask for a third step back.
    page.handle()->reportStarted(link);
    EXPECT_EQ(openDialogs(), 2);
    EXPECT_EQ(back.size(), 2);
    EXPECT_FALSE(page.loading());
}

// "直接导入" imports the list; "校验" with one source validates it; the
// progress dialog drops reports once closed while the import goes on.
TEST_F(SourceWebPagesTest, ChoiceThenProgressDialog)
{
    SourceImportWebState page;
    page.start();

    // SetUp serves "/list.json" and nothing with "&x=1" behind it, so the import works only if the
    // capture cuts the address at the "&".
    page.handle()->acceptNavigation(QStringLiteral("legado://import?src=") + site.url(QStringLiteral("/list.json")) + QStringLiteral("&x=1"));
    // The key "not" is the direct import, without validation.
    DialogService::instance().answer(lastDialog().id, QStringLiteral("not"));
    // The history holds the choice dialog first and the progress dialog second; qWaitFor keeps the
    // event loop turning so that the import can go on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialogs() == 2; }, 60000));
    ImportProgressState *progress = progressOf(lastDialog().id);
    ASSERT_TRUE(progress);
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress->finished(); }, 60000));
    EXPECT_EQ(progress->shown(), (QStringList{q("请求网络..."), q("批量导入成功,请关闭...")}));
    EXPECT_EQ(NovelDatabase::instance().loadSources().size(), 3);
    DialogService::instance().answer(lastDialog().id, q("关闭"));

    // Three sources are stored by now. Emptying the table makes the later count of one proof of
    // the second import.
    NovelDatabase::instance().connection().exec(QStringLiteral("DELETE FROM book_sources"));
    page.handle()->acceptNavigation(QStringLiteral("yuedu://import?src=") + site.url(QStringLiteral("/one.json")));
    DialogService::instance().answer(lastDialog().id, QStringLiteral("check"));
    // Two rounds of choice and progress dialog make four entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialogs() == 4; }, 60000));
    progress = progressOf(lastDialog().id);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->statusText(), q("请求网络..."));
    // A QPointer turns null when its object is destroyed, so the test can wait for the end of the
    // state without touching a dead pointer.
    QPointer<ImportProgressState> kept(progress);
    QStringList reportsAfterClose;
    // The state is also the context object of the connection, so the lambda, which holds a raw
    // pointer to it, cannot be called once the state is gone.
    QObject::connect(progress, &ImportProgressState::changed, progress,
                     [&reportsAfterClose, progress] { reportsAfterClose << progress->statusText(); });
    // Closed by a tap outside at once: the import still saves, and no later
    // report reaches the closed dialog, whose state goes with it.
    DialogService::instance().dismiss(lastDialog().id);
    // Saving is awaited before the list of reports is judged; an empty list would prove little
    // while the import had nothing more to say.
    EXPECT_TRUE(QTest::qWaitFor([&] { return NovelDatabase::instance().loadSources().size() == 1; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return kept.isNull(); }, 60000));
    EXPECT_TRUE(reportsAfterClose.isEmpty()) << reportsAfterClose.join(QLatin1Char('|')).toStdString();
}

TEST_F(SourceWebPagesTest, AddressFieldLoadingAndBack)
{
    // Captures from before the page exists, since the load and error lines are checked further
    // down.
    yj::test::NovelLogCapture log;
    SourceImportWebState page;
    page.start();
    EXPECT_EQ(page.handle()->pendingAddress(), site.url(QStringLiteral("/community/index.html")));
    EXPECT_TRUE(page.handle()->transparentBackground());
    EXPECT_TRUE(page.loading());
    // Attached after start(), so the page's first load is not among the counted ones.
    QSignalSpy loads(page.handle(), &WebViewHandle::loadRequested);
    // a scheme of its own other than http(s) is refused, with or without "//"
    for (const char *text : {"   ", "ftp://127.0.0.1/x", "javascript:alert(1)", "file:///etc/passwd", "data:text/html,x",
                             "mailto:a@127.0.0.1", "about:blank"}) {
        page.setAddressText(QString::fromLatin1(text));
        page.submitAddress();
    }
    // Blank text is dropped as well, so none of the seven inputs asks the view for anything.
    EXPECT_EQ(loads.size(), 0);
    page.handle()->reportFinished();
    // a bare host, with a port or not, opens over http
    for (const char *text : {"localhost:1/b", "127.0.0.1/c"}) {
        page.setAddressText(QString::fromLatin1(text));
        page.submitAddress();
    }
    ASSERT_EQ(loads.size(), 2);
    EXPECT_EQ(loads[0][0].toString(), QStringLiteral("http://localhost:1/b"));
    EXPECT_EQ(loads[1][0].toString(), QStringLiteral("http://127.0.0.1/c"));
    // Drops the two loads above so that index 0 is the next one.
    loads.clear();
    // Blanks around the address are trimmed, both in the request and in the address the page
    // shows.
    page.setAddressText(QStringLiteral("  http://127.0.0.1:1/a  "));
    page.submitAddress();
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(loads[0][0].toString(), QStringLiteral("http://127.0.0.1:1/a"));
    EXPECT_EQ(page.address(), QStringLiteral("http://127.0.0.1:1/a"));
    EXPECT_TRUE(page.loading());
    // Between the submit and the first progress report there is no figure to draw, so the bar runs
    // indeterminate.
    EXPECT_EQ(page.progress(), 0);
    EXPECT_TRUE(page.progressIndeterminate());

    page.handle()->reportStarted(QStringLiteral("http://127.0.0.1:1/a"));
    EXPECT_TRUE(log.contains(q("========开始加载http://127.0.0.1:1/a")));
    page.handle()->reportProgress(60);
    EXPECT_TRUE(page.progressVisible());
    EXPECT_FALSE(page.progressIndeterminate());
    // A report of 100 ends the loading by itself, with no reportFinished.
    page.handle()->reportProgress(100);
    EXPECT_FALSE(page.loading());
    EXPECT_FALSE(page.progressVisible());
    // An error after a full bar puts the progress back to 0.
    page.handle()->reportError(QStringLiteral("net::ERR_CONNECTION_REFUSED"));
    EXPECT_TRUE(log.contains(q("========web error: net::ERR_CONNECTION_REFUSED")));
    EXPECT_EQ(page.progress(), 0);

    QSignalSpy back(page.handle(), &WebViewHandle::backRequested);
    page.back();
    EXPECT_EQ(back.size(), 0) << "the first page of the history stays";
    // Going back depends on what the view last reported; until this report the page asks for
    // nothing.
    page.handle()->reportCanGoBack(true);
    page.back();
    EXPECT_EQ(back.size(), 1);

    // A pull: one reload at a time; the indicator holds until the view
    // reports the reload's end.
    QSignalSpy reloads(page.handle(), &WebViewHandle::reloadRequested);
    // A process-wide switch, turned off again below so that later tests find it as before.
    WebEngineSupport::setAvailable(true);
    page.pullToRefresh();
    page.pullToRefresh();
    EXPECT_EQ(reloads.size(), 1);
    EXPECT_TRUE(page.refreshing());
    // The start of the reload must not end the pull; only its finish or its error does.
    page.handle()->reportStarted(QStringLiteral("http://127.0.0.1:1/a"));
    EXPECT_TRUE(page.refreshing());
    page.handle()->reportFinished();
    EXPECT_FALSE(page.refreshing());
    // The earlier pull has ended, so this one does reload and brings the count to two, the figure
    // the last check relies on.
    page.pullToRefresh();
    page.handle()->reportError(QStringLiteral("net::ERR_TIMED_OUT"));
    EXPECT_FALSE(page.refreshing()) << "a failed reload ends the pull too";
    WebEngineSupport::setAvailable(false);

    // The handle can still report after the page is left, so the page itself must ignore what
    // arrives from here on.
    page.close();
    page.handle()->reportStarted(QStringLiteral("http://x"));
    EXPECT_FALSE(page.loading()) << "a page left changes nothing";
    page.pullToRefresh();
    EXPECT_EQ(reloads.size(), 2) << "a page left reloads nothing";
}

TEST_F(SourceWebPagesTest, BrowsePageReloadsWithoutHttpAndShowsItsTip)
{
    // Delays asked of Clock shrink to a hundredth, so the usage tip does not hold up the test.
    yj::test::ScopedClockScale fast(0.01);
    {
        NovelWebBrowseState page;
        page.start(QStringLiteral("http://127.0.0.1:1/rank.html"));
        EXPECT_EQ(page.handle()->pendingAddress(), QStringLiteral("http://127.0.0.1:1/rank.html"));
        QSignalSpy loads(page.handle(), &WebViewHandle::loadRequested);
        page.handle()->reportStarted(QStringLiteral("www.example.com/top"));
        ASSERT_EQ(loads.size(), 1);
        EXPECT_EQ(loads[0][0].toString(), QStringLiteral("http://www.example.com/top"));
        page.handle()->reportStarted(QStringLiteral("https://www.example.com/top"));
        // Neither the https address nor the empty one is loaded again, so the count stays at one.
        // Reloading an address that already has its scheme would go round in a loop.
        page.handle()->reportStarted(QString());
        EXPECT_EQ(loads.size(), 1);
        EXPECT_TRUE(page.handle()->acceptNavigation(QStringLiteral("https://m.example.com/x")));
        EXPECT_FALSE(page.handle()->acceptNavigation(QStringLiteral("legado://x?src=y"))) << "schemes stay locked";

        EXPECT_TRUE(QTest::qWaitFor([&] { return openDialogs() == 1; }, 60000));
        EXPECT_EQ(lastDialog().message, QString::fromLatin1(NovelWebBrowseState::UsageTipPage));
        // Clock records the delay as asked, before scaling, so the real constant is checked
        // although the wait was short.
        EXPECT_TRUE(Clock::requested().contains(NovelWebBrowseState::UsageTipDelayMs));
        DialogService::instance().answer(lastDialog().id, q("好的"));
    }
    // Left within the second: no tip.
    DialogService::instance().clearHistory();
    {
        NovelWebBrowseState page;
        page.start(QStringLiteral("http://127.0.0.1:1/rank.html"));
        page.close();
        // At this scale 3000 ms become 30 ms, and the tip's delay shrinks by the same factor, so a
        // tip that was still pending would have had time to show.
        QTest::qWait(Clock::scaled(3000));
        EXPECT_EQ(openDialogs(), 0);
    }
    {
        // On the heap, so that it can be destroyed while the tip's delay is pending and without
        // close() being called. The pending wait has to end with the page.
        auto *page = new NovelWebBrowseState;
        page->start(QStringLiteral("http://127.0.0.1:1/rank.html"));
        delete page;
        QTest::qWait(Clock::scaled(3000));
        EXPECT_EQ(openDialogs(), 0);
    }
}

// The demo's catalogue: its import links are caught, and what they capture
// imports the demo's sources (the whole list, or one source).
TEST_F(SourceWebPagesTest, DemoCatalogueLinksImport)
{
    yj::demo::DemoSite demo(yj::demo::DemoSite::contentRoots(QStringLiteral(YJ_DEMO_DIR)), 0);
    ASSERT_TRUE(demo.isListening());
    const std::optional<QByteArray> html = demo.readText(QStringLiteral("/community/index.html"));
    ASSERT_TRUE(html);
    QStringList links;
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    // HTML writes "&" in an attribute as "&amp;", so the escape is undone to get the link as a web
    // view would hand it on.
    for (auto it = href.globalMatch(QString::fromUtf8(*html)); it.hasNext();)
        links << it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // Stops the test here if the catalogue changes, because the checks below use fixed positions.
    ASSERT_EQ(links.size(), 4);
    for (const QString &link : links)
        EXPECT_TRUE(isSourceImportLink(link)) << link.toStdString();
    EXPECT_TRUE(links[0].startsWith(QStringLiteral("legado:")));
    EXPECT_TRUE(links[1].startsWith(QStringLiteral("yuedu:")));
    // The fourth link has an import scheme but nothing to capture: such a link is recognised, yet
    // gives no address.
    EXPECT_FALSE(captureImportLink(links[3]));

    // Dereferencing the capture requires an address in the link, which holds for the first three
    // links.
    const SourceImportOutcome all = yj::test::valueOf(importFromLink(*captureImportLink(links[0])));
    EXPECT_EQ(all.saved, 3) << all.error.value_or(QString()).toStdString();
    const SourceImportOutcome one = yj::test::valueOf(importFromLink(*captureImportLink(links[1])));
    EXPECT_EQ(one.saved, 1);
    EXPECT_TRUE(one.importLog.contains(q("---解析结束---")));
    // This link does yield an address, but the import fails; the failure comes back in the
    // outcome's error field.
    const SourceImportOutcome gone = yj::test::valueOf(importFromLink(*captureImportLink(links[2])));
    EXPECT_TRUE(gone.error);
}
