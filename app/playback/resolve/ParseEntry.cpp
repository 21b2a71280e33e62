/*
 * Turns the stored parse interfaces of a line into one ordered list of entries without repeated
 * addresses.
 */
#include "playback/resolve/ParseEntry.h"

#include "sources/store/RemoteParseInterfaceStore.h"
#include "sources/store/UserParseInterfaceStore.h"

#include <QSet>

namespace yj {

QVariantMap ParseEntry::toVariant() const
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("parse"), parse}, {QStringLiteral("name"), name}};
}

QList<ParseEntry> buildParseEntries(const QString &code, const QList<ParseInterface> &remoteRows,
                                    const QList<ParseInterface> &userRows)
{
    QList<ParseEntry> entries;
    QSet<QString> seen;
    const QString label = code + QStringLiteral("的接口");
    // Remote row (A, B) and user row (B, C) give A, B, C. An empty address counts like any other:
    // the first is kept, later ones are dropped.
    auto add = [&](const QString &address) {
        if (seen.contains(address))
            return;
        seen.insert(address);
        entries.append({code, address, label});
    };
    for (const auto *rows : {&remoteRows, &userRows}) {
        for (const ParseInterface &row : *rows) {
            add(row.zhuurl);
            add(row.beiurl);
        }
    }
    return entries;
}

QCoro::Task<std::optional<QList<ParseEntry>>> readParseEntries(QString code)
{
    const auto remote = co_await RemoteParseInterfaceStore().findRemoteParseInterfaces(code);
    const auto user = co_await UserParseInterfaceStore().findUserParseInterfaces(code);
    // An empty table still counts as an answer; only a missing result ends in nullopt, so callers
    // can tell "no entries" from "not readable".
    if (!remote || !user)
        co_return std::nullopt;
    co_return buildParseEntries(code, *remote, *user);
}

} // namespace yj
