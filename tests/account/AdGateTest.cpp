// The advertisement gate over the player: shown while the flag is up, its
// two buttons lower it through the reward callback and the new-user day.

#include "AccountFixture.h"
#include "QmlPageHarness.h"
#include "playback/state/PlayerGlobals.h"

#include <QQuickItem>
#include <QTest>

using namespace yj;
using namespace yj::test;

namespace {

class AdGateTest : public AccountFixture {
protected:
    void TearDown() override
    {
        PlayerGlobals::instance().setAdGateUp(false);
        AccountFixture::TearDown();
    }
    static void tap(QmlPageHarness &h, const char *name)
    {
        auto *item = qobject_cast<QQuickItem *>(h.find(name));
        ASSERT_TRUE(item) << name;
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    }
};

TEST_F(AdGateTest, ButtonsLowerTheGate)
{
    auto &g = PlayerGlobals::instance();
    QmlPageHarness h;
    auto *gate = qobject_cast<QQuickItem *>(h.loadPage(QUrl("qrc:/Yunjian/Playback/AdGateOverlay.qml"), {}, {390, 220}));
    ASSERT_TRUE(gate);
    EXPECT_FALSE(gate->isVisible());
    g.setAdGateUp(true);
    ASSERT_TRUE(h.waitFor("adGate_skip"));

    tap(h, "adGate_skip"); // "新用户跳过"
    ASSERT_TRUE(spinUntil([&] { return !g.adGateUp(); }));
    EXPECT_EQ(toasts(), QStringList{"恭喜获得1天免广特权"});
    EXPECT_FALSE(gate->isVisible());

    g.setAdGateUp(true);
    ASSERT_TRUE(h.waitFor("adGate_watch"));
    tap(h, "adGate_watch"); // "立即观看"
    ASSERT_TRUE(spinUntil([&] { return !g.adGateUp(); }));
    EXPECT_TRUE(logs.contains("++++++++激励广告播放触发"));

    // A second "新用户跳过" only tells the user; the gate stays.
    g.setAdGateUp(true);
    ASSERT_TRUE(h.waitFor("adGate_skip"));
    tap(h, "adGate_skip");
    ASSERT_TRUE(spinUntil([] { return ToastService::instance().history().size() == 2; }));
    EXPECT_EQ(toasts().last(), QStringLiteral("您已经领取过了请观看广告吧"));
    EXPECT_TRUE(g.adGateUp());
}

} // namespace
