#include "StartupTestSupport.h"

#include "support/QmlPageHarness.h"

#include <QQuickItem>

using namespace yj;
using namespace yj::test;

namespace {

// The routed root, offscreen, at phone and tablet sizes.
class SplashPageTest : public StartupFixture, public ::testing::WithParamInterface<QSize> {
protected:
    bool loadRoot()
    {
        if (!harness.loadRoot())
            return false;
        harness.window()->resize(GetParam());
        return true;
    }
    QString shot(const QString &name) const
    {
        return harness.screenshot(QStringLiteral("%1-%2").arg(name).arg(GetParam().width()));
    }
    bool visible(const QString &name) const
    {
        auto *item = qobject_cast<QQuickItem *>(harness.find(name));
        return item && item->isVisible();
    }
    QmlPageHarness harness;
};

TEST_P(SplashPageTest, ShowsTheChainAndLeavesThroughThePill)
{
    // The configuration answers slowly: the splash is caught at work.
    answers.insert("pingguo", FakeResponse::text(QByteArray::fromStdString(configJson().dump())).withDelay(2000));
    ASSERT_TRUE(loadRoot());
    ASSERT_TRUE(harness.waitFor("splashPage"));
    ASSERT_TRUE(spinUntil([] { return StartupChain::instance().statusText() == "获取配置信息..."; }));
    // The page shows the step the chain is at (its answer is still on the way).
    auto *status = harness.find("statusText");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->property("text").toString(), "获取配置信息...");
    EXPECT_EQ(harness.find("percentText")->property("text").toString(), "25%");
    EXPECT_EQ(harness.find("versionText")->property("text").toString(), "版本 3.1.0");
    spinUntil([] { return false; }, 800); // the entrance animation, for the screenshot
    ASSERT_TRUE(spinUntil([this] { return visible("skipPill"); }));
    EXPECT_FALSE(shot("splash").isEmpty());

    // "跳过" leads on at once; the guard sends a first start to the welcome page.
    QMetaObject::invokeMethod(harness.find("splashPage")->property("controller").value<QObject *>(), "skipSplash");
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/lanjie"});
    ASSERT_TRUE(harness.waitFor("welcomePage"));
}

TEST_P(SplashPageTest, UpdateDialogOverTheSplash)
{
    auto config = configJson("3.2.0");
    config["update"]["text"] = "1. 新增投屏功能\n2. 播放更流畅\n3. 修复已知问题";
    answers.insert("pingguo", FakeResponse::text(QByteArray::fromStdString(config.dump())));
    ASSERT_TRUE(loadRoot());
    ASSERT_TRUE(harness.waitFor("updateDialog"));
    spinUntil([] { return false; }, 500);
    EXPECT_FALSE(visible("skipPill"));
    EXPECT_EQ(harness.find("updateContent")->property("text").toString(), "1. 新增投屏功能\n2. 播放更流畅\n3. 修复已知问题");
    EXPECT_FALSE(shot("update-dialog").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SplashPageTest, ::testing::Values(QSize(390, 844), QSize(820, 1180)),
                         [](const auto &info) { return info.param.width() == 390 ? "phone" : "tablet"; });

} // namespace
