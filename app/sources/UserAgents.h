#pragma once

namespace yj {

// The fixed Android web-view User-Agent: the default of typed API sources and
// the User-Agent of every subscription-document fetch (search, home tab).
inline constexpr const char *androidWebViewUserAgent =
    "Mozilla/5.0 (Linux; Android 12; Redmi K30 Pro Build/SKQ1.220303.001; wv) AppleWebKit/537.36 "
    "(KHTML, like Gecko) Version/4.0 Chrome/99.0.4844.88 Mobile Safari/537.36";

} // namespace yj
