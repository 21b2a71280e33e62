/*
 * Loads the application's root QML at a phone and a tablet size and checks how the welcome page is
 * drawn, once held by the switch and once without network. Fake answers are set before loadRoot,
 * since loading starts the requests.
 */
#include "StartupTestSupport.h"

#include "support/QmlPageHarness.h"

#include <QQuickItem>

using namespace yj;
using namespace yj::test;

namespace {

class WelcomePageTest : public StartupFixture, public ::testing::WithParamInterface<QSize> {
protected:
    QmlPageHarness harness;
};

TEST_P(WelcomePageTest, FirstStartHeldByTheSwitch)
{
    const auto hold = nlohmann::ordered_json::array(
        {{{"kouling", FrameSettings::instance().appTitleText().toStdString()}, {"type", 500}}});
    answers.insert("kouling", FakeResponse::text(QByteArray::fromStdString(hold.dump())));
    ASSERT_TRUE(harness.loadRoot());
    harness.window()->resize(GetParam());
    ASSERT_TRUE(harness.waitFor("welcomePage"));
    ASSERT_TRUE(spinUntil([] { return hasSourcesFlag(); }));
    // The flag alone does not show that the page stays, so a late move to another route gets 600
    // ms to appear.
    spinUntil([] { return false; }, 600);
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/lanjie"});
    EXPECT_EQ(harness.find("welcomeTitle")->property("text").toString(), "云笺-网站和api接口的爬虫工具");
    EXPECT_FALSE(harness.screenshot(QStringLiteral("welcome-%1").arg(GetParam().width())).isEmpty());
}

TEST_P(WelcomePageTest, NoNetworkWarning)
{
    fake.route("/portal1", FakeResponse::status(503));
    fake.route("/portal2", FakeResponse::status(503));
    ASSERT_TRUE(harness.loadRoot());
    harness.window()->resize(GetParam());
    ASSERT_TRUE(harness.waitFor("welcomeNoNetwork"));
    EXPECT_FALSE(qobject_cast<QQuickItem *>(harness.find("welcomeNormal"))->isVisible());
    EXPECT_FALSE(harness.screenshot(QStringLiteral("welcome-offline-%1").arg(GetParam().width())).isEmpty());
}

// Names are chosen by width, with 390 giving "phone" and others "tablet", so a third size would
// need its own name to stay unique.
INSTANTIATE_TEST_SUITE_P(Sizes, WelcomePageTest, ::testing::Values(QSize(390, 844), QSize(820, 1180)),
                         [](const auto &info) { return info.param.width() == 390 ? "phone" : "tablet"; });

} // namespace
