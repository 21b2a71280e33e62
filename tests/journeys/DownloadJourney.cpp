// The detail panel's 下载 → an episode → 去下载管理 → the completed tab →
// 播放: the stored episode plays offline; then again with the demo site gone.
#include "JourneySteps.h"

using namespace yj;
using namespace yj::journey;

TEST_F(JourneyTest, DownloadAnEpisodeAndPlayItOfflineAlsoWithoutTheSite)
{
    Journey j(QStringLiteral("download"));
    ASSERT_TRUE(j.launchToHome());
    ASSERT_TRUE(searchAndPlay(j, QStringLiteral("小城灯火")));

    ASSERT_TRUE(j.tap(QStringLiteral("infoAction_download")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("episodeDownloadSheet")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("downloadTile")));
    j.shot(QStringLiteral("download-sheet"));
    ASSERT_TRUE(j.tap(QStringLiteral("downloadTile"), QStringLiteral("1")));
    j.shot(QStringLiteral("episode-chosen"));
    ASSERT_TRUE(j.tap(QStringLiteral("toDownloadManager")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("downloadManagerPage")));
    j.shot(QStringLiteral("manager"));

    // The completed tab lists the video once its episode is stored.
    ASSERT_TRUE(j.tap(QStringLiteral("managerTab1")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("playGroup")));
    ASSERT_TRUE(j.waitFile(QStringLiteral("*.ts")));
    j.shot(QStringLiteral("completed"));
    ASSERT_TRUE(j.tap(QStringLiteral("playGroup")));
    ASSERT_TRUE(offlineEpisodePlays(j));
    j.shot(QStringLiteral("offline-playing"));

    // Without the site: the stored files are all it needs.
    j.stopSite();
    ASSERT_TRUE(j.back());
    ASSERT_TRUE(j.waitGone(QStringLiteral("offlinePlayerPage")));
    ASSERT_TRUE(j.tap(QStringLiteral("playGroup")));
    ASSERT_TRUE(offlineEpisodePlays(j));
    j.shot(QStringLiteral("offline-without-site"));
}
