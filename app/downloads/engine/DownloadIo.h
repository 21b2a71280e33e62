#pragma once

#include "platform/threads/WorkerPriority.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QIODevice>
#include <QString>
#include <QThreadPool>

#include <memory>

namespace yj {

// The download engine's file work, away from the UI loop: body bytes into
// temporary files, flushes, copies, fallbacks, playlists and folder removals
// all run on one thread, in the order they were queued. The UI loop only
// decides (token checks, renames into place, rows and the list) and awaits
// the answers, which come back queued to it.
namespace download_io {

// The one thread (a pool of one) that does the engine's file work.
QThreadPool &pool();

// Runs `work` on the download thread after everything queued before it; the
// returned future finishes on the caller's loop when awaited. Keep the future
// in a local and await that (GCC 12 destroys temporaries of a co_await
// expression twice).
template <typename F>
auto run(F &&work)
{
    return runOnWorker(pool(), std::forward<F>(work));
}

// Writes `bytes` to `path` (replaced, flushed to the disk) on the download
// thread; false when any step failed (nothing is left at `path` then).
bool writeWholeFile(const QString &path, const QByteArray &bytes);
// Copies `from` to `to` (replaced); false and nothing at `to` on failure.
bool copyFile(const QString &from, const QString &to);
// rename(2): `to` is replaced in one step.
bool renameOver(const QString &from, const QString &to);

} // namespace download_io

// A write-only device whose bytes reach a file on the download thread. A
// write only queues the bytes; when more than `MaxQueuedBytes` wait (a disk
// far slower than the network), the writer blocks until the thread is back
// under the mark: one piece's wait at a time, never a long drain. A failed write (disk full, file too large) makes
// every later write fail at once, which aborts the transfer feeding it.
class AsyncFileSink : public QIODevice {
public:
    static constexpr qint64 MaxQueuedBytes = 32 * 1024 * 1024;

    // The longest time a writer has waited for the disk since the last call
    // (process-wide; the benchmark reports it).
    static qint64 takeLongestWaitMs();

    explicit AsyncFileSink(QString path);
    ~AsyncFileSink() override;

    // Creates (truncates) the file; false when it cannot be created.
    QCoro::Task<bool> start();
    // After the last write: closes the file; true when every byte reached it.
    QCoro::Task<bool> finish();
    // Closes and removes the file.
    QCoro::Task<void> discard();
    // Why the file failed, for the log ("" while it has not).
    QString failure() const;
    const QString &path() const { return m_path; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    struct State;
    QString m_path;
    std::shared_ptr<State> m_state;
};

} // namespace yj
