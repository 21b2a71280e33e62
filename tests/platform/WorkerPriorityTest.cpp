// The application's worker threads run below the UI thread, so that on a
// machine with few cores the UI thread gets a core back as soon as it has
// something to do. Each case reads the nice value on the worker itself.

#include "catalogue/search/SearchLanes.h"
#include "downloads/engine/DownloadIo.h"
#include "frame/database/VideoDatabaseThread.h"
#include "novels/database/NovelDatabase.h"
#include "platform/threads/FreeOffThread.h"
#include "platform/threads/WorkerPriority.h"

#include <AsyncTest.h>
#include <TempAppFolders.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

using namespace yj;

namespace {

// The nice value of each thread of this process whose name starts with
// `prefix`, read from /proc.
std::vector<int> niceOfThreadsNamed(const QByteArray &prefix)
{
    std::vector<int> found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(prefix))
            continue;
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // After the name in parentheses: state is the first field, nice the 17th.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16)
            found.push_back(fields.at(16).toInt());
    }
    return found;
}

struct WorkerCase {
    const char *name;
    // The nice values seen on the worker's thread(s).
    std::function<std::vector<int>()> niceSeen;
};

void PrintTo(const WorkerCase &worker, std::ostream *out) { *out << worker.name; }

class WorkerPriorityTest : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(WorkerPriorityTest, RunsBelowTheUiThread)
{
    test::TempAppFolders folders;
    const int ui = threadNiceValue();
    if (ui >= 19)
        GTEST_SKIP() << "the tests run at the lowest priority already";
    const std::vector<int> seen = GetParam().niceSeen();
    ASSERT_FALSE(seen.empty());
    for (const int nice : seen)
        EXPECT_GT(nice, ui) << GetParam().name;
    EXPECT_EQ(threadNiceValue(), ui) << "the UI thread stays where it was";
}

INSTANTIATE_TEST_SUITE_P(
    Workers, WorkerPriorityTest,
    ::testing::Values(
        WorkerCase{"VideoDatabaseThread",
               [] { return std::vector<int>{test::await(videoDatabaseOffThread([] { return threadNiceValue(); }))}; }},
        WorkerCase{"NovelDatabaseThread",
               [] {
                   const int nice
                       = test::await(novels::NovelDatabase::instance().offThread([] { return threadNiceValue(); }));
                   novels::NovelDatabase::closeForTests();
                   return std::vector<int>{nice};
               }},
        WorkerCase{"DownloadThread",
               [] {
                   QFuture<int> nice = download_io::run([] { return threadNiceValue(); });
                   return std::vector<int>{nice.result()};
               }},
        WorkerCase{"FreeOffThread",
               [] {
                   // The value's last reference goes on the worker; its
                   // deleter notes the thread's nice there.
                   QSemaphore freed;
                   int nice = 0;
                   freeOffThread(std::shared_ptr<int>(new int(0), [&](int *p) {
                       nice = threadNiceValue();
                       delete p;
                       freed.release();
                   }));
                   EXPECT_TRUE(freed.tryAcquire(1, test::EventCeilingMs));
                   return std::vector<int>{nice};
               }},
        WorkerCase{"SearchLanes",
               [] {
                   // Rows without an address complete at once on their lane;
                   // each lane gets two or more, so every lane has started.
                   QObject receiver;
                   size_t delivered = 0;
                   auto run = std::make_shared<SearchRun>(
                       &receiver, [&](std::vector<SearchCompletion> batch) { delivered += batch.size(); },
                       std::make_shared<std::atomic<int>>(0));
                   const std::vector<nlohmann::ordered_json> rows(16, nlohmann::ordered_json{{"name", "源"}});
                   searchSourcesOnLanes(run, QStringLiteral("片"), rows, {}, 5);
                   EXPECT_TRUE(test::spinUntil([&] { return delivered == rows.size(); }));
                   run->drop();
                   return niceOfThreadsNamed("search-lane-");
               }}),
    [](const ::testing::TestParamInfo<WorkerCase> &info) { return std::string(info.param.name); });

TEST(WorkerPriority, UiThreadIsNeverLowered)
{
    const int ui = threadNiceValue();
    lowerThreadPriority();
    EXPECT_EQ(threadNiceValue(), ui);
}

TEST(WorkerPriority, ThreadsStartedByAWorkerStartLowered)
{
    // A network client's own thread starts from its lane: it begins at the
    // lane's priority, and lowering it again takes it no further.
    int lane = 0, child = 0, childAfter = 0;
    std::unique_ptr<QThread> outer(QThread::create([&] {
        lowerThreadPriority();
        lane = threadNiceValue();
        std::unique_ptr<QThread> inner(QThread::create([&] {
            child = threadNiceValue();
            lowerThreadPriority();
            childAfter = threadNiceValue();
        }));
        inner->start();
        inner->wait();
    }));
    outer->start();
    outer->wait();
    EXPECT_GT(lane, threadNiceValue());
    EXPECT_EQ(child, lane);
    EXPECT_EQ(childAfter, lane);
}

} // namespace
