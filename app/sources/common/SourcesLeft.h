#pragma once

#include <QCoroTask>

namespace yj {

// After a local source or a subscription was deleted: reads `dingyue`,
// `apiyuan` and `zhanyuan`; when all three are empty, clears the has-sources
// flag and replaces the route stack with "/" (the guard turns that into the
// welcome page). Gives true when it left. A failed read changes nothing.
QCoro::Task<bool> leaveWhenNoSourcesLeft();

} // namespace yj
