#pragma once

// Shared setup of the downloads tests: temporary Documents and databases
// folders, and a capture of the console lines.

#include "downloads/tasks/DownloadDatabase.h"
#include "TempAppFolders.h"
#include "frame/core/FrameSettings.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace yj::test {

class LogCapture {
public:
    LogCapture() { s_lines.clear(); s_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    static const QStringList &lines() { return s_lines; }
    static bool contains(const QString &line) { return s_lines.contains(line); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        s_lines << msg;
        if (s_previous)
            s_previous(type, ctx, msg);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

class DownloadsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        DownloadDatabase::instance().close();
    }
    void TearDown() override { DownloadDatabase::instance().close(); }

    static DownloadTask task(const QString &name, const QString &episode)
    {
        return DownloadTask(downloadTaskId(name, episode), name, episode, "http://127.0.0.1:1/" + episode + ".m3u8",
                            "/docs/downloads", "http://127.0.0.1:1/cover.jpg");
    }

    TempAppFolders tmp;
};

} // namespace yj::test
