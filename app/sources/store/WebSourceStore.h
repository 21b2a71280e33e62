#pragma once

#include "frame/database/VideoSchema.h"
#include "sources/records/WebSource.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace yj {

// Access to `zhanyuan`. Web sources arrive in subscription documents and are
// never inserted here; the table is read, copied and deleted from.
class WebSourceStore {
public:
    QCoro::Task<std::optional<QList<WebSource>>> loadWebSources() const;
    QCoro::Task<std::optional<QList<WebSource>>> findWebSourcesByName(const QString &name) const;
    QCoro::Task<bool> deleteWebSourcesByName(const QString &name) const;

private:
    QLatin1StringView m_table = video_tables::WebSources;
};

} // namespace yj
