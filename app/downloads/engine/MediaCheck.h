#pragma once

#include <QString>

namespace yj::media_check {

// Whether a finished file looks like the video it was asked for. Each gives
// "" when it does, else the reason (for the log and the task's error text).
// Both read only a few header bytes, also of a file of gigabytes; run them on
// the download thread.

// An MPEG transport-stream segment starts with the sync byte 0x47.
QString checkTsFile(const QString &path);
// An MP4 holds an "ftyp" and a "moov" box among its top-level boxes; the walk
// follows the boxes' sizes and stops at the first box that does not fit.
QString checkMp4File(const QString &path);

} // namespace yj::media_check
