#include "frame/config/PublicSubscription.h"

#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoSchema.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QCoroTimer>
#include <chrono>

namespace yj {

QCoro::Task<bool> waitForVideoDatabase(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!VideoDatabase::isOpen() && !deadline.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return VideoDatabase::isOpen();
}

QCoro::Task<bool> ensurePublicSubscription(QString address)
{
    if (!co_await waitForVideoDatabase()) {
        qWarning().noquote() << "公共订阅未写入：数据库未打开";
        co_return false;
    }
    QSqlDatabase db = videoDatabaseHandle();
    // Table and column names are constants of the schema; values are bound.
    const QString table = QString(video_tables::Subscriptions);
    const QString name = QString::fromUtf8(PublicSubscriptionName);
    auto fail = [&db](const QSqlQuery &q) {
        qWarning().noquote() << "公共订阅写入失败" << (q.lastError().isValid() ? q.lastError() : db.lastError()).text();
        db.rollback();
        return false;
    };
    if (!db.transaction()) {
        qWarning().noquote() << "公共订阅写入失败" << db.lastError().text();
        co_return false;
    }
    // One public row: when the operator's own row (its contact in dyzz)
    // exists under another address, it moves to the new one (the operator
    // changed it), unless some row already has it. A row of that name that
    // the user imported from elsewhere keeps its address.
    const QString contact = FrameSettings::instance().operatorContact();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE %1 SET dyurl = ? WHERE rowid = (SELECT rowid FROM %1 WHERE dyname = ? "
                                  "AND dyzz = ? ORDER BY rowid LIMIT 1) AND NOT EXISTS (SELECT 1 FROM %1 WHERE dyurl = ?)")
                       .arg(table));
    update.addBindValue(address);
    update.addBindValue(name);
    update.addBindValue(contact);
    update.addBindValue(address);
    if (!update.exec())
        co_return fail(update);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO %1 (dyname, dyurl, dyzz) SELECT ?, ?, ? "
                                  "WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE dyname = ? OR dyurl = ?)")
                       .arg(table));
    insert.addBindValue(name);
    insert.addBindValue(address);
    insert.addBindValue(contact);
    insert.addBindValue(name);
    insert.addBindValue(address);
    if (!insert.exec())
        co_return fail(insert);
    if (!db.commit())
        co_return fail(insert);
    co_return true;
}

} // namespace yj
