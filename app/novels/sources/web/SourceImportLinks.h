#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace yj::novels {

// The catalogue's import links: addresses that start with "yuedu" or
// "legado" (the two schemes the host registers with the web engine).
inline constexpr const char *SourceImportSchemes[] = {"yuedu", "legado"};
bool isSourceImportLink(const QString &address);

// The first group of "src=([^&]*)" in the address, undecoded and untrimmed;
// none without "src=".
std::optional<QString> captureImportLink(const QString &address);

// Offers the import of a captured link: ImportVerifyDialog, then the
// progress dialog with or without validation. No link: nothing.
QCoro::Task<void> askImportFromWebLink(std::optional<QString> link);

// Shows ImportProgressDialog for the link while importBookSources runs.
QCoro::Task<void> openImportProgress(QString link, bool verify);

} // namespace yj::novels
