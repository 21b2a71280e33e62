#pragma once

// Shared setup of the downloads tests: temporary Documents and databases
// folders, a capture of the console lines, a loopback fake for every peer, a
// recording double of the task store, and fast engine options.

#include "AsyncTest.h"
#include "ScopedClockScale.h"
#include "ScopedWallClock.h"
#include "LogCapture.h"
#include "TempAppFolders.h"
#include "downloads/engine/DownloadEngine.h"
#include "downloads/engine/TaskStore.h"
#include "downloads/tasks/DownloadDatabase.h"
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"
#include "platform/overlays/SnackBarService.h"
#include "platform/overlays/ToastService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace yj::test {

// The shared database behind a record of every write, with the time it came.
class RecordingStore : public TaskStore {
public:
    struct Write {
        DownloadTask task;
        qint64 atMs;
    };
    QList<Write> updates;
    QElapsedTimer clock;
    RecordingStore() { clock.start(); }

    // Called with every row as it is written (on the UI loop).
    std::function<void(const DownloadTask &)> onUpdate;

    QCoro::Task<bool> updateTask(const DownloadTask &task) override
    {
        updates.append({task, clock.elapsed()});
        if (onUpdate)
            onUpdate(task);
        return TaskStore::updateTask(task);
    }
    int updatesOf(const QString &id) const
    {
        int n = 0;
        for (const auto &w : updates)
            n += w.task.id == id;
        return n;
    }
};

class DownloadsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        DownloadDatabase::instance().close();
        fake.route("/error.php", FakeResponse::text("ok"));
        m_previousErrorUrl = FrameSettings::instance().value(settings_keys::ErrorReportUrl);
        FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, fake.url("/error.php"));
        ToastService::instance().clearHistory();
        SnackBarService::instance().clearHistory();
        SnackBarService::instance().close();
    }
    void TearDown() override
    {
        DownloadDatabase::instance().close();
        FrameSettings::instance().setValue(settings_keys::ErrorReportUrl, m_previousErrorUrl);
    }

    static DownloadTask task(const QString &name, const QString &episode)
    {
        return DownloadTask(downloadTaskId(name, episode), name, episode, "http://127.0.0.1:1/" + episode + ".m3u8",
                            "/docs/downloads", "http://127.0.0.1:1/cover.jpg");
    }

    // Waits that tests shorten: a reply that stalls fails after 3 s, retries
    // go through the scaled Clock. The connect keeps a long time-out: on
    // loopback it never stalls, and a loaded machine may be slow to it.
    static DownloadEngineOptions fastOptions()
    {
        DownloadEngineOptions o;
        o.connectTimeoutMs = 60000;
        o.receiveTimeoutMs = 3000;
        o.playlistTimeoutMs = 3000;
        return o;
    }

    QString downloadsDir() const { return FrameSettings::instance().documentsDir() + "/downloads"; }

    // Files below the temporary folder, relative to it, sorted.
    QStringList filesUnder(const QString &sub = {}) const
    {
        QStringList out;
        const QString root = tmp.path();
        std::function<void(const QString &)> walk = [&](const QString &dir) {
            for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                out << fi.absoluteFilePath().mid(root.size() + 1);
                if (fi.isDir() && !fi.isSymLink())
                    walk(fi.absoluteFilePath());
            }
        };
        walk(sub.isEmpty() ? root : root + "/" + sub);
        out.sort();
        return out;
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempAppFolders tmp;
    QVariant m_previousErrorUrl;
    LoopbackFake fake;
    ScopedClockScale fast{0.01};
};

} // namespace yj::test
