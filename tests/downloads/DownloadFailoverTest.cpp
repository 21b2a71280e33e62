// The controller's adds: direct addresses, resolution through the current
// line's parse interfaces, the failover watcher with its snack bars,
// duplicates, deletion, pause and resume, and the list model.
#include "DownloadTestSupport.h"
#include "catalogue/detail/PlaybackLine.h"
#include "downloads/controller/DownloadController.h"
#include "downloads/engine/DownloadPaths.h"
#include "platform/controllers/ControllerRegistry.h"
#include "playback/controllers/ParseController.h"
#include "playback/resolve/PlayUrlRules.h"
#include "playback/state/PlayerGlobals.h"
#include "sources/store/RemoteParseInterfaceStore.h"

#include <QSignalSpy>

using namespace yj;
using namespace yj::test;

namespace {

// Fixture that starts a controller on a recording store, with one playback line current and a fake
// server answering for both parse interfaces and media. Tests add interface rows, call the
// controller, then compare stored rows, toasts, snack bars and the number of requests each
// interface received.
class DownloadFailoverTest : public DownloadsFixture {
protected:
    void SetUp() override
    {
        DownloadsFixture::SetUp();
        ASSERT_TRUE(tmp.openVideoDatabase());
        // The name equals the default line of addRow, so rows added without a line name belong to
        // the current line.
        PlayerGlobals::instance().setPlaybackLines({PlaybackLine{"线路", {}}});
        PlayerGlobals::instance().setLineIndex(0);
        DownloadControllerOptions o;
        // One second keeps an interface that never answers from stalling a test; the candidate
        // walk below relies on running past one.
        o.parseTimeoutSeconds = 1;
        o.engine = fastOptions();
        controller = std::make_unique<DownloadController>();
        controller->setOptions(o);
        // The store and options are in place before start, so the controller works on the
        // RecordingStore whose writes the tests count.
        controller->setStore(store);
        await(controller->start());
    }
    void TearDown() override
    {
        controller->close();
        controller.reset();
        ControllerRegistry::instance().closeAll();
        // Objects released through deleteLater wait for an event loop. Delivering the deferred
        // deletes here destroys them before the lines are cleared and the base fixture is torn
        // down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PlayerGlobals::instance().setPlaybackLines({});
        DownloadsFixture::TearDown();
    }

    // Not part of SetUp, because one test needs an add to run while no parse controller is
    // registered.
    void registerParseController() { ControllerRegistry::instance().put(new ParseController); }
    // One row yields two candidates, main before backup. A failing ASSERT in here only leaves this
    // helper; the calling test carries on.
    void addRow(const QString &main, const QString &backup, const QString &line = "线路")
    {
        ASSERT_TRUE(await(RemoteParseInterfaceStore().insertRemoteParseInterface(ParseInterface{line, main, backup}))
                        .has_value());
    }
    // A parse interface on the fake answering `answer`.
    QString parser(const QString &name, const FakeResponse &answer)
    {
        fake.route("/jx/" + name, answer);
        // The address ends in an open url parameter, so the episode address can be appended and
        // read back from the recorded request.
        return fake.url("/jx/" + name + "?url=");
    }
    QString mediaJson(const QString &path) const
    {
        return QString(R"({"url":"%1"})").arg(fake.url(path));
    }
    int asked(const QString &name) const { return int(fake.requestsTo("/jx/" + name).size()); }
    // Builds a playlist of bare segment paths and routes every segment. Segment i holds the
    // payload "ts" plus i, which lets a test recognise it on disk. The /seg/ paths are shared by
    // all playlists, so a test that wants a special answer for one segment must route it after
    // this call.
    void serveHls(const QString &path, int count)
    {
        QByteArray text;
        for (int i = 0; i < count; ++i) {
            text += "/seg/" + QByteArray::number(i) + ".ts\n";
            fake.route(QString("/seg/%1.ts").arg(i),
                       FakeResponse::bytes(fakeTsSegment("ts" + QByteArray::number(i)), "video/mp2t"));
        }
        fake.route(path, FakeResponse::text(text));
    }
    // Reads the store, not the controller's list, so it shows what was persisted. The result is
    // empty when the row is gone.
    std::optional<DownloadTask> row(const QString &id) { return await(store->findTaskById(id)); }

    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    std::unique_ptr<DownloadController> controller;
    // Not a direct media address, so an add with it has to go through the parse interfaces. It is
    // only handed on as a parameter and signed.
    const QString episodePage = "http://127.0.0.1:9/play/1.html";
};

TEST(DownloadControllerDirect, MediaAddressesSkipTheParseInterfaces)
{
    // The check ignores letter case and a trailing query: INDEX.M3U8?x=1 and movie.Mp4 count as
    // direct. Other media such as .flv does not, nor does a script address.
    const std::vector<std::pair<QString, bool>> cases = {
        {"http://h/a/INDEX.M3U8?x=1", true}, {"http://h/movie.Mp4", true},
        {"http://h/clip.flv", false},       {"http://h/play.php?id=1", false},
    };
    for (const auto &[address, direct] : cases)
        EXPECT_EQ(DownloadController::isDirectDownloadAddress(address), direct) << address.toStdString();
}

TEST_F(DownloadFailoverTest, CandidatesInOrderSkippingSniffersAndUselessAnswers)
{
    registerParseController();
    fake.route("/ok.mp4", FakeResponse::bytes(fakeMp4(64), "video/mp4"));
    // The rows flatten to a, b, web=, c, d, e, f. Log numbers count the skipped web= entry too, so
    // c is number 4 and the stalled e is number 6. Each candidate before f fails in its own way:
    // an error status, a number as url, a skipped type, two texts that are not addresses, and no
    // answer.
    addRow(parser("a", FakeResponse::status(500, "busy")), parser("b", FakeResponse::json(R"({"url":42})")));
    addRow(fake.url("/jx/web=sniff?u="), parser("c", FakeResponse::json(R"({"url":"ftp-but-http-free"})")));
    addRow(parser("d", FakeResponse::json(R"({"url":"see http://x"})")), parser("e", FakeResponse::hanging()));
    addRow(parser("f", FakeResponse::json(mediaJson("/ok.mp4").toUtf8())), "");
    LogCapture log;
    await(controller->addDownloadTask("剧", "第1集", episodePage, "cover"));

    for (const char *name : {"a", "b", "c", "d", "e", "f"})
        EXPECT_EQ(asked(name), 1) << name;
    EXPECT_TRUE(fake.requestsTo("/jx/web=sniff").isEmpty());
    EXPECT_TRUE(log.contains("===== 跳过 web= 类型的接口 ====="));
    EXPECT_TRUE(log.contains("===== 解析数据失败: url字段不是文本 ====="));
    EXPECT_TRUE(log.contains("===== 第 4 个接口未找到有效url字段 =====")) << "a url that merely contains http";
    EXPECT_TRUE(log.contains("===== 第 6 个接口请求返回空 =====")) << "a stalled interface";
    // The token signs the episode address with the signing value.
    const RecordedRequest first = fake.requestsTo("/jx/a").value(0);
    EXPECT_EQ(first.query("url"), episodePage);
    EXPECT_EQ(first.query("token"), md5Hex(episodePage + FrameSettings::instance().parseSigningValue()));

    const auto stored = row(downloadTaskId("剧", "第1集"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->url, fake.url("/ok.mp4"));
    EXPECT_EQ(stored->status, DownloadStatus::completed);
    // The watcher reports the success once it sees the completed row.
    ASSERT_TRUE(spinUntil([] { return !SnackBarService::instance().entries().isEmpty(); }));
    // The add has already returned with the row completed; the snack bar comes later from the
    // watcher, hence the wait before this comparison.
    EXPECT_EQ(SnackBarService::instance().entries().value(0),
              (SnackBarService::Entry{"下载成功", "《剧 第1集》下载完成", 2000, "#4CAF50", "#FFFFFF"}));
    EXPECT_TRUE(spinUntil([&] { return controller->watcherCount() == 0; }));
    EXPECT_TRUE(Clock::requested().contains(2000));
}

// Here resolution succeeds but the download fails, so the retry is driven by the watcher and not
// by the walk through the candidates.
TEST_F(DownloadFailoverTest, AWebFirstLineRetriesTheSameCandidateThenGivesUp)
{
    registerParseController();
    fake.route("/dead.mp4", FakeResponse::status(404));
    addRow(fake.url("/jx/web=a?u="), parser("b", FakeResponse::json(mediaJson("/dead.mp4").toUtf8())));
    const QString c = parser("c", FakeResponse::json(mediaJson("/dead.mp4").toUtf8()));
    addRow(c, c); // [web=A, B, C]
    // Four stored addresses, one of them web= and one a repeat of c, count as 2. That count limits
    // the attempts.
    EXPECT_EQ(await(controller->countParseInterfaces("线路")), 2);

    await(controller->addDownloadTask("剧", "第2集", episodePage, "cover"));
    ASSERT_TRUE(spinUntil([] { return SnackBarService::instance().entries().size() >= 2; }, 15000));
    const QList<SnackBarService::Entry> expected = {
        {"切换解析接口", "正在切换到第2个解析接口重试...", 2000, "#FF9800", "#FFFFFF"},
        {"下载失败", "《剧 第2集》下载失败，已尝试所有解析接口", 3000, "#F44336", "#FFFFFF"},
    };
    EXPECT_EQ(SnackBarService::instance().entries(), expected);
    // The first attempt skips web= and takes b. The second starts at position 2 of the list, which
    // is b again. With the count of 2 used up there is no third attempt, so c is never asked.
    EXPECT_EQ(asked("b"), 2);
    EXPECT_EQ(asked("c"), 0);
    EXPECT_TRUE(ToastService::instance().history().contains("第2个解析接口尝试中..."));
    EXPECT_EQ(row(downloadTaskId("剧", "第2集"))->status, DownloadStatus::failed);
}

TEST_F(DownloadFailoverTest, NoAddressOrNoParseControllerStoresNothing)
{
    // Without the watch page's parse controller the add ends silently.
    addRow(parser("a", FakeResponse::json(mediaJson("/x.mp4").toUtf8())), "");
    await(controller->addDownloadTask("剧", "第1集", episodePage, "cover"));
    EXPECT_EQ(asked("a"), 0);
    EXPECT_TRUE(ToastService::instance().history().isEmpty());

    // A line without parse interfaces.
    registerParseController();
    // No row carries this name, so the row added above for the other line is not considered.
    PlayerGlobals::instance().setPlaybackLines({PlaybackLine{"无接口", {}}});
    LogCapture log;
    await(controller->addDownloadTask("剧", "第1集", episodePage, "cover"));
    EXPECT_TRUE(log.contains("===== 没有找到解析接口 ====="));
    EXPECT_EQ(ToastService::instance().history(), QStringList{"下载失败，所有解析接口均无法获取下载地址"});
    EXPECT_TRUE(await(store->queryAllTasks())->isEmpty());

    // A row without a backup address ends the resolution at that candidate.
    PlayerGlobals::instance().setPlaybackLines({PlaybackLine{"空地址", {}}});
    // The backup is a null string, not an empty one. After busy fails, reaching it raises the
    // parse exception logged below, and the walk stops before the next row.
    addRow(parser("busy", FakeResponse::status(500)), QString(), "空地址");
    addRow(parser("later", FakeResponse::json(mediaJson("/x.mp4").toUtf8())), "", "空地址");
    // History accumulates over adds; clearing it lets the exact comparison below see this add
    // alone.
    ToastService::instance().clearHistory();
    await(controller->addDownloadTask("剧", "第2集", episodePage, "cover"));
    EXPECT_EQ(asked("busy"), 1);
    EXPECT_EQ(asked("later"), 0);
    EXPECT_TRUE(log.containsPart("解析异常: "));
    EXPECT_EQ(ToastService::instance().history(), QStringList{"下载失败，所有解析接口均无法获取下载地址"});
    EXPECT_EQ(await(controller->countParseInterfaces("空地址")), 0) << "a missing address counts nothing";
}

TEST_F(DownloadFailoverTest, DuplicatesDependOnTheStoredStatus)
{
    // Completed and paused tasks both block a second add with the same title and episode: one
    // toast, no store update, and the stored address stays.
    for (DownloadStatus status : {DownloadStatus::completed, DownloadStatus::paused}) {
        DownloadTask existing = task("剧", "dup");
        existing.status = status;
        ASSERT_TRUE(await(store->insertTask(existing)));
        // The row was inserted directly into the store, so the controller has to reload before it
        // knows the task.
        await(controller->loadDownloadTasks());
        ToastService::instance().clearHistory();
        const int writes = int(store->updates.size());
        await(controller->addDownloadTask("剧", "dup", fake.url("/new.m3u8"), "cover"));
        EXPECT_EQ(ToastService::instance().history(), QStringList{"任务已存在"});
        EXPECT_EQ(int(store->updates.size()), writes);
        EXPECT_EQ(row(existing.id)->url, existing.url);
    }

    // A failed task gives way: its files go, the new task downloads.
    DownloadTask failed = task("剧", "dup");
    failed.status = DownloadStatus::failed;
    failed.isM3U8 = 1;
    failed.localFilePath = download_paths::taskFolder(downloadsDir(), failed.id);
    ASSERT_TRUE(QDir().mkpath(*failed.localFilePath));
    // The stale file has the name of the first segment of the new download. Had it been kept, the
    // content check at the end would find "old" instead of the payload of segment 0.
    QFile old(*failed.localFilePath + "/00000.ts");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(await(store->insertTask(failed)));
    await(controller->loadDownloadTasks());
    serveHls("/new.m3u8", 2);
    await(controller->addDownloadTask("剧", "dup", fake.url("/new.m3u8"), "cover"));
    EXPECT_EQ(row(failed.id)->status, DownloadStatus::completed);
    EXPECT_EQ(readAll(*failed.localFilePath + "/00000.ts"), fakeTsSegment("ts0"));
}

TEST_F(DownloadFailoverTest, DeleteRemovesTheFolderAndTheRow)
{
    serveHls("/del.m3u8", 2);
    await(controller->addDownloadTask("剧", "del", fake.url("/del.m3u8"), "cover"));
    const QString id = downloadTaskId("剧", "del");
    ASSERT_EQ(row(id)->status, DownloadStatus::completed);
    // Checked first, so that the missing folder after the deletion proves a removal and not a
    // download that never wrote anything.
    ASSERT_TRUE(QFileInfo::exists(downloadsDir() + "/剧_del/index.m3u8"));
    await(controller->deleteDownloadTask(id));
    EXPECT_FALSE(QFileInfo::exists(downloadsDir() + "/剧_del"));
    EXPECT_FALSE(row(id).has_value());
}

TEST_F(DownloadFailoverTest, PauseThenResumeStartsAgainFromNothing)
{
    serveHls("/pr.m3u8", 3);
    auto asks = std::make_shared<int>(0);
    // Replaces the route set by serveHls, so it must come after it. The first request for segment
    // 1 hangs, which holds the download at a known point for the pause; later requests get the
    // real segment.
    fake.route("/seg/1.ts", [asks](const RecordedRequest &) {
        return ++*asks == 1 ? FakeResponse::hanging() : FakeResponse::bytes(fakeTsSegment("ts1"), "video/mp2t");
    });
    const QString id = downloadTaskId("剧", "pr");
    // Kept without awaiting, since it cannot finish while segment 1 hangs. It is awaited after the
    // pause, which lets it end.
    auto adding = controller->addDownloadTask("剧", "pr", fake.url("/pr.m3u8"), "cover");
    ASSERT_TRUE(spinUntil([&] { return *asks == 1; }));
    // The list shows the engine's own object: progress without a reload.
    ASSERT_EQ(controller->count(), 1);
    // One of three segments is done, giving 1/3. The downloadedSize of a playlist counts segments,
    // hence 1.
    EXPECT_EQ(controller->tasks().front()->progress, 1.0 / 3.0);
    EXPECT_EQ(controller->taskModel()->get(0).value("downloadedSize").toLongLong(), 1);

    await(controller->pauseDownloadTask(id));
    await(std::move(adding));
    EXPECT_EQ(row(id)->status, DownloadStatus::paused);
    EXPECT_EQ(controller->tasks().front()->status, DownloadStatus::paused);

    const int before = int(store->updates.size());
    auto resuming = controller->resumeDownloadTask(id);
    // Checked without spinning: the resume has to write its restart before it first gives up
    // control.
    ASSERT_GT(store->updates.size(), before);
    // Takes the first write after the resume, because the row itself moves on to completed.
    // Progress falls from 1/3 to 0 and the count from 1 to 0, so finished segments are not
    // credited.
    const DownloadTask restarted = store->updates[before].task;
    EXPECT_EQ(restarted.status, DownloadStatus::pending);
    EXPECT_EQ(restarted.progress, 0.0);
    EXPECT_EQ(restarted.downloadedSize, 0);
    await(std::move(resuming));
    EXPECT_EQ(row(id)->status, DownloadStatus::completed);
    EXPECT_EQ(readAll(downloadsDir() + "/剧_pr/00001.ts"), fakeTsSegment("ts1"));
}

TEST_F(DownloadFailoverTest, RepublishingIsDataChangedNeverAReset)
{
    ASSERT_TRUE(await(store->insertTask(task("剧", "1"))));
    ASSERT_TRUE(await(store->insertTask(task("剧", "2"))));
    await(controller->loadDownloadTasks());
    DownloadTaskListModel *model = controller->taskModel();
    // The spies are attached after the load, so whatever the load itself signals is not counted.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(spinUntil([&] { return changes.count() >= 2; }, 5000));
    EXPECT_EQ(resets.count(), 0);
    // Arguments 0 and 1 of dataChanged are the first and last changed index, so one tick covers
    // both rows.
    EXPECT_EQ(changes.first().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changes.first().at(1).toModelIndex().row(), 1);

    // An unknown id publishes nothing; a known one is one dataChanged.
    changes.clear();
    // With the periodic republishing stopped, any further dataChanged can only come from the calls
    // below.
    controller->close(); // no ticks from here
    EXPECT_FALSE(controller->replaceTaskInList(std::make_shared<DownloadTask>(task("别的", "1"))));
    EXPECT_EQ(changes.count(), 0);
    // A separate object that matches the listed task by id alone; replacing it swaps the object in
    // place, without a reset.
    auto engineObject = std::make_shared<DownloadTask>(task("剧", "2"));
    engineObject->progress = 0.5;
    EXPECT_TRUE(controller->replaceTaskInList(engineObject));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(resets.count(), 0);
}

} // namespace
