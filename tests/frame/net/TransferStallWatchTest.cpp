// The stall rule: its sliding window on given times, the watch on the scaled
// Clock, and a request under it against loopback.
#include "AsyncTest.h"
#include "ScopedClockScale.h"
#include "fake/LoopbackFake.h"
#include "frame/net/TransferStallWatch.h"
#include "frame/net/WatchedRequest.h"

#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

// When the window first calls the transfer stalled, looked at every 100 ms
// for 5 s; -1: never.
qint64 firstStall(StallWindow window, const std::function<qint64(qint64)> &bytesAt)
{
    window.reset(0, bytesAt(0));
    for (qint64 t = 100; t <= 5000; t += 100)
        if (window.stalledAt(t, bytesAt(t)))
            return t;
    return -1;
}

} // namespace

TEST(StallWindow, JudgesEveryWholeWindowOfTheTransfer)
{
    // At least 1,000 bytes in any second.
    const StallWindow window(1000, 1000);
    const struct {
        const char *name;
        std::function<qint64(qint64)> bytesAt;
        qint64 firstStall;
    } cases[] = {
        {"steady, a little above the floor", [](qint64 t) { return t / 100 * 120; }, -1},
        {"steady, right at the floor", [](qint64 t) { return t / 100 * 100; }, -1},
        {"a trickle: stalled once a whole window has gone by", [](qint64 t) { return t / 100; }, 1000},
        {"a burst, then silence: a window after the burst", [](qint64 t) { return t >= 100 ? qint64(50000) : 0; }, 1100},
        // Fast for 3 s, then a trickle: the window slides, so the fast start
        // does not carry the trickle, and it fails a window after it began.
        {"fast, then a trickle", [](qint64 t) { return t <= 3000 ? t * 20 : 60000 + (t - 3000) / 100; }, 4000},
        {"a pause shorter than the window", [](qint64 t) { return t < 2000 || t >= 2500 ? t * 2 : qint64(4000); }, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstStall(window, c.bytesAt), c.firstStall);
    }
    // A rule that watches nothing never calls a transfer stalled.
    EXPECT_EQ(firstStall(StallWindow(0, 1000), [](qint64) { return 0; }), -1);
    EXPECT_EQ(firstStall(StallWindow(1000, 0), [](qint64) { return 0; }), -1);
}

// The window is a product delay: a scaled Clock shortens it, and the watch
// reads its count through its probe.
TEST(TransferStallWatch, AWindowOnTheScaledClockEndsAStillTransfer)
{
    ScopedClockScale fast(0.0001); // ten minutes: 60 ms
    TransferStallWatch watch({10 * 60 * 1000, 1024});
    int looks = 0;
    watch.setProbe([&looks] {
        ++looks;
        return qint64(500);
    });
    int signalled = 0;
    QObject::connect(&watch, &TransferStallWatch::stalled, [&signalled] { ++signalled; });
    watch.start();
    EXPECT_TRUE(watch.isRunning());
    ASSERT_TRUE(spinUntil([&] { return watch.isStalled(); }));
    EXPECT_EQ(signalled, 1);
    EXPECT_FALSE(watch.isRunning());
    EXPECT_GT(looks, 1);
    EXPECT_EQ(watch.received(), 500);

    TransferStallWatch idle({0, 1024});
    idle.start();
    EXPECT_FALSE(idle.isRunning()) << "a window of 0 watches nothing";
}

TEST(WatchedRequest, ATrickleFailsAsAReceiveTimeoutButTheCallersOwnCancelIsNoStall)
{
    ScopedClockScale fast(0.01);
    LoopbackFake fake;
    fake.route("/trickle", FakeResponse::text(QByteArray(2000, 'x')).withDrip(1, 50));
    fake.route("/fast", FakeResponse::text(QByteArray(64 * 1024, 'f')));
    // 150 s at this scale: 1.5 s, in which 1,500 bytes must come.
    const StallRule rule{150000, 10};

    HttpRequest trickle = HttpRequest::get(fake.url("/trickle"), 60);
    const WatchedResult stalled = await(sendWatched(trickle, rule));
    EXPECT_TRUE(stalled.stalled);
    ASSERT_TRUE(stalled.result.failure);
    EXPECT_EQ(stalled.result.failure->kind, FailureKind::ReceiveTimeout);
    EXPECT_EQ(describeNetworkError(*stalled.result.failure), "服务器响应超时");
    EXPECT_GT(stalled.received, 0);
    EXPECT_LT(stalled.received, 2000);

    HttpRequest quick = HttpRequest::get(fake.url("/fast"), 60);
    int progress = 0;
    quick.onProgress = [&progress](qint64, qint64) { ++progress; };
    const WatchedResult done = await(sendWatched(quick, rule));
    EXPECT_FALSE(done.stalled);
    ASSERT_TRUE(done.result.ok());
    EXPECT_EQ(done.result.reply->raw.size(), 64 * 1024);
    EXPECT_GT(progress, 0) << "the caller's progress callback still runs";

    HttpCancelToken token;
    HttpRequest cancelled = HttpRequest::get(fake.url("/trickle"), 60);
    cancelled.cancel = &token;
    QTimer::singleShot(0, &token, &HttpCancelToken::cancel);
    const WatchedResult ended = await(sendWatched(cancelled, rule));
    EXPECT_FALSE(ended.stalled);
    ASSERT_TRUE(ended.result.failure);
    EXPECT_EQ(ended.result.failure->kind, FailureKind::Cancelled);
}
