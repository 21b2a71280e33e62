#include "frame/database/VideoTableAccess.h"

#include "frame/database/SqlRows.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QtDebug>

namespace yj {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

const QString NotOpen = QStringLiteral("数据库未打开");

std::optional<VideoTableAccess::Rows> collectRows(QSqlQuery &q)
{
    VideoTableAccess::Rows rows;
    while (q.next())
        rows.push_back(sqlRecordToJson(q.record()));
    if (q.lastError().isValid())
        return std::nullopt;
    return rows;
}

} // namespace

VideoTableAccess::VideoTableAccess(QLatin1StringView table) : m_table(table) {}

const VideoTable *VideoTableAccess::schema() const { return videoTable(m_table); }

std::optional<VideoTableAccess::Rows> VideoTableAccess::loadAll() const
{
    if (!VideoDatabase::isOpen() || !schema())
        return std::nullopt;
    QSqlQuery q(VideoDatabase::handle());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(QString(m_table)))) {
        qWarning().noquote() << "VideoTableAccess: load" << QString(m_table) << q.lastError().text();
        return std::nullopt;
    }
    return collectRows(q);
}

std::optional<VideoTableAccess::Rows> VideoTableAccess::findWhere(QLatin1StringView column, const QString &value) const
{
    const VideoTable *t = schema();
    if (!VideoDatabase::isOpen() || !t || !t->hasColumn(QString(column)))
        return std::nullopt;
    QSqlQuery q(VideoDatabase::handle());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(QString(m_table), QString(column)));
    q.addBindValue(value);
    if (!q.exec()) {
        qWarning().noquote() << "VideoTableAccess: find" << QString(m_table) << q.lastError().text();
        return std::nullopt;
    }
    return collectRows(q);
}

std::optional<qint64> VideoTableAccess::insert(const Row &row, QString *error) const
{
    const VideoTable *t = schema();
    if (!VideoDatabase::isOpen() || !t) {
        setError(error, NotOpen);
        return std::nullopt;
    }
    if (!row.is_object()) {
        setError(error, QStringLiteral("插入的数据不是对象"));
        return std::nullopt;
    }
    QStringList columns;
    QVariantList values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (!t->hasColumn(key)) {
            // Same wording as SQLite's own refusal.
            setError(error, QStringLiteral("table %1 has no column named %2").arg(QString(m_table), key));
            return std::nullopt;
        }
        if (it.value().is_array() || it.value().is_object()) {
            // A column holds a scalar; a list or an object is refused, not
            // stored as its JSON text.
            setError(error, QStringLiteral("列 %1 的值不是单个值").arg(key));
            return std::nullopt;
        }
        columns << key;
        values << jsonToSqlValue(it.value());
    }
    QSqlQuery q(VideoDatabase::handle());
    if (columns.isEmpty()) {
        q.prepare(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QString(m_table)));
    } else {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(QString(m_table), columns.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
        for (const QVariant &v : values)
            q.addBindValue(v);
    }
    if (!q.exec()) {
        setError(error, q.lastError().text());
        return std::nullopt;
    }
    return q.lastInsertId().toLongLong();
}

bool VideoTableAccess::deleteWhere(QLatin1StringView column, const QString &value, QString *error) const
{
    const VideoTable *t = schema();
    if (!VideoDatabase::isOpen() || !t) {
        setError(error, NotOpen);
        return false;
    }
    if (!t->hasColumn(QString(column))) {
        setError(error, QStringLiteral("table %1 has no column named %2").arg(QString(m_table), QString(column)));
        return false;
    }
    QSqlQuery q(VideoDatabase::handle());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QString(m_table), QString(column)));
    q.addBindValue(value);
    if (!q.exec()) {
        setError(error, q.lastError().text());
        return false;
    }
    return true;
}

bool VideoTableAccess::deleteMatching(const Row &conditions, QString *error) const
{
    const VideoTable *t = schema();
    if (!VideoDatabase::isOpen() || !t) {
        setError(error, NotOpen);
        return false;
    }
    if (!conditions.is_object() || conditions.empty()) {
        setError(error, QStringLiteral("删除条件为空"));
        return false;
    }
    QStringList terms;
    QVariantList values;
    for (auto it = conditions.begin(); it != conditions.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (!t->hasColumn(key) || it.value().is_array() || it.value().is_object()) {
            setError(error, QStringLiteral("table %1 has no column named %2").arg(QString(m_table), key));
            return false;
        }
        // IS compares like "=", and a null value matches a null column.
        terms << key + QStringLiteral(" IS ?");
        values << jsonToSqlValue(it.value());
    }
    QSqlQuery q(VideoDatabase::handle());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QString(m_table), terms.join(QLatin1String(" AND "))));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        setError(error, q.lastError().text());
        return false;
    }
    return true;
}

bool VideoTableAccess::deleteAll(QString *error) const
{
    if (!VideoDatabase::isOpen() || !schema()) {
        setError(error, NotOpen);
        return false;
    }
    QSqlQuery q(VideoDatabase::handle());
    if (!q.exec(QStringLiteral("DELETE FROM %1").arg(QString(m_table)))) {
        setError(error, q.lastError().text());
        return false;
    }
    return true;
}

} // namespace yj
