// The real web engine under Xvfb: the in-app web page's view reports a
// loopback page's start, progress, title and finish through its handle, and
// a click on the catalogue's legado:// link is refused by the view, offers
// the import and "直接导入" imports the list.

#include "../novels/NovelTestKit.h"
#include "QmlPageHarness.h"
#include "Requirements.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/theme/ThemeState.h"
#include "frame/web/WebPageState.h"
#include "frame/welfare/WelfareController.h"
#include "platform/controllers/ControllerRegistry.h"
#include "novels/database/NovelDatabase.h"
#include "novels/sources/web/SourceImportSchemes.h"
#include "novels/sources/web/NovelWebBrowseState.h"
#include "novels/sources/web/SourceImportWebState.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"

#include <QQuickItem>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace yj;
using namespace yj::test;

// Before the application: the import schemes, the engine, and no sandbox
// for root (CI containers).
void yjTestBeforeApplication()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    novels::registerSourceImportSchemes();
    QtWebEngineQuick::initialize();
    WebEngineSupport::setAvailable(true);
    WebEngineSupport::setProfileHook(&novels::installSourceImportSchemeHandlers);
}

namespace {

class WebEngineCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        YJ_REQUIRE_DISPLAY();
        DialogService::instance().clearHistory();
    }
    void TearDown() override { Navigator::instance().reset(); }
    NovelFixture fixture;
    FakeBookSite site;
};

} // namespace

TEST_F(WebEngineCheck, InAppViewReportsAPageThroughItsHandle)
{
    site.fake.route(QStringLiteral("/hello.html"),
                    FakeResponse::html("<html><head><meta charset=\"utf-8\"><title>云笺测试页</title></head>"
                                       "<body><h1>你好</h1></body></html>"));
    QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Frame/web/InAppWebPage.qml")),
                                     {{"routeArgs", QVariantMap{{"url", site.url(QStringLiteral("/hello.html"))}}}});
    ASSERT_TRUE(page);
    auto *state = page->property("webState").value<WebPageState *>();
    ASSERT_TRUE(state);
    ASSERT_TRUE(harness.waitFor(QStringLiteral("engineWebView")));
    QList<int> progress;
    QObject::connect(state->handle(), &WebViewHandle::progressed, [&](int p) { progress << p; });
    ASSERT_TRUE(spinUntil([&] { return state->progress() == 100 && !state->loading(); }));
    EXPECT_TRUE(spinUntil([&] { return state->handle()->title() == q("云笺测试页"); }));
    EXPECT_EQ(state->address(), site.url(QStringLiteral("/hello.html")));
    EXPECT_FALSE(state->failed());
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(site.fake.requestsTo(QStringLiteral("/hello.html")).size(), 1);
    EXPECT_EQ(site.fake.requestsTo(QStringLiteral("/hello.html")).first().header("User-Agent"),
              QByteArray(webViewUserAgent));
    harness.screenshot(QStringLiteral("webengine-in-app-page"));
}

// The welfare tab asks its detail to load before the view exists: the view
// made afterwards must still start the entry's page.
TEST_F(WebEngineCheck, AWelfareEntryTappedInTheGridLoadsItsPage)
{
    site.fake.route(QStringLiteral("/gift.html"),
                    FakeResponse::html("<html><head><meta charset=\"utf-8\"><title>新人礼包页</title></head>"
                                       "<body><h1>礼包</h1></body></html>"));
    site.fake.route(QStringLiteral("/web/"),
                    FakeResponse::json(QStringLiteral(R"([{"name":"新人礼包","image":"","url":"%1","time":"2999-01-01"}])")
                                           .arg(site.url(QStringLiteral("/gift.html")))
                                           .toUtf8()));
    site.fake.route("POST", QStringLiteral("/error.php"), FakeResponse::text("ok"));
    ConfigGlobals::instance().setServiceBaseUrl(site.fake.url(QStringLiteral("/")));
    ControllerRegistry::instance().closeAll();
    {
        QmlPageHarness harness;
        ASSERT_TRUE(harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Frame/WelfarePage.qml")), {{"routeId", 61}}));
        auto *welfare = ControllerRegistry::instance().find<WelfareController>();
        ASSERT_TRUE(welfare);
        ASSERT_TRUE(spinUntil([&] { return welfare->listState() == QStringLiteral("loaded"); }));
        ASSERT_TRUE(harness.waitFor(QStringLiteral("welfareItem")));
        auto *entry = harness.findAs<QQuickItem>(QStringLiteral("welfareItem"));
        ASSERT_TRUE(entry);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        ASSERT_TRUE(welfare->detail());
        ASSERT_TRUE(harness.waitFor(QStringLiteral("engineWebView")));
        WebPageState *detail = welfare->detail();
        EXPECT_TRUE(spinUntil([&] { return detail->handle() && detail->handle()->title() == q("新人礼包页"); }));
        EXPECT_TRUE(spinUntil([&] { return detail->progress() == 100 && !detail->loading(); }));
        EXPECT_FALSE(detail->failed());
        EXPECT_EQ(site.fake.requestsTo(QStringLiteral("/gift.html")).size(), 1);
        harness.screenshot(QStringLiteral("webengine-welfare-entry"));
    }
    ControllerRegistry::instance().closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ConfigGlobals::instance().reset();
}

TEST_F(WebEngineCheck, ACatalogueLegadoLinkOffersTheImportAndDirectImportSavesTheList)
{
    site.install();
    site.serve(QStringLiteral("/list.json"), site.sourcesJson());
    const QString link = QStringLiteral("legado://import/bookSource?src=") + site.url(QStringLiteral("/list.json"))
        + QStringLiteral("&x=1");
    site.fake.route(QStringLiteral("/community/index.html"),
                    FakeResponse::html(("<html><head><meta charset=\"utf-8\"><title>书源仓库</title></head>"
                                        "<body style=\"margin:0\"><a id=\"imp\" href=\"" + link.toHtmlEscaped()
                                        + "\" style=\"display:block;height:400px;background:#3D8BFF;color:white\">"
                                          "导入书源</a></body></html>")
                                           .toUtf8()));
    ConfigGlobals::instance().novelLinksRef().communityUrl = site.url(QStringLiteral("/community/index.html"));

    QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/web/BookSourceImportWebPage.qml")));
    ASSERT_TRUE(page);
    harness.addOverlayRoutes();
    auto *state = page->property("webState").value<novels::SourceImportWebState *>();
    ASSERT_TRUE(state);
    ASSERT_TRUE(harness.waitFor(QStringLiteral("engineWebView")));
    ASSERT_TRUE(spinUntil([&] { return state->progress() == 100 && !state->loading(); }));
    EXPECT_TRUE(spinUntil([&] { return state->handle()->title() == q("书源仓库"); }));

    auto *view = harness.findAs<QQuickItem>(QStringLiteral("engineWebView"));
    ASSERT_TRUE(view);
    const QPointF inside = view->mapToScene(QPointF(view->width() / 2, 100));
    // The engine takes input once its first frame is up; click until the
    // choice opens (a click before that is dropped by the engine).
    ASSERT_TRUE(spinUntil([&] {
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, inside.toPoint());
        return harness.waitFor(QStringLiteral("importVerifyDialog"), 1000);
    }));
    EXPECT_EQ(DialogService::instance().history().size(), 1);
    auto *text = harness.find(QStringLiteral("importVerifyText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("text").toString(), site.url(QStringLiteral("/list.json")));

    auto *direct = harness.findAs<QQuickItem>(QStringLiteral("importDirect"));
    ASSERT_TRUE(direct);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, direct->mapToScene(QPointF(direct->width() / 2, direct->height() / 2)).toPoint());
    ASSERT_TRUE(harness.waitFor(QStringLiteral("importProgressClose")));
    EXPECT_EQ(harness.find(QStringLiteral("importProgressText"))->property("text").toString(), q("批量导入成功,请关闭..."));
    EXPECT_EQ(novels::NovelDatabase::instance().loadSources().size(), 3);
    // The view stayed on the catalogue: the import link was refused.
    EXPECT_EQ(site.fake.requestsTo(QStringLiteral("/community/index.html")).size(), 1);
    EXPECT_EQ(DialogService::instance().history().size(), 2) << "one choice, one progress dialog";
    harness.screenshot(QStringLiteral("webengine-catalogue-import"));
    ConfigGlobals::instance().novelLinksRef().communityUrl.clear();
}

// The 社区 catalogue in the dark theme: the page's own dark styles (for
// "prefers-color-scheme: dark", in a sheet and in a media rule) apply, and
// the light ones again once the theme turns light, without a reload. The
// page shows what its body's colours compute to in its title.
TEST_F(WebEngineCheck, TheCommunityPageFollowsTheApplicationsTheme)
{
    site.fake.route(QStringLiteral("/community/themed.html"),
                    FakeResponse::html(
                        "<html><head><meta charset=\"utf-8\"><title>-</title>"
                        "<style>body { background: rgb(250, 250, 250); color: rgb(20, 20, 20) }"
                        "@media screen and (prefers-color-scheme: dark) { body { background: rgb(18, 18, 18) } }</style>"
                        "<style media=\"(prefers-color-scheme: dark)\">body { color: rgb(230, 230, 230) }</style>"
                        "</head><body><h1>书源仓库</h1><script>"
                        "setInterval(function () { var s = getComputedStyle(document.body);"
                        " document.title = s.backgroundColor + ' ' + s.color; }, 50);"
                        "</script></body></html>"));
    ConfigGlobals::instance().novelLinksRef().communityUrl = site.url(QStringLiteral("/community/themed.html"));
    ThemeState::instance().setMode(ThemeState::Mode::Dark);

    QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/web/BookSourceImportWebPage.qml")));
    ASSERT_TRUE(page);
    auto *state = page->property("webState").value<novels::SourceImportWebState *>();
    ASSERT_TRUE(state);
    ASSERT_TRUE(harness.waitFor(QStringLiteral("engineWebView")));
    EXPECT_TRUE(spinUntil([&] { return state->handle()->title() == q("rgb(18, 18, 18) rgb(230, 230, 230)"); }))
        << state->handle()->title().toStdString();
    harness.screenshot(QStringLiteral("webengine-community-dark"));

    ThemeState::instance().setMode(ThemeState::Mode::Light);
    EXPECT_TRUE(spinUntil([&] { return state->handle()->title() == q("rgb(250, 250, 250) rgb(20, 20, 20)"); }))
        << state->handle()->title().toStdString();
    EXPECT_EQ(site.fake.requestsTo(QStringLiteral("/community/themed.html")).size(), 1);
    ThemeState::instance().setMode(ThemeState::Mode::System);
    ConfigGlobals::instance().novelLinksRef().communityUrl.clear();
}

// Over the real view: a pull from the page's top reloads it and the
// indicator holds until the reload ends; a pull while the page is scrolled
// down is the page's own and reloads nothing.
TEST_F(WebEngineCheck, PullingTheBrowsePageDownAtItsTopReloadsIt)
{
    site.fake.route(QStringLiteral("/rank.html"),
                    FakeResponse::html("<html><head><meta charset=\"utf-8\"><title>排行</title></head>"
                                       "<body style=\"margin:0\"><div style=\"height:4000px;background:"
                                       "linear-gradient(#fff,#3D8BFF)\">排行榜</div></body></html>"));
    QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/web/NovelWebBrowsePage.qml")),
                                     {{"routeArgs", QVariantMap{{"url", site.url(QStringLiteral("/rank.html"))}}}});
    ASSERT_TRUE(page);
    auto *state = page->property("webState").value<novels::NovelWebBrowseState *>();
    ASSERT_TRUE(state);
    ASSERT_TRUE(harness.waitFor(QStringLiteral("engineWebView")));
    ASSERT_TRUE(spinUntil([&] { return state->progress() == 100 && !state->loading(); }));
    auto *view = harness.findAs<QQuickItem>(QStringLiteral("engineWebView"));
    ASSERT_TRUE(view);
    // The usage tip (its dialog is not drawn here) is answered first.
    ASSERT_TRUE(spinUntil([] { return DialogService::instance().history().size() == 1; }));
    DialogService::instance().answer(DialogService::instance().history().first().id, q("好的"));
    QObject *pullArea = harness.find(QStringLiteral("novelWebPull"));
    ASSERT_TRUE(pullArea);
    const auto pull = [&] {
        const QPointF start = view->mapToScene(QPointF(view->width() / 2, 40));
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, start.toPoint());
        // A finger takes far longer over a pull than the page takes to say
        // whether it sits at its top.
        EXPECT_TRUE(spinUntil([&] { return pullArea->property("topKnown").toBool(); }));
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(harness.window(), (start + QPointF(0, 15 * step)).toPoint(), 16);
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, (start + QPointF(0, 150)).toPoint(), 16);
    };
    const auto requests = [&] { return site.fake.requestsTo(QStringLiteral("/rank.html")).size(); };

    pull();
    EXPECT_TRUE(state->refreshing());
    harness.screenshot(QStringLiteral("webengine-browse-pull"));
    EXPECT_TRUE(spinUntil([&] { return requests() == 2; }));
    EXPECT_TRUE(spinUntil([&] { return !state->refreshing() && !state->loading(); }));

    // Scrolled down (by the page's script: a wheel event can reach the
    // engine before it takes input).
    const auto scrollY = [&] {
        QMetaObject::invokeMethod(view, "runJavaScript",
                                  Q_ARG(QString, QStringLiteral("document.title = 'Y' + window.scrollY")));
        spinUntil([&] { return state->handle()->title().startsWith('Y'); }, 5000);
        const int y = state->handle()->title().mid(1).toInt();
        QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, QStringLiteral("document.title = '排行'")));
        spinUntil([&] { return !state->handle()->title().startsWith('Y'); }, 5000);
        return y;
    };
    ASSERT_TRUE(spinUntil([&] {
        QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, QStringLiteral("window.scrollTo(0, 800)")));
        return scrollY() > 0;
    }));
    pull();
    spinUntil([] { return false; }, 500);
    EXPECT_FALSE(state->refreshing());
    EXPECT_EQ(requests(), 2) << "the page was not at its top";
}
