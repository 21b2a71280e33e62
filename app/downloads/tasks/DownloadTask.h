#pragma once

#include "downloads/tasks/DownloadStatus.h"
#include "platform/time/WallClock.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace yj {

// The download of one episode of one video: a row of `downloads`.
struct DownloadTask {
    // Keys of the map form, in order; also the columns of `downloads`.
    static constexpr std::array<const char *, 15> Keys = {
        "id",       "name",   "episode",   "url",            "localPath", "coverUrl",  "progress",     "status",
        "totalSize", "downloadedSize", "speed", "errorMsg", "createTime", "localFilePath", "isM3U8",
    };

    DownloadTask(QString id, QString name, QString episode, QString url, QString localPath, QString coverUrl);

    QString id;        // downloadTaskId(name, episode)
    QString name;      // video name
    QString episode;   // episode name as the episode list shows it
    QString url;       // the address actually downloaded
    QString localPath; // the downloads folder when the task was created
    QString coverUrl;  // the video's cover address
    double progress = 0;                               // 0 to 1
    DownloadStatus status = DownloadStatus::pending;
    qint64 totalSize = 0;      // HLS: segments; MP4: total bytes (below 1: unknown)
    qint64 downloadedSize = 0; // HLS: segments fetched; MP4: bytes received
    double speed = 0;          // last computed speed
    std::optional<QString> errorMsg;
    QDateTime createTime = WallClock::now();
    std::optional<QString> localFilePath;
    int isM3U8 = 0; // 1: HLS download, 0: MP4 download

    // The fifteen keys in order: status as its index, createTime as ISO-8601
    // text, errorMsg and localFilePath as text or null.
    nlohmann::ordered_json toMap() const;
    // A stored row; nullopt when it breaks the types of the map form or its
    // status index is unknown.
    static std::optional<DownloadTask> fromMap(const nlohmann::ordered_json &map);
    // For QML: the map form plus "statusText".
    QVariantMap toVariantMap() const;
    // "DownloadTask(id: ..., name: ..., episode: ..., status: ..., progress: ..., speed: ...)"
    QString toString() const;

    // "yyyy-MM-ddTHH:mm:ss.zzz" (plus "Z" for a UTC time).
    static QString formatCreateTime(const QDateTime &time);
    // Reads the written form; also takes up to six fraction digits.
    static std::optional<QDateTime> parseCreateTime(const QString &text);
};

// Video name + "_" + episode name.
QString downloadTaskId(const QString &videoName, const QString &episodeName);

} // namespace yj
