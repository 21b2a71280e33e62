#include "StartupTestSupport.h"

#include "frame/database/VideoSchema.h"
#include "frame/tabs/MainTabsController.h"
#include "frame/theme/ThemeState.h"
#include "support/QmlPageHarness.h"

#include <QQuickItem>

using namespace yj;
using namespace yj::test;

namespace {

class MainTabsPageTest : public StartupFixture, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        insertRow(video_tables::ApiSources, {{"name", "源"}, {"searchurl", "http://127.0.0.1:9/api.php"}});
        await(VideoDatabase::computeHasSources());
        auto config = configJson();
        config["gonggao"] = {{"title", "使用须知"},
                             {"text", "<b>云笺</b>只是一款工具，内容均来自你添加的订阅。\n\n请在合法范围内使用，"
                                      "遇到问题可以在「我的」页面反馈。"},
                             {"open", true}};
        answers.insert("pingguo", FakeResponse::text(QByteArray::fromStdString(config.dump())));
    }
    void TearDown() override
    {
        ThemeState::instance().setMode(ThemeState::Mode::System);
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
        StartupFixture::TearDown();
    }
    QString shot(const QString &name) const
    {
        return harness.screenshot(QStringLiteral("%1-%2").arg(name).arg(GetParam().width()));
    }
    QmlPageHarness harness;
};

TEST_P(MainTabsPageTest, AnnouncementThenLightAndDarkTabs)
{
    ThemeState::instance().setSystemDarkOverride(false);
    ASSERT_TRUE(harness.loadRoot());
    harness.window()->resize(GetParam());
    ASSERT_TRUE(harness.waitFor("mainTabsPage"));
    // All five pages are built at once.
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(harness.find(QStringLiteral("tabPage%1").arg(i))->property("item").value<QObject *>(), nullptr) << i;
    // so "/" starts the home, discover and welfare loads without a visit to those tabs
    for (const char *type : {"HomeBannerController", "HomeController", "DiscoverController", "WelfareController"})
        EXPECT_TRUE(ControllerRegistry::instance().contains(type)) << type;
    EXPECT_TRUE(spinUntil([&] { return !fake.requestsTo("/web/").isEmpty(); }));
    EXPECT_TRUE(spinUntil([&] {
        for (const auto &r : fake.requestsTo("/api.php"))
            if (r.query("id") == "banner")
                return true;
        return false;
    }));

    ASSERT_TRUE(harness.waitFor("announcementCard"));
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(harness.find("announcementText")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_FALSE(shot("announcement").isEmpty());

    auto *tabs = ControllerRegistry::instance().find<MainTabsController>();
    ASSERT_NE(tabs, nullptr);
    tabs->setAnnouncementVisible(false);
    spinUntil([] { return false; }, 400);
    EXPECT_FALSE(shot("tabs-light").isEmpty());

    ThemeState::instance().setMode(ThemeState::Mode::Dark);
    tabs->selectTab(1);
    spinUntil([] { return false; }, 500);
    EXPECT_FALSE(shot("tabs-dark").isEmpty());

    tabs->selectTab(MainTabsController::NovelTab);
    EXPECT_TRUE(spinUntil([&] {
        return qobject_cast<QQuickItem *>(harness.find("barButton"))->isVisible() &&
               !qobject_cast<QQuickItem *>(harness.find("bottomBar"))->isVisible();
    }));
    spinUntil([] { return false; }, 400); // the page transition, for the screenshot
    EXPECT_FALSE(shot("tabs-novel-dark").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainTabsPageTest, ::testing::Values(QSize(390, 844), QSize(820, 1180)),
                         [](const auto &info) { return info.param.width() == 390 ? "phone" : "tablet"; });

} // namespace
