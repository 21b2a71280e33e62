#pragma once

#include "sources/records/ParseInterface.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace yj {

// One parse endpoint of the current line: the line's code, the interface
// address and its label (code + "的接口").
struct ParseEntry {
    QString code;
    QString parse;
    QString name;

    // A page sniffer ("web=" in the address): never requested.
    bool isWebSniffer() const { return ParseInterface::isWebSniffer(parse); }
    QVariantMap toVariant() const;

    bool operator==(const ParseEntry &) const = default;
};

// The entries of a line: per row its main then its backup address (empty
// addresses included), the remote rows before the user's; a repeated address
// keeps only its first entry.
QList<ParseEntry> buildParseEntries(const QString &code, const QList<ParseInterface> &remoteRows,
                                    const QList<ParseInterface> &userRows);

// Reads the rows of `jiexisetting` and `bendijiexi` for the line and builds
// its entries; nullopt when either table answered nothing (database closed).
QCoro::Task<std::optional<QList<ParseEntry>>> readParseEntries(QString code);

} // namespace yj
