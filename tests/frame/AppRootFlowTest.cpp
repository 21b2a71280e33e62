#include "StartupTestSupport.h"

#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"
#include "platform/overlays/ToastService.h"
#include "support/QmlPageHarness.h"

#include <QQuickItem>

using namespace yj;
using namespace yj::test;

namespace {

QCoro::Task<void> askInto(QString *out)
{
    const QString title = QString::fromUtf8("提示");
    const QString message = QString::fromUtf8("<b>确定删除？</b>");
    const QStringList buttons{QString::fromUtf8("取消"), QString::fromUtf8("确定")};
    *out = co_await DialogService::instance().ask(title, message, buttons);
}

class AppRootFlowTest : public StartupFixture {
protected:
    void TearDown() override
    {
        harness.reset();
        ScreenMetrics::instance().setMainWindow(nullptr);
        StartupFixture::TearDown();
    }
    bool showing(const QString &route)
    {
        return spinUntil([&] { return Navigator::instance().stackNames() == QStringList{route}; });
    }
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
};

TEST_F(AppRootFlowTest, SplashThenGuardedMainTabsGoesToWelcomeAndOnToTheTabs)
{
    ASSERT_TRUE(harness->loadRoot());
    EXPECT_EQ(harness->window()->title(), FrameSettings::instance().appTitleText());
    EXPECT_TRUE(ThemeState::instance().rootReady());
    EXPECT_TRUE(ControllerRegistry::instance().contains("VideoDatabaseController"));
    ASSERT_TRUE(harness->waitFor("splashPage"));
    EXPECT_FALSE(harness->screenshot("root-1-splash").isEmpty());

    // No source yet: the splash's replace-all of "/" ends on the welcome page,
    // whose flow sets the flag and replaces the stack with "/" again.
    ASSERT_TRUE(spinUntil([&] { return harness->find("mainTabsPage") != nullptr; }))
        << Navigator::instance().stackNames().join(",").toStdString();
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/"});
    EXPECT_TRUE(SourcesFlag::instance().value());
    spinUntil([] { return false; }, 300); // let the page transition finish
    EXPECT_FALSE(harness->screenshot("root-2-main-tabs").isEmpty());

    // Toasts show above every page.
    ToastService::instance().show("复制成功");
    ASSERT_TRUE(harness->waitFor("toast"));
    EXPECT_FALSE(harness->screenshot("root-3-toast").isEmpty());
}

TEST_F(AppRootFlowTest, DialogsAreRoutesAboveThePage)
{
    ASSERT_TRUE(harness->loadRoot());
    // The splash's chain would replace the stack with "/" (closing the dialog)
    // whenever its requests end: stop it, as this test is about the dialog.
    ASSERT_TRUE(harness->waitFor("splashPage"));
    ASSERT_TRUE(StartupChain::instance().started());
    StartupChain::instance().reset();
    Navigator::instance().replaceAll("/download");
    ASSERT_TRUE(harness->waitFor("downloadManagerPage"));
    QString answer = "unset";
    auto asking = askInto(&answer);
    ASSERT_TRUE(harness->waitFor("standardDialog"));
    spinUntil([] { return false; }, 300);
    EXPECT_FALSE(harness->screenshot("root-4-dialog").isEmpty());
    auto *button = harness->find("dialogButton1");
    ASSERT_NE(button, nullptr);
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(spinUntil([&] { return answer != "unset"; }));
    EXPECT_EQ(answer, "确定");
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/download"});
}

} // namespace
