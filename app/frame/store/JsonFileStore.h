#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace yj {

// The application's key-value store for small settings and caches: one UTF-8
// text file per key in the Documents folder, named after the key plus ".json".
//
// Writes are atomic (temporary file in the same folder, then a rename over the
// key's file) and the writes of one key land in the order they were issued,
// so the last write wins and a reader never sees a half-written file.
// Both operations finish their file work before they first suspend, so a
// write that nobody awaits still lands before any later read or write, and
// temporary arguments are safe.
class JsonFileStore {
public:
    // Documents folder + "/" + key with every "/" replaced by "%2F" + ".json".
    // Does not touch the file system.
    static QString fileForKey(const QString &key);

    // The key's text, or nullopt when the folder or file is missing, the file
    // cannot be read or it is not valid UTF-8. Never throws.
    static QCoro::Task<std::optional<QString>> read(const QString &key);

    // Replaces the key's content with the text. False when the text could
    // not be written; the previous content then stays.
    static QCoro::Task<bool> write(const QString &key, const QString &text);

    // Keys of the application's own settings. A key built from outside text
    // (a video name) must not be one of these.
    static bool isReservedKey(const QString &key);

    // A key built from outside text stays a plain file name inside the
    // Documents folder: not empty, not "." or "..", no NUL character.
    static bool isSafeKey(const QString &key);

private:
    static bool writeNow(const QString &key, const QString &text);
    static std::optional<QString> readNow(const QString &key);
};

inline QCoro::Task<std::optional<QString>> readStoreValue(const QString &k) { return JsonFileStore::read(k); }
inline QCoro::Task<bool> writeStoreValue(const QString &k, const QString &t) { return JsonFileStore::write(k, t); }

} // namespace yj
