#pragma once

#include <QCoroTask>

namespace yj {

// The two configuration loaders that run outside the start-up chain.

// "api.php?id=useranget" (4 s) -> ConfigGlobals::userAgentRules. A failed
// request changes nothing; an answer that is not a text JSON list fails the
// loader (false) and keeps the old list. Started by the home tab.
QCoro::Task<bool> loadUserAgentRules();

// "api.php?id=novel" (5 s) -> ConfigGlobals::novelLinks, member by member in
// the answer's documented order. Never fails towards the caller: an error is
// logged as "checkup error: ..." and the links already set stay set.
// Started by the novel section.
QCoro::Task<void> loadNovelLinks();

} // namespace yj
