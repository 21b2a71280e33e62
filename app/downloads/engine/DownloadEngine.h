#pragma once

#include "downloads/engine/HlsPlaylist.h"
#include "downloads/engine/TaskStore.h"
#include "downloads/tasks/DownloadTask.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace yj {

class DownloadController;
class HttpCancelToken;

// The engine's waits and limits. The defaults are the product's values;
// tests shorten them.
struct DownloadEngineOptions {
    int connectTimeoutMs = 30000;  // every request of the engine
    int receiveTimeoutMs = 30000;  // segments, keys and MP4 bodies: silence allowed
    int playlistTimeoutMs = 10000; // receive time-out of playlist requests
    int segmentAttempts = 3;       // per header variant (with, then without)
    int retryDelayMs = 1000;       // between two attempts (through Clock)
    // Row and list writes of one task's progress are at least this far apart
    // (4 a second); a status change and the end of a run write at once.
    int progressWriteIntervalMs = 250;
    // A trickle passes the receive time-out: a transfer (segment, key or
    // MP4) that brings fewer than stallMinBytesPerSecond on average over any
    // stallWindowMs counts as stalled and fails like a silent one. Real time,
    // not scaled by Clock. 0: not watched.
    int stallWindowMs = 30000;
    int stallMinBytesPerSecond = 1024;
};

// When a run last measured its speed.
struct SpeedSample {
    QDateTime startTime;
    QDateTime lastTime;
    qint64 lastCount = 0;
    qint64 lastSampleCount = 0;

    // Both times to `now`, both counts to 0.
    void reset(const QDateTime &now);
    // HLS, after each segment: with whole seconds since startTime above 0 and
    // more successes than at the last update, the new speed
    // (successes − lastSampleCount) ÷ seconds × 500, and lastSampleCount moves.
    std::optional<double> hlsUpdate(qint64 successes, const QDateTime &now);
    // MP4, on each progress report: at least 500 ms since lastTime and more
    // bytes than then: the new speed in KB/s, and the sample moves.
    std::optional<double> mp4Update(qint64 received, const QDateTime &now);
};

// Performs one download per task: an HLS playlist segment by segment into a
// task folder with a local playlist, or one MP4 file. Owned by the
// DownloadController, which it tells about every written task.
//
// Files are written under a temporary name and renamed when complete, so an
// error page or a cut-off body never takes the name of a segment or MP4; a
// body is looked at first (a plain segment starts with the sync byte, an MP4
// holds "ftyp" and "moov") and one that is no video counts as a failed
// transfer.
// Once a run's token is cancelled (pause, deletion) the run writes nothing
// more: no field, row, list entry, file or status.
class DownloadEngine : public QObject {
    Q_OBJECT
public:
    using TaskPtr = std::shared_ptr<DownloadTask>;
    static constexpr auto DesktopUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";
    static constexpr int MaxPlaylistDepth = 6;
    // Bounds of one playlist walk (a run's parse): nested playlists fetched
    // and segments listed. Past either the walk stops with a log line and
    // gives no segments, so the run fails.
    static constexpr int MaxNestedPlaylists = 16;
    static constexpr int MaxPlaylistSegments = 50000;

    explicit DownloadEngine(DownloadEngineOptions options = {}, std::shared_ptr<TaskStore> store = {},
                            QObject *parent = nullptr);
    ~DownloadEngine() override;

    const DownloadEngineOptions &options() const { return m_options; }
    TaskStore &store() { return *m_store; }
    std::shared_ptr<TaskStore> sharedStore() const { return m_store; }

    // Runs the task's download; ends when the run has ended, or at once when
    // a run of this task is active ("任务已在下载中: ").
    QCoro::Task<void> startDownload(TaskPtr task, DownloadController *controller);
    bool isRunning(const QString &id) const { return m_runs.contains(id); }
    // Whether this process is downloading the task: a run, or a resume
    // between its "pending" write and the start of its run. A pending row
    // that is neither was left by a process that ended.
    bool isActive(const QString &id) const { return m_runs.contains(id) || m_resuming.contains(id); }

    // The segments of a playlist and its nested playlists (up to depth 5),
    // possibly none. A playlist already met in the walk is skipped; past
    // the bounds above the walk gives none.
    QCoro::Task<QList<TsSegment>> parseM3u8Playlist(QString address, int depth = 0,
                                                    std::shared_ptr<HttpCancelToken> token = {});
    // The playlist text: first without headers, then with the browser's.
    // When both tries fail in the network, `failure` (when given) receives
    // the description of the last failure.
    QCoro::Task<std::optional<QString>> fetchPlaylistText(QString address,
                                                          std::shared_ptr<HttpCancelToken> token = {},
                                                          std::shared_ptr<QString> failure = {});
    static QString resolveSegmentUrl(const QString &base, const QString &line) { return hls::resolveUrl(base, line); }
    // Up to `segmentAttempts` tries into `path`; true when the file was
    // fetched. With `expectTs` a body that is no transport stream (an error
    // page served with 200) is a failed try.
    QCoro::Task<bool> downloadSegment(QString address, QString path, std::shared_ptr<HttpCancelToken> token,
                                      bool dropHeaders, bool expectTs = false);
    // Ten MPEG-TS stuffing packets (1,880 bytes), replacing any file there.
    static bool createPlaceholderSegment(const QString &path);
    static QByteArray placeholderBytes();
    // folder + "/index.m3u8".
    static bool writeLocalPlaylist(const QString &folder, const QList<hls::LocalEntry> &entries);

    // Stops the task's run and marks it paused when it was downloading or pending.
    QCoro::Task<void> pauseDownloadTask(QString id);
    // Restarts a paused or failed task from the beginning.
    QCoro::Task<void> resumeDownloadTask(QString id, DownloadController *controller);
    // Stops the task, removes its files and its row; false when the row
    // could not be deleted (an id without a row counts as deleted).
    QCoro::Task<bool> deleteDownloadTask(QString id);

    // Writes the task's row, then (when it was written) puts the object into
    // the controller's list.
    QCoro::Task<bool> persistTaskProgress(TaskPtr task);

    // The controller last handed to startDownload.
    DownloadController *controller() const;
    void setController(DownloadController *controller);

private:
    struct Run;
    using RunPtr = std::shared_ptr<Run>;
    struct Outcome {
        enum Kind { Done, Stopped, Failed } kind = Done;
        QString error;
    };
    struct Transfer {
        bool ok = false;
        bool cancelled = false;
        QString error;
    };
    // What a finished body must look like before it takes its name.
    enum class Content { Any, TsSegment, Mp4 };

    bool live(const RunPtr &run) const;
    QCoro::Task<Outcome> runHls(RunPtr run, QList<TsSegment> segments);
    QCoro::Task<Outcome> runMp4(RunPtr run);
    QCoro::Task<Transfer> fetchToFile(QString url, QString path, QList<QPair<QByteArray, QByteArray>> headers,
                                      std::shared_ptr<HttpCancelToken> token, std::function<void(qint64, qint64)> onProgress,
                                      Content content = Content::Any);
    // The object changed: write now, or within the coalescing interval.
    void noteProgress(const RunPtr &run);
    QCoro::Task<void> writeNow(RunPtr run);
    void endRun(const RunPtr &run);
    static void logLocalPlaylist(const QString &path, const QList<hls::LocalEntry> &entries);

    DownloadEngineOptions m_options;
    std::shared_ptr<TaskStore> m_store;
    struct PlaylistWalk {
        QSet<QString> visited;
        int nested = 0;
        qsizetype segments = 0;
        QString failure;        // set when a bound stopped the walk (the log line)
        QString tooLarge;       // then also: the task's error text
        QString networkFailure; // the first playlist that could not be fetched: why
    };
    QCoro::Task<QList<TsSegment>> walkPlaylist(QString address, int depth, std::shared_ptr<HttpCancelToken> token,
                                               std::shared_ptr<PlaylistWalk> walk);

    QHash<QString, RunPtr> m_runs;
    QSet<QString> m_resuming;
    QPointer<QObject> m_controller; // a DownloadController
    quint64 m_serial = 0;
    // Pauses and deletions per task id: a resume that finds the count
    // changed after removing the old files does not start.
    QHash<QString, quint64> m_stops;
};

} // namespace yj
