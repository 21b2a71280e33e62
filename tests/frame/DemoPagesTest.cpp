// The two pages no button leads to, "/demo" and "/test", as a person who
// names their route meets them: drawn in both themes, and their back button.

#include "LogCapture.h"
#include "TempAppFolders.h"
#include "frame/theme/ThemeState.h"
#include "platform/navigation/Navigator.h"
#include "support/AsyncTest.h"
#include "support/QmlPageHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>

using namespace yj;
using namespace yj::test;

namespace {

struct UnlinkedPage {
    const char *route;
    const char *file;
    const char *shot;
};

class UnlinkedPagesTest : public ::testing::TestWithParam<UnlinkedPage> {
protected:
    void TearDown() override { ThemeState::instance().setSystemDarkOverride(std::nullopt); }
    TempAppFolders folders;
};

TEST_P(UnlinkedPagesTest, DrawnInBothThemesAndTheBackButtonLeaves)
{
    const UnlinkedPage &p = GetParam();
    auto &navigator = Navigator::instance();
    // a page below it to go back to
    ASSERT_GE(navigator.pushPage(QUrl("qrc:/Yunjian/Frame/UnderDevelopmentPage.qml")), 0);
    const int depth = navigator.depth();
    ASSERT_GE(navigator.pushPage(QUrl(QString::fromLatin1(p.file))), 0);
    ASSERT_EQ(navigator.depth(), depth + 1);

    LogCapture logs;
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl(QString::fromLatin1(p.file)), {{"routeId", navigator.topId()}}));
    for (const bool dark : {false, true}) {
        ThemeState::instance().setSystemDarkOverride(dark);
        spinUntil([] { return false; }, 300);
        EXPECT_FALSE(harness.screenshot(QStringLiteral("%1-%2").arg(p.shot, dark ? "dark" : "light")).isEmpty());
    }
    if (QString::fromLatin1(p.route) == "/demo") {
        // nothing stored under "validstatus": the demo page stays
        ASSERT_TRUE(spinUntil([] { return LogCapture::indexOf("*****false*****") >= 0; }));
        EXPECT_GE(LogCapture::indexOf("*****null*****"), 0);
        EXPECT_EQ(navigator.depth(), depth + 1);
    }

    clickItem(harness.window(), harness.find("backButton"));
    EXPECT_EQ(navigator.depth(), depth);
    navigator.pop();
}

INSTANTIATE_TEST_SUITE_P(Routes, UnlinkedPagesTest,
                         ::testing::Values(UnlinkedPage{"/demo", "qrc:/Yunjian/Frame/DemoPage.qml", "demo-page"},
                                           UnlinkedPage{"/test", "qrc:/Yunjian/Frame/AdTestPage.qml", "ad-test-page"}),
                         [](const auto &info) { return info.param.route == std::string("/demo") ? "demo" : "adTest"; });

} // namespace
