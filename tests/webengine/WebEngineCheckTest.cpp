// The real web engine under Xvfb: the in-app web page's view reports a
// loopback page's start, progress, title and finish through its handle, and
// a click on the catalogue's legado:// link is refused by the view, offers
// the import and "直接导入" imports the list.

#include "../novels/NovelTestKit.h"
#include "QmlPageHarness.h"
#include "Requirements.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/web/WebPageState.h"
#include "novels/database/NovelDatabase.h"
#include "novels/sources/web/SourceImportSchemes.h"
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

QString q(const char *s) { return QString::fromUtf8(s); }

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
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/BookSourceImportWebPage.qml")));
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
    EXPECT_TRUE(text->property("text").toString().startsWith(site.url(QStringLiteral("/list.json")) + QStringLiteral(" \n\n")));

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
