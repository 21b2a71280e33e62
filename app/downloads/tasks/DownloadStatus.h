#pragma once

#include <QString>

#include <optional>

namespace yj {

// State of a download task; stored in `downloads.status` as its index.
enum class DownloadStatus : int {
    pending = 0,     // created or about to restart, not yet transferring
    downloading = 1, // the engine is transferring it
    paused = 2,      // stopped by the user, can be resumed
    completed = 3,   // all files written
    failed = 4,      // the last run ended with an error
};

// "DownloadStatus." + name, e.g. "DownloadStatus.pending".
QString downloadStatusText(DownloadStatus status);
// The status of a stored index; nullopt outside 0..4.
std::optional<DownloadStatus> downloadStatusFromIndex(qint64 index);

} // namespace yj
