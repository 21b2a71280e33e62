/*
 * Checks how a DownloadTask turns into an ordered JSON row and back, and how its status is spelled
 * out or looked up by index. A new task is written with toMap, its row compared column by column,
 * then read again with fromMap; after that, a good row is spoiled one column at a time to see
 * which stored types still read. The addresses are plain strings here and nothing is fetched.
 */
#include "downloads/tasks/DownloadTask.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using json = nlohmann::ordered_json;
using yj::DownloadStatus;
using yj::DownloadTask;

namespace {

TEST(DownloadTask, NewTaskDefaultsAndMapForm)
{
    const QDateTime before = QDateTime::currentDateTime();
    DownloadTask t(yj::downloadTaskId("剧", "第1集"), "剧", "第1集", "http://127.0.0.1:1/a.mp4", "/d/downloads",
                   "http://127.0.0.1:1/c.jpg");
    EXPECT_EQ(t.id, "剧_第1集");
    EXPECT_EQ(t.status, DownloadStatus::pending);
    // The creation time must lie between two clock readings taken around the constructor, with 1
    // ms of slack at the lower end.
    EXPECT_GE(t.createTime, before.addMSecs(-1));
    EXPECT_LE(t.createTime, QDateTime::currentDateTime());

    const json m = t.toMap();
    std::vector<std::string> keys;
    for (auto it = m.begin(); it != m.end(); ++it)
        keys.push_back(it.key());
    // ordered_json iterates in insertion order, so this pins the order of the columns as well as
    // their names.
    EXPECT_EQ(keys, std::vector<std::string>(DownloadTask::Keys.begin(), DownloadTask::Keys.end()));
    EXPECT_EQ(m["progress"], 0.0);
    EXPECT_EQ(m["status"], 0);
    EXPECT_EQ(m["totalSize"], 0);
    EXPECT_EQ(m["downloadedSize"], 0);
    EXPECT_EQ(m["speed"], 0.0);
    EXPECT_TRUE(m["errorMsg"].is_null());
    EXPECT_TRUE(m["localFilePath"].is_null());
    EXPECT_EQ(m["isM3U8"], 0);
    // A local time is written with exactly three millisecond digits and no zone suffix.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}$)")
                    .match(QString::fromStdString(m["createTime"].get<std::string>()))
                    .hasMatch());

    const auto back = DownloadTask::fromMap(m);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->createTime, t.createTime);
    // Comparing whole rows covers every column at once, so a field lost in reading shows up here.
    EXPECT_EQ(back->toMap(), m);
    EXPECT_EQ(t.toString(), "DownloadTask(id: 剧_第1集, name: 剧, episode: 第1集, status: DownloadStatus.pending, "
                            "progress: 0, speed: 0)");
}

TEST(DownloadTask, ReadingRowsFollowsTheStoredTypes)
{
    DownloadTask t("a_1", "a", "1", "u", "p", "c");
    t.status = DownloadStatus::failed;
    t.errorMsg = "超时";
    const json good = t.toMap();

    struct Case {
        const char *what;
        const char *key;
        json value;
        bool readable;
    };
    const std::vector<Case> cases = {
        {"null total", "totalSize", nullptr, true},
        {"integer progress", "progress", 1, true},
        {"null speed", "speed", nullptr, true},
        {"status 5", "status", 5, false},
        {"status -1", "status", -1, false},
        {"status as text", "status", "1", false},
        {"status null", "status", nullptr, false},
        {"name null", "name", nullptr, false},
        {"bad time", "createTime", "yesterday", false},
        {"micro time", "createTime", "2024-01-02T03:04:05.123456", true},
        {"utc time", "createTime", "2024-01-02T03:04:05.123Z", true},
        {"real total", "totalSize", 1.5, false},
        {"numeric error", "errorMsg", 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the good row, so one spoiled column can't
        // influence the next case.
        json row = good;
        row[c.key] = c.value;
        const auto read = DownloadTask::fromMap(row);
        EXPECT_EQ(read.has_value(), c.readable);
    }
    json row = good;
    row["totalSize"] = nullptr;
    EXPECT_EQ(DownloadTask::fromMap(row)->totalSize, 0);
    EXPECT_EQ(DownloadTask::fromMap(good)->errorMsg, "超时");
    row["createTime"] = "2024-01-02T03:04:05.123Z";
    const auto utc = DownloadTask::fromMap(row);
    EXPECT_EQ(utc->createTime.toUTC(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 123), Qt::UTC));
    // The zone survives the round trip: a time read with "Z" is written with "Z", while the local
    // time in the first test has none.
    EXPECT_EQ(DownloadTask::formatCreateTime(utc->createTime), "2024-01-02T03:04:05.123Z");
}

TEST(DownloadTask, StatusTexts)
{
    EXPECT_EQ(yj::downloadStatusText(DownloadStatus::downloading), "DownloadStatus.downloading");
    EXPECT_EQ(yj::downloadStatusText(DownloadStatus::failed), "DownloadStatus.failed");
    EXPECT_EQ(yj::downloadStatusFromIndex(3), DownloadStatus::completed);
    EXPECT_EQ(yj::downloadStatusFromIndex(5), std::nullopt);
}

} // namespace
