#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace yj {

// Where the offline player stopped in one episode of one video: a row of
// `video_history` in video_history.db.
struct PlaybackPositionRecord {
    std::optional<qint64> id; // none until stored
    QString drama_name;       // the download task's video name
    QString episode_name;     // the download task's episode name
    qint64 position_seconds = 0;
    qint64 duration_seconds = 0;
    qint64 last_play_time = 0; // milliseconds since 1970

    // The six keys in column order; "id" null when none.
    nlohmann::ordered_json toMap() const;
    // nullopt when a key is missing or has the wrong type ("id" may be null).
    static std::optional<PlaybackPositionRecord> fromMap(const nlohmann::ordered_json &map);

    // 0 < position < duration - 5: the offline player resumes it.
    bool isResumable() const { return position_seconds > 0 && position_seconds < duration_seconds - 5; }
};

// The record of a position as the player reports it (microseconds, truncated
// to whole seconds), stamped with the wall clock.
PlaybackPositionRecord makePlaybackPosition(const QString &dramaName, const QString &episodeName, qint64 positionUs,
                                            qint64 durationUs);

// video_history.db (schema version 1): one row per video and episode, kept
// even when the downloads are deleted. One instance for the process; its
// connection opens on first use and stays open. Every value is bound.
class VideoHistoryDatabase {
public:
    static constexpr auto ConnectionName = "yj_video_history";
    static constexpr auto FileName = "video_history.db";
    static constexpr int SchemaVersion = 1;

    struct Lookup {
        bool ok = false; // false: the database could not be read (logged)
        std::optional<PlaybackPositionRecord> record;
    };

    static VideoHistoryDatabase &instance();
    static QString filePath();

    // Opens (and on a new file creates) the database; false when it cannot.
    QCoro::Task<bool> openVideoHistoryDatabase();
    QCoro::Task<Lookup> findPlaybackPosition(QString dramaName, QString episodeName);
    // Newest first; nullopt when the database cannot be read (logged).
    QCoro::Task<std::optional<QList<PlaybackPositionRecord>>> listPlaybackPositions(QString dramaName);
    // Replaces the row of the video and episode by a new one (new id).
    QCoro::Task<bool> upsertPlaybackPosition(PlaybackPositionRecord record);

    // Closes the connection (tests move the databases folder between cases).
    void close();

private:
    VideoHistoryDatabase() = default;
    bool openNow();
    bool m_open = false;
};

} // namespace yj
