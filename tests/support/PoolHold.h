#pragma once

// Holds the one thread of a serial pool (a database thread, the layout
// thread) with a job that waits until the test lets it go: work queued there
// meanwhile waits behind it, so a test can look at the UI thread's state
// between the queueing and the answer, without timing.
//
//     test::PoolHold held(videoDatabasePool());
//     ...start the work; the loop turns, nothing lands...
//     held.release();   // the queued work runs now
//
// The thread is let go on every way out, a failed check included, and the
// hold's job has ended when the object is gone.

#include <QFuture>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace yj::test {

class PoolHold {
public:
    // Behind: the hold queues behind the work already queued and takes the
    // thread when that is done, without the test waiting for it (a hold
    // between two jobs of a serial pool).
    enum Start { Now, Behind };

    explicit PoolHold(QThreadPool &pool, Start start = Now)
    {
        m_job = QtConcurrent::run(&pool, [this] {
            m_started.release();
            m_release.acquire();
        });
        if (start == Now)
            m_started.acquire(); // the thread is ours from here
    }
    ~PoolHold()
    {
        release();
        m_job.waitForFinished();
    }
    PoolHold(const PoolHold &) = delete;
    PoolHold &operator=(const PoolHold &) = delete;

    // Lets the thread go on to the work queued behind the hold.
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.release();
        }
    }

private:
    QSemaphore m_started, m_release;
    QFuture<void> m_job;
    bool m_released = false;
};

} // namespace yj::test
