#include "frame/config/PublicSubscription.h"

#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoSchema.h"
#include "sources/records/Subscription.h"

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

QCoro::Task<bool> ensurePublicSubscription(const QString &address)
{
    if (!co_await waitForVideoDatabase()) {
        qWarning().noquote() << "公共订阅未写入：数据库未打开";
        co_return false;
    }
    QSqlDatabase db = videoDatabaseHandle();
    QSqlQuery q(db);
    // Table and column names are constants of the schema; values are bound.
    const QString table = QString(video_tables::Subscriptions);
    q.prepare(QStringLiteral("INSERT INTO %1 (dyname, dyurl, dyzz) SELECT ?, ?, ? "
                             "WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE dyname = ? OR dyurl = ?)")
                  .arg(table));
    const QString name = QString::fromUtf8(Subscription::PublicName);
    q.addBindValue(name);
    q.addBindValue(address);
    q.addBindValue(FrameSettings::instance().operatorContact());
    q.addBindValue(name);
    q.addBindValue(address);
    if (!q.exec()) {
        qWarning().noquote() << "公共订阅写入失败" << q.lastError().text();
        co_return false;
    }
    co_return true;
}

} // namespace yj
