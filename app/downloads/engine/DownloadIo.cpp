/*
 * Does blocking file work with POSIX and QFile calls, and streams a body into a file through a
 * QIODevice. The free functions block the thread that calls them, so they belong inside a job
 * given to run(). A sink goes through start(), the writes, then finish() or discard(); each queues
 * a job on the one-thread pool, so the close comes after the writes before it. The jobs hold the
 * shared State instead of the sink and stay valid when the sink is destroyed first.
 */
#include "downloads/engine/DownloadIo.h"

#include "downloads/tasks/DownloadLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace yj {

namespace download_io {

QThreadPool &pool()
{
    // Allocated once and not deleted, so no QThreadPool destructor waits for jobs at exit.
    static QThreadPool *p = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(1); // one thread: jobs run in the order queued
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return *p;
}

namespace {

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Every byte of [data, data + size) to fd; false with errno set otherwise.
bool writeAll(int fd, const char *data, qint64 size)
{
    // write() may take fewer bytes than asked, so the loop moves on by what it took; a signal
    // (EINTR) only repeats the call.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes.constData(), bytes.size());
    // The system call stands left of "&& ok" so that it runs even after an earlier failure;
    // swapped, a failed write would skip close() and leak the descriptor.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

bool copyFile(const QString &from, const QString &to)
{
    // QFile::copy refuses an existing target, so the old file goes first. The second remove clears
    // what a failed copy may have left.
    QFile::remove(to);
    if (QFile::copy(from, to))
        return true;
    QFile::remove(to);
    return false;
}

bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace download_io

// ---- AsyncFileSink ---------------------------------------------------------

namespace {
std::atomic<qint64> longestWaitMs{0};
}

// Reading and resetting in one atomic step loses no wait recorded in between.
qint64 AsyncFileSink::takeLongestWaitMs() { return longestWaitMs.exchange(0); }

struct AsyncFileSink::State {
    // Only the download thread touches fd.
    int fd = -1;
    std::atomic<bool> failed{false};
    std::atomic<bool> ended{false};
    QMutex mutex;
    QWaitCondition drained;
    qint64 queued = 0; // under mutex
    QString why;       // under mutex

    // Keeps the first reason only, since later errors tend to follow from it. Takes the mutex,
    // which is not recursive, so a caller must not hold it. Setting the flag under the mutex means
    // a writer about to wait cannot miss the wake-up.
    void fail(const QString &text)
    {
        QMutexLocker lock(&mutex);
        if (why.isEmpty())
            why = text;
        failed = true;
        drained.wakeAll();
    }
    void closeFd()
    {
        if (fd >= 0 && ::close(fd) != 0 && !failed)
            fail(QStringLiteral("close: ") + download_io::errnoText(errno));
        // With fd at -1 a second call does nothing, so discard() may follow finish().
        fd = -1;
    }
};

AsyncFileSink::AsyncFileSink(QString path) : m_path(std::move(path)), m_state(std::make_shared<State>()) {}

AsyncFileSink::~AsyncFileSink()
{
    // Dropped without finish() or discard(): the file goes.
    if (!m_state->ended) {
        download_io::run([state = m_state, name = QFile::encodeName(m_path)] {
            state->closeFd();
            ::unlink(name.constData());
        });
    }
}

QCoro::Task<bool> AsyncFileSink::start()
{
    const std::shared_ptr<State> state = m_state;
    auto opening = download_io::run([state, name = QFile::encodeName(m_path)] {
        state->fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (state->fd < 0)
            state->fail(QStringLiteral("open: ") + download_io::errnoText(errno));
        return state->fd >= 0;
    });
    // The device is opened after this wait, so the sink must outlive start().
    const bool ok = co_await opening;
    if (ok)
        QIODevice::open(QIODevice::WriteOnly);
    co_return ok;
}

qint64 AsyncFileSink::writeData(const char *data, qint64 size)
{
    const std::shared_ptr<State> state = m_state;
    if (state->failed || state->ended)
        return -1;
    {
        QMutexLocker lock(&state->mutex);
        // Bounded memory: wait for the thread when the disk is far behind.
        if (state->queued > MaxQueuedBytes && !state->failed) {
            QElapsedTimer waited;
            waited.start();
            while (state->queued > MaxQueuedBytes && !state->failed)
                state->drained.wait(&state->mutex);
            const qint64 ms = waited.elapsed();
            qint64 longest = longestWaitMs.load();
            // Raises the shared maximum; a failed exchange reloads `longest`, and the loop ends
            // once another writer's value is as large.
            while (ms > longest && !longestWaitMs.compare_exchange_weak(longest, ms)) {
            }
        }
        if (state->failed)
            return -1;
        state->queued += size;
    }
    // The chunk is a deep copy, because the caller's buffer is only good during this call. The
    // returned size means queued, not written; a later error shows in the next write or in
    // finish().
    download_io::run([state, chunk = QByteArray(data, size)] {
        if (!state->failed && state->fd >= 0 && !download_io::writeAll(state->fd, chunk.constData(), chunk.size()))
            state->fail(QStringLiteral("write: ") + download_io::errnoText(errno));
        // Locked only after fail() has returned, as that takes the same mutex. The bytes are
        // subtracted even when the write was skipped, so the count stays right.
        QMutexLocker lock(&state->mutex);
        state->queued -= chunk.size();
        if (state->queued <= MaxQueuedBytes)
            state->drained.wakeAll();
    });
    return size;
}

QCoro::Task<bool> AsyncFileSink::finish()
{
    // Set before the job is queued, so later writes are refused and the destructor leaves the file
    // alone. After a false result the file is therefore still there until discard() removes it.
    m_state->ended = true;
    QIODevice::close();
    const std::shared_ptr<State> state = m_state;
    auto closing = download_io::run([state] {
        // On the disk before the task can be marked complete.
        if (state->fd >= 0 && !state->failed && ::fsync(state->fd) != 0)
            state->fail(QStringLiteral("fsync: ") + download_io::errnoText(errno));
        state->closeFd();
        return !state->failed.load();
    });
    const bool ok = co_await closing;
    co_return ok;
}

QCoro::Task<void> AsyncFileSink::discard()
{
    m_state->ended = true;
    QIODevice::close();
    const std::shared_ptr<State> state = m_state;
    auto removal = download_io::run([state, name = QFile::encodeName(m_path)] {
        state->closeFd();
        ::unlink(name.constData());
    });
    co_await removal;
}

QString AsyncFileSink::failure() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->why;
}

} // namespace yj
