#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

namespace yj {

// The eight tables of mydb.sql, in creation order, each column with its
// declared SQLite type. No table has a key, an index or a constraint.
struct VideoColumn {
    QLatin1StringView name;
    QLatin1StringView type;
};

struct VideoTable {
    QLatin1StringView name;
    QList<VideoColumn> columns;

    QStringList columnNames() const;
    bool hasColumn(const QString &column) const;
    // "CREATE TABLE IF NOT EXISTS name (col type, ...)". Names are constants.
    QString createStatement() const;
};

namespace video_tables {
inline constexpr QLatin1StringView Post("post");
inline constexpr QLatin1StringView Star("star");
inline constexpr QLatin1StringView Download("download");
inline constexpr QLatin1StringView Subscriptions("dingyue");
inline constexpr QLatin1StringView RemoteParseInterfaces("jiexisetting");
inline constexpr QLatin1StringView UserParseInterfaces("bendijiexi");
inline constexpr QLatin1StringView ApiSources("apiyuan");
inline constexpr QLatin1StringView WebSources("zhanyuan");
} // namespace video_tables

// `dyname` of the one public subscription row of `dingyue`.
inline constexpr auto PublicSubscriptionName = "公共订阅";

// All eight tables in creation order.
const QList<VideoTable> &videoTables();
// The table of that name, or nullptr.
const VideoTable *videoTable(QLatin1StringView name);

} // namespace yj
