#pragma once

#include <QString>

namespace yj {

// Where a task's files live. Task ids come from scraped names and the files
// are deleted recursively, so an id never becomes a path as it is:
// fsName() makes one file-name component of it, and every create or delete
// first checks that its target is a direct child of the downloads folder.
namespace download_paths {

// Ids longer than this many UTF-8 bytes are cut and get a hash suffix.
inline constexpr int MaxNameBytes = 200;

// One safe file-name component for a task id: "/", "\", NUL and control
// characters become "_"; a leading "." gets "_" before it; a name so changed,
// or one over 200 UTF-8 bytes (cut at a character boundary), ends with "~"
// and a short hash of the whole id. Ordinary ids come back unchanged.
QString fsName(const QString &id);

// Documents folder + "/downloads".
QString downloadsDir();
// downloads folder + "/" + fsName(id).
QString taskFolder(const QString &downloadsDir, const QString &id);
// downloads folder + "/" + fsName(id) + ".mp4".
QString mp4File(const QString &downloadsDir, const QString &id);

// Removes what interrupted runs left of the task's MP4 beside it (the
// temporary "<name>.mp4.<n>.part" files of a run that never finished).
void removeStaleMp4Parts(const QString &downloadsDir, const QString &id);

// True when `path` names a direct child of the downloads folder (both taken
// canonically as far as they exist; "." and ".." never count). The folder
// itself must exist.
bool isDirectChild(const QString &downloadsDir, const QString &path);

// Removes a task folder or file, but only a direct child of the downloads
// folder; a symbolic link is removed itself, never followed. False (with
// nothing touched) when the path is not such a child, or when removal
// failed; true when it is gone (or was never there).
bool removeChild(const QString &downloadsDir, const QString &path, QString *error = nullptr);

} // namespace download_paths

} // namespace yj
