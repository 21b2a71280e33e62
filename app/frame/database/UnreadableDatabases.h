#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlError;

namespace yj {

// Database files that are there but cannot be read: bytes over the SQLite
// header, or a file shorter than the pages its header counts. A database
// layer that meets its file so leaves it exactly as it is (it neither creates
// tables in it nor writes to it) and reports it here with the data it holds,
// in the user's words; the application root tells the user once per start
// which data cannot be read. Restoring the file brings everything back.
class UnreadableDatabases : public QObject {
    Q_OBJECT

public:
    struct Entry {
        QString data; // what the file holds, e.g. "下载任务"
        QString path;
        bool noticed = false;
    };

    static UnreadableDatabases &instance();

    // True when the file exists with content that SQLite could not read as a
    // whole database: a header other than SQLite's, a page size SQLite never
    // writes, or fewer bytes than the header's page count. A missing or
    // empty file is a new database (false). Reads the header only.
    static bool fileIsDamaged(const QString &path);
    // True when a statement failed because SQLite found the file is no
    // database or is malformed (not for a busy or locked file).
    static bool isDamageError(const QSqlError &error);
    // An open connection's first read: false when the schema cannot be read
    // because the file is damaged.
    static bool schemaReadable(QSqlDatabase &db);

    // Records the file once per path (a later report of the same path changes
    // nothing) and emits reported() on the next turn of the object's loop.
    // Any thread.
    void report(const QString &data, const QString &path);

    QList<Entry> entries() const;
    // The entries the user has not been told about yet, oldest first.
    QList<Entry> unnoticed() const;
    void setNoticed(const QStringList &paths, bool noticed);
    // Forgets every entry (a new start in tests).
    void reset();

signals:
    void reported(const QString &data, const QString &path);

private:
    UnreadableDatabases() = default;
    mutable QMutex m_lock;
    QList<Entry> m_entries;
};

} // namespace yj
