#pragma once

#include <QString>

namespace yj {

// An address shown without its host's middle: lower-cased, and when it holds
// a ".", the text between the first and the second "." replaced by "****"
// ("https://jx.Example.com/?url=" -> "https://jx.****.com/?url="). An address
// without "." comes back lower-cased.
QString maskHost(const QString &address);

} // namespace yj
