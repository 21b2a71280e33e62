#pragma once

#include <QCoroTask>
#include <QSqlDatabase>
#include <QString>

namespace yj {

// mydb.sql: the video side's one SQLite database (sources, parse interfaces,
// watch history, favourites). Opened once on the UI thread as one named
// connection and shared by every store through videoDatabaseHandle().
class VideoDatabase {
public:
    static constexpr auto ConnectionName = "yj_mydb";
    static constexpr auto FileName = "mydb.sql";

    // Databases folder + "/mydb.sql".
    static QString filePath();

    // Opens the file, sets the handle, creates every missing table, writes
    // the creation marker "mydb" = "str" and computes the has-sources flag.
    // False when the file cannot be opened (the handle then stays unset).
    static QCoro::Task<bool> open();
    // Closes the database when it is open and clears the handle.
    static QCoro::Task<void> close();

    static bool isOpen();
    // The open connection; an invalid QSqlDatabase while the handle is unset.
    static QSqlDatabase handle();

    // True when sqlite_master lists a table of that name; false when it does
    // not or the database is not open.
    static bool tableExists(const QString &name);

    // Sets the has-sources flag from dingyue, apiyuan and zhanyuan; a failed
    // read leaves the flag unchanged.
    static QCoro::Task<void> computeHasSources();

private:
    static bool createMissingTables(QSqlDatabase &db);
};

inline QSqlDatabase videoDatabaseHandle() { return VideoDatabase::handle(); }
inline QCoro::Task<bool> openVideoDatabase() { return VideoDatabase::open(); }
inline QCoro::Task<void> closeVideoDatabase() { return VideoDatabase::close(); }
inline bool tableExists(const QString &name) { return VideoDatabase::tableExists(name); }
inline QCoro::Task<void> computeHasSources() { return VideoDatabase::computeHasSources(); }

} // namespace yj
