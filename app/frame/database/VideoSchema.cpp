#include "frame/database/VideoSchema.h"

#include <QStringList>

namespace yj {

namespace {

using L = QLatin1StringView;

QList<VideoColumn> watchRecordColumns()
{
    // `detailua` is declared "ua" on purpose: that name gives the column
    // numeric affinity, which the stored rows have always had.
    return {
        {L("name"), L("text")},       {L("laiyuan"), L("text")},   {L("imgurl"), L("text")},
        {L("time"), L("integer")},    {L("detailurl"), L("text")}, {L("detailua"), L("ua")},
        {L("xianlu"), L("integer")},  {L("jishu"), L("integer")},  {L("searchUrl"), L("text")},
        {L("detaillist"), L("text")}, {L("detailxl"), L("text")},  {L("detailjs"), L("text")},
        {L("detailjsurl"), L("text")},
    };
}

QList<VideoColumn> parseInterfaceColumns()
{
    return {{L("bianma"), L("text")}, {L("zhuurl"), L("text")}, {L("beiurl"), L("text")}};
}

QList<VideoTable> buildTables()
{
    return {
        {video_tables::Post, watchRecordColumns()},
        {video_tables::Star, watchRecordColumns()},
        {video_tables::Download,
         {{L("image"), L("text")}, {L("name"), L("text")}, {L("downSizeString"), L("text")}, {L("path"), L("text")}}},
        {video_tables::Subscriptions, {{L("dyname"), L("text")}, {L("dyurl"), L("text")}, {L("dyzz"), L("text")}}},
        {video_tables::RemoteParseInterfaces, parseInterfaceColumns()},
        {video_tables::UserParseInterfaces, parseInterfaceColumns()},
        {video_tables::ApiSources,
         {{L("name"), L("text")},
          {L("searchurl"), L("text")},
          {L("searchua"), L("text")},
          {L("detailurl"), L("text")},
          {L("detailua"), L("text")}}},
        {video_tables::WebSources,
         {{L("name"), L("text")},
          {L("searchUrl"), L("text")},
          {L("searchUA"), L("text")},
          {L("playUA"), L("text")},
          {L("websearchurl"), L("text")},
          {L("searchname"), L("text")},
          {L("searchid"), L("text")},
          {L("searchpic"), L("text")},
          {L("searchstarr"), L("text")},
          {L("detaillist"), L("text")},
          {L("detailxl"), L("text")},
          {L("detailjs"), L("text")},
          {L("detailjsurl"), L("text")}}},
    };
}

} // namespace

QStringList VideoTable::columnNames() const
{
    QStringList names;
    for (const auto &c : columns)
        names << QString(c.name);
    return names;
}

bool VideoTable::hasColumn(const QString &column) const
{
    for (const auto &c : columns) {
        if (column == c.name)
            return true;
    }
    return false;
}

QString VideoTable::createStatement() const
{
    QStringList defs;
    for (const auto &c : columns)
        defs << QString(c.name) + QLatin1Char(' ') + QString(c.type);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(QString(name), defs.join(QLatin1String(", ")));
}

const QList<VideoTable> &videoTables()
{
    static const QList<VideoTable> tables = buildTables();
    return tables;
}

const VideoTable *videoTable(QLatin1StringView name)
{
    for (const auto &t : videoTables()) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

} // namespace yj
