#pragma once

#include "frame/database/VideoSchema.h"
#include "sources/records/ParseInterface.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace yj {

// Access to `bendijiexi`: the parse interfaces the user added.
class UserParseInterfaceStore {
public:
    // Rows whose `bianma` equals the line name.
    QCoro::Task<std::optional<QList<ParseInterface>>> findUserParseInterfaces(const QString &code) const;
    QCoro::Task<std::optional<QList<ParseInterface>>> loadUserParseInterfaces() const;
    QCoro::Task<std::optional<qint64>> insertUserParseInterface(const ParseInterface &row) const;
    // Deletes the rows with this code, main address and backup address (a
    // null value matches a null column). False on failure.
    QCoro::Task<bool> deleteUserParseInterface(const ParseInterface &row) const;

private:
    QLatin1StringView m_table = video_tables::UserParseInterfaces;
};

} // namespace yj
