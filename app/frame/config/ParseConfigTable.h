#pragma once

#include "frame/config/RemoteConfigRecords.h"

#include <QString>

namespace yj {

// Replaces every row of `jiexisetting` with the given list, in list order,
// in one transaction: either the whole new list is stored or the old rows
// stay. False (with the reason in *error) when the database is not open or
// a statement fails.
bool replaceRemoteParseInterfaces(const std::vector<ParseConfigEntry> &entries, QString *error = nullptr);

} // namespace yj
