/*
 * Maps download states to their text form and turns stored integers back into states.
 */
#include "downloads/tasks/DownloadStatus.h"

namespace yj {

QString downloadStatusText(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::pending:
        return QStringLiteral("DownloadStatus.pending");
    case DownloadStatus::downloading:
        return QStringLiteral("DownloadStatus.downloading");
    case DownloadStatus::paused:
        return QStringLiteral("DownloadStatus.paused");
    case DownloadStatus::completed:
        return QStringLiteral("DownloadStatus.completed");
    case DownloadStatus::failed:
        return QStringLiteral("DownloadStatus.failed");
    }
    return {};
}

std::optional<DownloadStatus> downloadStatusFromIndex(qint64 index)
{
    // The upper bound is the last enumerator, so a state added after failed needs this line
    // changed, or DownloadTask::fromMap would reject its rows.
    if (index < 0 || index > static_cast<qint64>(DownloadStatus::failed))
        return std::nullopt;
    return static_cast<DownloadStatus>(index);
}

} // namespace yj
