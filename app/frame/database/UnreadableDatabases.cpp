#include "frame/database/UnreadableDatabases.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace yj {

namespace {

constexpr int HeaderSize = 100;
constexpr char Magic[] = "SQLite format 3"; // followed by a NUL

// SQLite's primary result codes for a file that is not (or no longer) a database.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

quint32 bigEndian32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace

UnreadableDatabases &UnreadableDatabases::instance()
{
    static UnreadableDatabases *s = new UnreadableDatabases;
    return *s;
}

bool UnreadableDatabases::fileIsDamaged(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    const qint64 size = file.size();
    if (size == 0)
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return false; // unreadable for another reason: the open says why
    const QByteArray header = file.read(HeaderSize);
    if (header.size() < HeaderSize || !header.startsWith(QByteArray(Magic, sizeof(Magic))))
        return true;
    const auto *h = reinterpret_cast<const unsigned char *>(header.constData());
    // Page size: a power of two from 512 to 32768, or 1 for 65536.
    const quint32 rawPageSize = (quint32(h[16]) << 8) | quint32(h[17]);
    const quint32 pageSize = rawPageSize == 1 ? 65536u : rawPageSize;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return true;
    // A write-ahead log beside the file may still hold pages that a
    // checkpoint had begun to copy: SQLite completes them from there.
    if (QFileInfo(path + QStringLiteral("-wal")).size() > 0)
        return false;
    // The page count at offset 28 holds only when the change counter at 24
    // equals the "valid for" counter at 92 (older writers leave it stale).
    const quint32 pageCount = bigEndian32(h + 28);
    const bool countValid = pageCount > 0 && bigEndian32(h + 24) == bigEndian32(h + 92);
    if (countValid && size < qint64(pageCount) * qint64(pageSize))
        return true;
    return size < qint64(pageSize);
}

bool UnreadableDatabases::isDamageError(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    const int primary = code & 0xff; // extended codes keep the primary one in the low byte
    return primary == SqliteCorrupt || primary == SqliteNotADatabase;
}

bool UnreadableDatabases::schemaReadable(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) && q.next())
        return true;
    return !isDamageError(q.lastError());
}

void UnreadableDatabases::report(const QString &data, const QString &path)
{
    {
        QMutexLocker lock(&m_lock);
        for (const Entry &e : std::as_const(m_entries))
            if (e.path == path)
                return;
        m_entries.append({data, path, false});
    }
    qWarning().noquote() << "数据无法读取，文件已原样保留:" << data << path;
    QMetaObject::invokeMethod(this, [this, data, path] { emit reported(data, path); }, Qt::QueuedConnection);
}

QList<UnreadableDatabases::Entry> UnreadableDatabases::entries() const
{
    QMutexLocker lock(&m_lock);
    return m_entries;
}

QList<UnreadableDatabases::Entry> UnreadableDatabases::unnoticed() const
{
    QMutexLocker lock(&m_lock);
    QList<Entry> out;
    for (const Entry &e : m_entries)
        if (!e.noticed)
            out.append(e);
    return out;
}

void UnreadableDatabases::setNoticed(const QStringList &paths, bool noticed)
{
    QMutexLocker lock(&m_lock);
    for (Entry &e : m_entries)
        if (paths.contains(e.path))
            e.noticed = noticed;
}

void UnreadableDatabases::reset()
{
    QMutexLocker lock(&m_lock);
    m_entries.clear();
}

} // namespace yj
