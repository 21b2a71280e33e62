// The download screens for real, under Xvfb with Mesa's software OpenGL
// (ctest's downloads_display_checks, scripts/check-video-render.sh): the
// demo site in-process with its generated clips, libmpv drawing into the
// offline player. Under the offscreen platform of the test run these skip.
//
// - The demo walk-through as a new user takes it: the sheet adds both
//   episodes of 小城灯火, they download from the demo site, "下载管理" shows
//   them complete; with the demo site stopped "播放" plays them offline, and
//   the page opened again resumes 第2集 where it was left.
// - The offline player on a phone and a tablet, light and dark: portrait
//   with the episode list and its dots, the speed sheet, fullscreen with the
//   side panel, each over a real video frame.
#include "DownloadTestSupport.h"
#include "QmlPageHarness.h"
#include "Requirements.h"
#include "demo/DemoSite.h"
#include "downloads/controller/DownloadController.h"
#include "downloads/engine/DownloadPaths.h"
#include "downloads/offline/DownloadManagerController.h"
#include "downloads/offline/EpisodeDownloadSheetController.h"
#include "downloads/offline/LocalMediaServer.h"
#include "downloads/offline/OfflinePlayerController.h"
#include "downloads/offline/VideoHistoryDatabase.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/device/SystemUi.h"
#include "platform/overlays/BottomSheetService.h"
#include "playback/state/PlayerGlobals.h"

#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace yj;
using namespace yj::test;

namespace {

const QUrl SheetUrl("qrc:/Yunjian/Downloads/EpisodeDownloadSheet.qml");
const QUrl ManagerUrl("qrc:/Yunjian/Downloads/DownloadManagerPage.qml");
const QUrl PlayerUrl("qrc:/Yunjian/Downloads/OfflinePlayerPage.qml");

// The demo's clips, made once per process; empty with the reason on failure.
const QString &demoMedia(QString *problem)
{
    static QTemporaryDir dir;
    static QString made;
    static QString failure;
    if (made.isEmpty() && failure.isEmpty()) {
        QProcess make;
        make.start("bash", {QStringLiteral(YJ_DEMO_DIR "/make-media.sh"), dir.path()});
        if (!make.waitForFinished(180000) || make.exitCode() != 0)
            failure = QString::fromLocal8Bit(make.readAllStandardError());
        else
            made = dir.path();
    }
    *problem = failure;
    return made;
}

// Share of the pixels of `area` that are neither black nor grey (the test
// pattern's colours).
double colourShare(const QImage &image, QRect area)
{
    qint64 coloured = 0, all = 0;
    for (int y = area.top(); y < area.bottom(); y += 2) {
        for (int x = area.left(); x < area.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            ++all;
            coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    }
    return all ? double(coloured) / double(all) : 0;
}

class OfflineRenderCheck : public DownloadsFixture {
protected:
    void SetUp() override
    {
        YJ_REQUIRE_DISPLAY();
        DownloadsFixture::SetUp();
        QString problem;
        media = demoMedia(&problem);
        YJ_REQUIRE_MEDIA(!media.isEmpty(), problem.toStdString());
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        VideoHistoryDatabase::instance().close();
        SystemUi::setCurrent(std::make_shared<RecordingSystemUi>());
        site = std::make_unique<demo::DemoSite>(demo::DemoSite::contentRoots(QStringLiteral(YJ_DEMO_DIR), media), 0);
        base = site->base();
    }
    void TearDown() override
    {
        harness.reset();
        if (sheetId)
            BottomSheetService::instance().close(sheetId);
        ControllerRegistry::instance().closeAll();
        spinUntil([] { return false; }, 100);
        LocalMediaServer::instance().stopServing();
        VideoHistoryDatabase::instance().close();
        SystemUi::setCurrent(nullptr);
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
        DownloadsFixture::TearDown();
    }

    QQuickItem *load(const QUrl &page, const QVariantMap &args, QSize size)
    {
        ScreenMetrics::instance().setOverrideSize(QSizeF(size));
        harness = std::make_unique<QmlPageHarness>();
        return qobject_cast<QQuickItem *>(harness->loadPage(page, {{"routeArgs", args}}, size));
    }
    // Lays the window and the page out for another screen size.
    void resize(QSize size)
    {
        ScreenMetrics::instance().setOverrideSize(QSizeF(size));
        harness->window()->resize(size);
        for (QQuickItem *page : harness->window()->contentItem()->childItems())
            page->setSize(QSizeF(size));
    }
    void shot(const QString &name)
    {
        spinUntil([] { return false; }, 400); // the next frames, for the picture only
        std::printf("%s: %s\n", qPrintable(name), qPrintable(harness->screenshot(name)));
    }
    OfflinePlayerController *player() const
    {
        QObject *page = harness ? harness->find("offlinePlayerPage") : nullptr;
        return page ? page->findChild<OfflinePlayerController *>() : nullptr;
    }
    // Waits until the player shows moving pictures, and checks the video
    // area holds the test pattern.
    void expectPlaying(OfflinePlayerController *c, QRect videoArea)
    {
        ASSERT_TRUE(c);
        ASSERT_TRUE(spinUntil([&] { return c->initialised() && c->positionMs() >= 1000; }, 30000))
            << "initialised " << c->initialised() << ", position " << c->positionMs() << " ms: "
            << SnackBarService::instance().history().join('|').toStdString();
        // The first frame reaches the scene a moment after the clock moves.
        double share = 0;
        EXPECT_TRUE(spinUntil([&] {
            share = colourShare(harness->window()->grabWindow(), videoArea);
            return share > 0.3;
        }, 30000)) << "a video frame in the player: " << share;
    }
    // A completed download of the demo's clip `rel` (a folder of HLS or an MP4).
    DownloadTask downloaded(const QString &episode, const QString &rel)
    {
        DownloadTask t = task("山河远方", episode);
        t.status = DownloadStatus::completed;
        t.progress = 1;
        if (rel.endsWith(".mp4")) {
            const QString file = download_paths::mp4File(downloadsDir(), t.id);
            QDir().mkpath(downloadsDir());
            QFile::copy(media + "/media/" + rel, file);
            t.isM3U8 = 0;
            t.localFilePath = file;
        } else {
            const QString folder = download_paths::taskFolder(downloadsDir(), t.id);
            QDir().mkpath(folder);
            for (const QFileInfo &fi : QDir(media + "/media/" + rel).entryInfoList(QDir::Files))
                QFile::copy(fi.absoluteFilePath(), folder + "/" + fi.fileName());
            t.isM3U8 = 1;
            t.localFilePath = folder;
        }
        return t;
    }

    QString media;
    std::unique_ptr<demo::DemoSite> site;
    QString base;
    std::unique_ptr<QmlPageHarness> harness;
    int sheetId = 0;
};

TEST_F(OfflineRenderCheck, DemoEpisodesDownloadFromTheSheetAndPlayOfflineWithTheSiteStopped)
{
    // 小城灯火 of the demo's JSON source: 第1集 a 6 s clip, 第2集 30 s.
    auto &g = PlayerGlobals::instance();
    g.setVideoName("小城灯火");
    g.setImgurl(base + "/media/covers/xiaocheng.png");
    g.setEpisodes({{"第1集", base + "/media/hls/1/index.m3u8"}, {"第2集", base + "/media/hls/long/index.m3u8"}});

    // The sheet over the (black) player, as "下载" opens it.
    const QString under = tmp.filePath("Under.qml");
    {
        QFile f(under);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("import QtQuick\nRectangle { color: \"black\" }\n");
    }
    ASSERT_TRUE(load(QUrl::fromLocalFile(under), {}, {390, 844}));
    ASSERT_TRUE(harness->addOverlayRoutes());
    sheetId = BottomSheetService::instance().open(SheetUrl);
    ASSERT_TRUE(harness->waitFor("episodeGrid"));
    auto *sheet = harness->find("episodeDownloadSheet")->findChild<EpisodeDownloadSheetController *>();
    ASSERT_TRUE(sheet);
    sheet->tap(1);
    sheet->tap(0);
    const auto status = [sheet](int i) { return sheet->tiles().value(i).toMap()["status"].toInt(); };
    EXPECT_EQ(status(1), int(DownloadStatus::pending)) << "marked at once";
    ASSERT_TRUE(spinUntil([&] { return status(0) == int(DownloadStatus::completed) && status(1) == int(DownloadStatus::completed); },
                          60000))
        << status(0) << " " << status(1) << ": " << SnackBarService::instance().history().join('|').toStdString();
    shot("offline-demo-sheet");
    BottomSheetService::instance().close(sheetId);
    sheetId = 0;

    // "去下载管理": both episodes complete, one video.
    ASSERT_TRUE(load(ManagerUrl, {}, {390, 844}));
    auto *manager = qobject_cast<DownloadManagerController *>(harness->find("downloadManager"));
    ASSERT_TRUE(manager);
    manager->setTabIndex(1);
    ASSERT_TRUE(spinUntil([&] { return manager->completed()->count() == 1; }));
    EXPECT_EQ(manager->completed()->get(0)["countText"].toString(), "已下载 2集");
    shot("offline-demo-manager");

    // The demo site stops; "播放" plays from the files.
    site.reset();
    QSignalSpy play(manager, &DownloadManagerController::playRequested);
    manager->playGroup(0);
    ASSERT_EQ(play.size(), 1);
    const QVariantMap args{{"tasks", play.at(0).at(0)}, {"dramaName", play.at(0).at(1)}};
    ASSERT_TRUE(load(PlayerUrl, args, {390, 844}));
    OfflinePlayerController *c = player();
    expectPlaying(c, QRect(0, 0, 390, 220));
    EXPECT_EQ(c->currentEpisode(), "第1集");
    shot("offline-demo-playing");
    c->switchEpisode(1);
    ASSERT_TRUE(spinUntil([&] { return c->currentEpisode() == "第2集" && c->positionMs() >= 3000; }, 30000));
    harness.reset(); // leaving stores the position of 第2集
    qint64 stored = 0;
    ASSERT_TRUE(spinUntil([&] {
        const auto rows = await(VideoHistoryDatabase::instance().listPlaybackPositions("小城灯火"));
        if (!rows || rows->isEmpty() || rows->first().episode_name != "第2集")
            return false;
        stored = rows->first().position_seconds;
        return true;
    }));
    EXPECT_GE(stored, 3);

    // Opened again: 第2集 where it stopped.
    SnackBarService::instance().clearHistory();
    ASSERT_TRUE(load(PlayerUrl, args, {390, 844}));
    c = player();
    expectPlaying(c, QRect(0, 0, 390, 220));
    EXPECT_EQ(c->currentEpisode(), "第2集");
    EXPECT_GE(c->positionMs(), stored * 1000);
    EXPECT_TRUE(SnackBarService::instance().history().join('|').contains("继续播放"))
        << SnackBarService::instance().history().join('|').toStdString();
    shot("offline-demo-resumed");
}

TEST_F(OfflineRenderCheck, PlayerOnPhoneAndTabletInLightAndDark)
{
    const QVariantList tasks{downloaded("第2集", "hls/2").toVariantMap(), downloaded("第1集", "hls/1").toVariantMap(),
                             downloaded("第3集", "mp4/3.mp4").toVariantMap()};
    const QVariantMap args{{"tasks", tasks}, {"dramaName", "山河远方"}};
    for (const QSize size : {QSize(390, 844), QSize(820, 1180)}) {
        for (const bool dark : {false, true}) {
            const QString label = QString("%1-%2").arg(size.width() < 500 ? "phone" : "tablet", dark ? "dark" : "light");
            SCOPED_TRACE(label.toStdString());
            ThemeState::instance().setSystemDarkOverride(dark);
            // A position on 第2集 marks its cell with a dot.
            ASSERT_TRUE(await(VideoHistoryDatabase::instance().upsertPlaybackPosition(
                makePlaybackPosition("山河远方", "第2集", 2'000'000, 6'000'000))));
            ASSERT_TRUE(load(PlayerUrl, args, size));
            OfflinePlayerController *c = player();
            expectPlaying(c, QRect(0, 0, size.width(), 220));
            ASSERT_TRUE(spinUntil([&] { return c->episodePanelOpen(); })) << "the list opens once loaded";
            c->showControls();
            shot("offline-player-portrait-" + label);

            c->showSpeedSheet();
            ASSERT_TRUE(spinUntil([&] { return harness->find("speedSheet")->property("visible").toBool(); }));
            shot("offline-player-speed-" + label);
            harness->find("speedSheet")->setProperty("visible", false);

            c->toggleFullscreen();
            ASSERT_TRUE(spinUntil([&] { return c->fullscreen(); }));
            resize(size.transposed());
            c->setEpisodePanelOpen(true);
            c->showControls();
            shot("offline-player-fullscreen-" + label);
            EXPECT_GT(colourShare(harness->window()->grabWindow(),
                                  QRect(0, 0, size.transposed().width() - 290, size.transposed().height())),
                      0.1);
            c->setEpisodePanelOpen(false);
            harness.reset();
        }
    }
}

} // namespace
