#pragma once

#include <QString>

namespace yj {

// What the user sees in place of a parse interface's address: the address in
// lower case with the text between its first and its second "." replaced by
// "****". A text without "." comes back lower-cased. Pure.
//
//     maskHost("https://JX.Example.com/?url=") == "https://jx.****.com/?url="
QString maskHost(const QString &address);

} // namespace yj
