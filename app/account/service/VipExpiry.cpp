/*
 * Turns a count of seconds into a local calendar date text, and tells from such a text whether
 * that day is still running. Both directions use local time and the same dash-separated year,
 * month and day, so a text made by the first can be handed to the second.
 */
#include "account/service/VipExpiry.h"

#include "account/service/AccountRequests.h"
#include "platform/time/WallClock.h"

#include <QDateTime>
#include <QStringList>
#include <QtDebug>

namespace yj {

std::optional<QString> formatVipExpiry(const QString &seconds)
{
    const auto value = digitsValue(seconds);
    if (!value || *value > MaxAccountSeconds)
        return std::nullopt;
    // The bound was tested first, on the seconds; only then does the factor 1000 give the
    // milliseconds Qt takes.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*value * 1000, Qt::LocalTime);
    const QDate date = local.date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

bool isVipValid(const QString &expiryText)
{
    if (expiryText.isEmpty() || expiryText == NotVipText)
        return false;
    const QStringList parts = expiryText.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return false;
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Blanks around a part are dropped and leading zeros are fine: "05" reads as 5.
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) {
            qInfo().noquote() << QStringLiteral("解析VIP日期失败: ") + QStringLiteral("FormatException: Invalid number: ")
                    + parts[i];
            return false;
        }
    }
    const QDate day(numbers[0], numbers[1], numbers[2]);
    // Three good numbers can still name no day, such as 2023-02-30.
    if (!day.isValid()) {
        qInfo().noquote() << QStringLiteral("解析VIP日期失败: ") + QStringLiteral("Invalid date: ") + expiryText;
        return false;
    }
    const QDateTime end(day, QTime(23, 59, 59), Qt::LocalTime);
    return end > WallClock::now();
}

} // namespace yj
