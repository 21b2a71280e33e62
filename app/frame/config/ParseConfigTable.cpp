/*
 * Replaces the stored parse interfaces as one unit: clear the table, insert the entries in order,
 * then commit, with a rollback on failure.
 */
#include "frame/config/ParseConfigTable.h"

#include "frame/database/VideoDatabase.h"
#include "frame/database/VideoSchema.h"
#include "frame/database/VideoTableAccess.h"

#include <QSqlError>

namespace yj {

bool replaceRemoteParseInterfaces(const std::vector<ParseConfigEntry> &entries, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!VideoDatabase::isOpen())
        return fail(QStringLiteral("数据库未打开"));
    QSqlDatabase db = videoDatabaseHandle();
    if (!db.transaction())
        return fail(db.lastError().text());
    const VideoTableAccess table(video_tables::RemoteParseInterfaces);
    QString why;
    bool ok = table.deleteAll(&why);
    // Testing ok in the condition stops at the first failed statement; an empty list skips the
    // loop and commits an emptied table.
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        // A `ParseInterface` row: code, main address, backup address.
        const nlohmann::ordered_json row = {{"bianma", entries[i].name.toStdString()},
                                            {"zhuurl", entries[i].parse.toStdString()},
                                            {"beiurl", entries[i].parse2.toStdString()}};
        ok = table.insert(row, &why).has_value();
    }
    if (ok && db.commit())
        return true;
    // A failed commit leaves why empty, so the reason comes from the connection, read before the
    // rollback can replace its last error.
    if (why.isEmpty())
        why = db.lastError().text();
    db.rollback();
    return fail(why);
}

} // namespace yj
