// The real web engine under Xvfb: a remote page shown in the application's
// view can neither save a download nor get a permission it asks for.

#include "QmlPageHarness.h"
#include "Requirements.h"
#include "fake/LoopbackFake.h"
#include "frame/web/WebPageState.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtWebEngineQuick/QQuickWebEngineProfile>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

// Watches the profile's download requests after the view's own handler has
// seen them: whether any came, and the state each was left in.
constexpr char lockDownWatcherQml[] = R"(
import QtQuick
import QtWebEngine
Connections {
    property int requests: 0
    property var states: []
    function onDownloadRequested(download) {
        requests += 1
        states = states.concat([download.state])
    }
}
)";

class WebViewLockDownCheck : public ::testing::Test {
protected:
    void SetUp() override { YJ_REQUIRE_DISPLAY(); }
    LoopbackFake site;
};

TEST_F(WebViewLockDownCheck, APageCannotDownloadOrBeGrantedAPermission)
{
    site.route(QStringLiteral("/page.html"),
               FakeResponse::html("<html><head><meta charset=\"utf-8\"><title>等待</title></head><body>"
                                  "<script>navigator.geolocation.getCurrentPosition("
                                  "function() { document.title = 'geo:granted' },"
                                  "function(e) { document.title = 'geo:' + e.code })</script>"
                                  "</body></html>"));
    site.route(QStringLiteral("/file.bin"),
               FakeResponse::bytes(QByteArray(64 * 1024, 'x'), "application/octet-stream")
                   .withHeader("Content-Disposition", "attachment; filename=\"file.bin\""));

    QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Frame/web/InAppWebPage.qml")),
                                     {{"routeArgs", QVariantMap{{"url", site.url(QStringLiteral("/page.html"))}}}});
    ASSERT_TRUE(page);
    auto *state = page->property("webState").value<WebPageState *>();
    ASSERT_TRUE(state);
    ASSERT_TRUE(harness.waitFor(QStringLiteral("engineWebView")));
    QObject *view = harness.find(QStringLiteral("engineWebView"));
    auto *profile = view->property("profile").value<QQuickWebEngineProfile *>();
    ASSERT_TRUE(profile);

    // The permission request is answered with a refusal (1: PERMISSION_DENIED).
    EXPECT_TRUE(spinUntil([&] { return state->handle()->title().startsWith(QStringLiteral("geo:")); }))
        << state->handle()->title().toStdString();
    EXPECT_EQ(state->handle()->title(), QStringLiteral("geo:1"));

    // A download the page starts is cancelled and leaves no file.
    QQmlComponent component(&harness.engine());
    component.setData(lockDownWatcherQml, QUrl());
    std::unique_ptr<QObject> watcher(component.createWithInitialProperties({{"target", QVariant::fromValue<QObject *>(profile)}}));
    ASSERT_TRUE(watcher) << component.errorString().toStdString();
    view->setProperty("url", QUrl(site.url(QStringLiteral("/file.bin"))));
    ASSERT_TRUE(spinUntil([&] { return watcher->property("requests").toInt() == 1; }));
    const QVariantList states = watcher->property("states").toList();
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states.first().toInt(), 3) << "cancelled (WebEngineDownloadRequest.DownloadCancelled)";
    const QDir downloads(profile->downloadPath());
    EXPECT_FALSE(downloads.exists(QStringLiteral("file.bin")));
    harness.screenshot(QStringLiteral("webengine-locked-down"));
}

} // namespace
