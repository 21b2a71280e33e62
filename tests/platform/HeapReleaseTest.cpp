// The heap is given back after a heavy page's close, once what the closing
// turn of the event loop posted (the deletion of the page's controllers) has
// run; closes in the same turn give one release.

#include "platform/memory/HeapRelease.h"
#include "platform/threads/WorkerPriority.h"

#include <AsyncTest.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

using namespace yj;

TEST(HeapReleaseTest, ComesAfterTheClosingTurnsDeletionsAndOnceForClosesTogether)
{
    QCoreApplication::sendPostedEvents(); // what earlier tests left
    backgroundPool().waitForDone(60000);
    const int before = heapReleaseCount();
    int atDeletion = -1;
    auto *controller = new QObject;
    QObject::connect(controller, &QObject::destroyed, [&] { atDeletion = heapReleaseCount(); });
    // what the registry does when a route goes: close hooks, then deletion
    releaseHeapAfterClose();
    releaseHeapAfterClose(); // a second heavy page closing in the same turn
    controller->deleteLater();
    // the application's own loop, where deferred deletions run in their turn
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (heapReleaseCount() > before)
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(test::EventCeilingMs, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_GT(heapReleaseCount(), before);
    EXPECT_EQ(atDeletion, before) << "the heap was trimmed before the page's controllers went";
    // no second release follows for the second close
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(heapReleaseCount(), before + 1);
    EXPECT_TRUE(backgroundPool().waitForDone(60000));
}
