// The headless driver downloads three HLS tasks and one MP4 as a child
// process and is killed (SIGKILL) at chosen moments: inside a playlist, inside
// a segment and an MP4 body, between segments, after a last segment, then at
// seeded instants. After each death the stored state must hold up; each
// restart finishes the interrupted tasks with the manager page's buttons
// only. At the end everything is complete and byte-identical.
#include "DownloadTestSupport.h"
#include "QmlPageHarness.h"
#include "downloads/controller/DownloadController.h"
#include "downloads/engine/DownloadPaths.h"
#include "platform/controllers/ControllerRegistry.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <signal.h>

using namespace yj;
using namespace yj::test;

namespace {

#ifdef YJ_DOWNLOAD_DRIVER

QByteArray body(const QString &seed, int size)
{
    QByteArray b;
    b.reserve(size);
    quint32 x = qHash(seed) | 1;
    while (b.size() < size) {
        x = x * 1664525u + 1013904223u;
        b.append(char(x >> 24));
    }
    return b;
}

class DownloadReliabilityTest : public DownloadsFixture {
protected:
    static constexpr int Segments = 4;
    static constexpr int SegmentBytes = 96 * 1024;
    static constexpr int Mp4Bytes = 2 * 1024 * 1024;

    void SetUp() override
    {
        DownloadsFixture::SetUp();
        for (int h = 1; h <= 3; ++h) {
            QByteArray playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:4\n";
            for (int i = 0; i < Segments; ++i) {
                playlist += "#EXTINF:4.0,\n" + QByteArray::number(i) + ".ts\n";
                const QString path = QString("/r/h%1/%2.ts").arg(h).arg(i);
                segments[path] = fakeTsSegment(body(path, SegmentBytes - 1));
                fake.route(path, [this, path](const RecordedRequest &) {
                    if (killBefore == path)
                        killChild();
                    return FakeResponse::bytes(segments[path], "video/mp2t").withDrip(16 * 1024, 5);
                });
            }
            const QString path = QString("/r/h%1/index.m3u8").arg(h);
            const FakeResponse answer = FakeResponse::text(playlist + "#EXT-X-ENDLIST\n").withDrip(16, 5);
            fake.route(path, [this, path, answer](const RecordedRequest &) {
                return held.contains(path) ? FakeResponse::hanging() : answer;
            });
        }
        mp4 = fakeMp4(36) + body("movie", Mp4Bytes - 36); // the boxes, then the bytes of the movie
        fake.route("/r/movie.mp4", [this](const RecordedRequest &) {
            return held.contains("/r/movie.mp4") ? FakeResponse::hanging()
                                                 : FakeResponse::bytes(mp4, "video/mp4").withDrip(64 * 1024, 5);
        });
    }

    void killChild()
    {
        if (child && child->processId() > 0)
            ::kill(pid_t(child->processId()), SIGKILL);
    }

    // Runs the driver until it ends or is killed; true when it was killed.
    bool runDriver(const QStringList &extra)
    {
        child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args = {"--documents", FrameSettings::instance().documentsDir(), "--databases",
                            FrameSettings::instance().databasesDir()};
        args += extra;
        child->start(YJ_DOWNLOAD_DRIVER, args);
        EXPECT_TRUE(child->waitForStarted(10000));
        EXPECT_TRUE(spinUntil([&] { return child->state() == QProcess::NotRunning; }, 120000));
        const bool killed = child->exitStatus() == QProcess::CrashExit;
        child.reset();
        killBefore.clear();
        held.clear();
        return killed;
    }
    QStringList adds(const QString &video) const
    {
        QStringList a;
        for (int h = 1; h <= 3; ++h)
            a << "--add" << QString("%1|第%2集|%3").arg(video).arg(h).arg(fake.url(QString("/r/h%1/index.m3u8").arg(h)));
        a << "--add" << QString("%1|电影|%2").arg(video, fake.url("/r/movie.mp4"));
        return a;
    }

    // What must hold after every death and every restart.
    void checkState(const QString &when)
    {
        SCOPED_TRACE(when.toStdString());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reliability");
            db.setDatabaseName(DownloadDatabase::filePath());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
            EXPECT_EQ(q.value(0).toString(), "ok");
            ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM downloads") && q.next());
            rows = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("reliability");
        DownloadDatabase::instance().close();
        const auto tasks = await(DownloadDatabase::instance().queryAllTasks());
        ASSERT_TRUE(tasks.has_value());
        EXPECT_EQ(int(tasks->size()), rows) << "every row reads";
        QStringList names;
        for (const DownloadTask &t : *tasks) {
            names << download_paths::fsName(t.id);
            if (t.status != DownloadStatus::completed)
                continue;
            if (t.isM3U8 == 1) {
                const QString folder = download_paths::taskFolder(downloadsDir(), t.id);
                ASSERT_EQ(t.localFilePath, folder + "/index.m3u8");
                EXPECT_TRUE(readAll(folder + "/index.m3u8").endsWith("#EXT-X-ENDLIST\n"));
                const int h = t.episode.mid(1, 1).toInt();
                for (int i = 0; i < Segments; ++i)
                    EXPECT_EQ(readAll(folder + QString("/%1.ts").arg(i, 5, 10, QChar('0'))),
                              segments[QString("/r/h%1/%2.ts").arg(h).arg(i)])
                        << t.id.toStdString() << " segment " << i;
            } else {
                EXPECT_EQ(readAll(*t.localFilePath), mp4) << "completed MP4 is whole";
            }
        }
        DownloadDatabase::instance().close();
        // Nothing in downloads/ but the tasks' own paths.
        for (const QString &entry : QDir(downloadsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            bool owned = false;
            for (const QString &n : names)
                owned = owned || entry == n || entry.startsWith(n + ".mp4");
            EXPECT_TRUE(owned) << entry.toStdString();
        }
        // Nothing outside downloads/ in the Documents folder.
        for (const QString &entry : QDir(FrameSettings::instance().documentsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            EXPECT_EQ(entry, "downloads");
    }

    std::map<QString, QByteArray> segments;
    QByteArray mp4;
    QString killBefore;
    QSet<QString> held; // answered never during the current run
    std::unique_ptr<QProcess> child;
    int rows = 0;
};

TEST_F(DownloadReliabilityTest, KilledAnywhereTheDownloadsFinishIntactAfterRestarts)
{
    // Each step arms one death; the first run adds the tasks, later runs
    // finish the interrupted ones.
    struct Step {
        QString name;
        std::function<void()> arm;
    };
    // Until its own step, a task's first request is held unanswered, so each
    // named death meets its task unfinished whatever the speed of the child.
    const QString h1 = "/r/h1/index.m3u8", h2 = "/r/h2/index.m3u8", h3 = "/r/h3/index.m3u8", movie = "/r/movie.mp4";
    QList<Step> steps = {
        // The MP4 starts last of the four adds: every task is stored, the
        // first playlist's fetch is open.
        {"inside a playlist",
         [=, this] {
             held = {h1, h2, h3};
             fake.onBodyBytesSent(movie, 1, [this] { killChild(); });
         }},
        {"inside a segment",
         [=, this] {
             held = {h1, h3, movie};
             fake.onBodyBytesSent("/r/h2/1.ts", SegmentBytes / 2, [this] { killChild(); });
         }},
        {"inside the MP4",
         [=, this] {
             held = {h1, h3};
             fake.onBodyBytesSent(movie, Mp4Bytes / 2, [this] { killChild(); });
         }},
        {"between segments",
         [=, this] {
             held = {h1};
             killBefore = "/r/h3/2.ts";
         }},
        {"after a last segment", [this] { fake.onBodyBytesSent("/r/h1/3.ts", SegmentBytes, [this] { killChild(); }); }},
    };
    QRandomGenerator random(20261217);
    QStringList paths;
    for (const auto &[path, bytes] : segments)
        paths << path;
    paths << "/r/movie.mp4";
    for (int i = 0; i < 10; ++i) {
        const QString path = paths[random.bounded(int(paths.size()))];
        const int size = path.endsWith(".mp4") ? Mp4Bytes : SegmentBytes;
        const int at = random.bounded(1, size);
        steps.append({QString("seeded %1: %2 at %3").arg(i).arg(path).arg(at),
                      [this, path, at] { fake.onBodyBytesSent(path, at, [this] { killChild(); }); }});
        // (the seeded deaths meet a second set of four tasks, added by the first of them)
    }

    int index = 0;
    int seededKills = 0;
    for (const Step &step : steps) {
        step.arm();
        QStringList args{"--finish-interrupted"};
        if (index == 0)
            args = adds("剧");
        else if (index == 5)
            args += adds("剧二");
        const bool killed = runDriver(args);
        if (index < 5)
            EXPECT_TRUE(killed) << step.name.toStdString();
        else
            seededKills += killed;
        ++index;
        checkState(step.name);
        if (HasFatalFailure())
            return;
    }
    RecordProperty("seededKills", seededKills);
    // A last undisturbed run completes whatever is left.
    EXPECT_FALSE(runDriver({"--finish-interrupted"}));
    checkState("the end");
    const auto tasks = await(DownloadDatabase::instance().queryAllTasks());
    ASSERT_EQ(tasks->size(), 8);
    for (const DownloadTask &t : *tasks)
        EXPECT_EQ(t.status, DownloadStatus::completed) << t.id.toStdString();
    DownloadDatabase::instance().close();
}

// A resume writes "pending" before the old files go on the download thread;
// the process ends there (its file thread held, so it cannot get past).
// Nothing runs the task any more: the manager page of the next process
// offers the resume button for it, and that button finishes the download.
TEST_F(DownloadReliabilityTest, APendingTaskLeftByAnEndedProcessIsResumedFromThePage)
{
    DownloadTask t(downloadTaskId("剧", "第1集"), "剧", "第1集", fake.url("/r/h1/index.m3u8"), downloadsDir(), "");
    t.isM3U8 = 1;
    t.status = DownloadStatus::paused;
    t.progress = 0.5;
    const QString folder = download_paths::taskFolder(downloadsDir(), t.id);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile old(folder + "/00000.ts");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(t)));
    DownloadDatabase::instance().close();
    // Read without writing anything (the child writes the same file).
    const auto storedStatus = [&t]() -> std::optional<DownloadStatus> {
        std::optional<DownloadStatus> status;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
            db.setDatabaseName(DownloadDatabase::filePath());
            db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000");
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare("SELECT status FROM downloads WHERE id = ?");
                q.addBindValue(t.id);
                if (q.exec() && q.next())
                    status = DownloadStatus(q.value(0).toInt());
            }
        }
        QSqlDatabase::removeDatabase("probe");
        return status;
    };

    child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(YJ_DOWNLOAD_DRIVER, {"--documents", FrameSettings::instance().documentsDir(), "--databases",
                                      FrameSettings::instance().databasesDir(), "--stall-file-thread", "--resume", t.id});
    ASSERT_TRUE(child->waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return storedStatus() == DownloadStatus::pending; }));
    killChild();
    ASSERT_TRUE(spinUntil([&] { return child->state() == QProcess::NotRunning; }));
    child.reset();
    EXPECT_TRUE(QFile::exists(folder + "/00000.ts")) << "the process ended before the old files went";
    EXPECT_EQ(storedStatus(), DownloadStatus::pending);

    {
        QmlPageHarness harness;
        ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Downloads/DownloadManagerPage.qml")));
        const QString button = "taskAction_" + t.id;
        ASSERT_TRUE(harness.waitFor(button)) << "a pending task without a run has its resume button";
        EXPECT_EQ(harness.find(button)->property("text").toString(), "▶");
        clickItem(harness.window(), harness.find(button));
        auto *controller = ControllerRegistry::instance().find<DownloadController>();
        ASSERT_TRUE(controller);
        ASSERT_TRUE(spinUntil([&] {
            for (const auto &task : controller->tasks())
                if (task->id == t.id)
                    return task->status == DownloadStatus::completed;
            return false;
        }));
        QObject *gone = harness.find(button);
        EXPECT_TRUE(!gone || !gone->property("visible").toBool()) << "a completed task leaves the downloading list";
    }
    ControllerRegistry::instance().closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    checkState("after the page's resume");
    const auto row = await(DownloadDatabase::instance().findTaskById(t.id));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, DownloadStatus::completed);
    DownloadDatabase::instance().close();
}

#endif

} // namespace
