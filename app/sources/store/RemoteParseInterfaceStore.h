#pragma once

#include "frame/database/VideoSchema.h"
#include "sources/records/ParseInterface.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace yj {

// Access to `jiexisetting`: the parse interfaces of the parse configuration.
class RemoteParseInterfaceStore {
public:
    // Rows whose `bianma` equals the line name.
    QCoro::Task<std::optional<QList<ParseInterface>>> findRemoteParseInterfaces(const QString &code) const;
    QCoro::Task<std::optional<QList<ParseInterface>>> loadRemoteParseInterfaces() const;
    QCoro::Task<std::optional<qint64>> insertRemoteParseInterface(const ParseInterface &row) const;
    QCoro::Task<bool> deleteAllRemoteParseInterfaces() const;
    QCoro::Task<bool> deleteRemoteParseInterfacesByCode(const QString &code) const;

private:
    QLatin1StringView m_table = video_tables::RemoteParseInterfaces;
};

} // namespace yj
