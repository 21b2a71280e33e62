// The demo site's danmaku service, as the application meets it: settings in
// base64, the sample episode's rows, and sends signed with the demo's value.

#include "AsyncTest.h"
#include "demo/DemoSite.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "platform/controllers/ControllerRegistry.h"
#include "playback/controllers/DanmakuController.h"
#include "playback/state/PlayerGlobals.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace yj;

// The timeline listener counts what is shown at once, and a reload of the rows shows what the
// service kept, so one send is checked on both sides.
TEST(DemoDanmaku, TheSampleEpisodeHasRowsAndSignedSendsAreKept)
{
    demo::DemoSite site(demo::DemoSite::contentRoots(QStringLiteral(YJ_DEMO_DIR)), 0);
    ConfigGlobals::instance().setServiceBaseUrl(site.base() + "/");
    FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, site.base() + "/error.php");
    // The demo's settings name the signing value the service checks with.
    const QString signing = QSettings(QStringLiteral(YJ_DEMO_DIR "/settings.ini"), QSettings::IniFormat)
                                .value("parse/signingValue").toString();
    // With an empty value the signed send below would not test the signature at all, so the test
    // stops here.
    ASSERT_FALSE(signing.isEmpty());
    FrameSettings::instance().setValue(settings_keys::ParseSigningValue, signing);
    auto &g = PlayerGlobals::instance();
    // Name and episode index together give the id used for loading: index 0 is episode 1, hence
    // "山河远方1".
    g.setVideoName("山河远方");
    g.setEpisodeIndex(0);

    auto *danmaku = new DanmakuController;
    test::await(danmaku->loadDanmaku("山河远方1"));
    EXPECT_EQ(danmaku->danmakuBaseUrl(), site.base() + "/danmaku/");
    ASSERT_GE(danmaku->rows().size(), 2u);
    EXPECT_EQ(danmaku->rows()[0][0], 1000);
    EXPECT_EQ(danmaku->rows()[2][0], 2000);
    const auto before = danmaku->rows().size();

    // The listener holds a reference to this local, and the controller with its timeline is
    // deleted before the test returns.
    int fired = 0;
    danmaku->timeline().addListener([&fired](const DanmakuTimelineState &s) { fired += int(s.itemsToShow.size()); });
    test::await(danmaku->sendDanmaku("演示弹幕", 1500, QColor(0xF4, 0x43, 0x36)));
    EXPECT_EQ(fired, 1);
    test::await(danmaku->loadDanmaku("山河远方1"));
    // Exactly one row more than before the send, and the new one comes last; element 4 of a row is
    // its text.
    ASSERT_EQ(danmaku->rows().size(), before + 1);
    EXPECT_EQ(danmaku->rows().back()[4], "演示弹幕");

    // A wrong signing value: code 0, nothing shown.
    FrameSettings::instance().setValue(settings_keys::ParseSigningValue, "wrongwrong12");
    test::await(danmaku->sendDanmaku("再来一条", 1500, QColor(Qt::white)));
    EXPECT_EQ(fired, 1);
    // The settings and globals are singletons that outlive this test, so they are put back after
    // the controller is gone.
    delete danmaku;
    FrameSettings::instance().resetToDefaults();
    ConfigGlobals::instance().setServiceBaseUrl("error");
    g.resetForViewing();
}
