#pragma once

// Shared setup of the downloads tests: temporary Documents and databases
// folders, and a capture of the console lines.

#include "downloads/tasks/DownloadDatabase.h"
#include "LogCapture.h"
#include "TempAppFolders.h"
#include "frame/core/FrameSettings.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace yj::test {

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
