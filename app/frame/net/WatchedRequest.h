#pragma once

// A request under the stall rule (TransferStallWatch): its progress feeds a
// watch, and a transfer that trickles is ended and fails as a receive
// time-out, like a peer that went silent.

#include "frame/net/HttpClient.h"
#include "frame/net/TransferStallWatch.h"

#include <QCoroTask>

namespace yj {

struct WatchedResult {
    HttpResult result;
    // The watch ended the transfer; `result` then holds a receive time-out.
    // A transfer that the request's own token ended is no stall.
    bool stalled = false;
    // Body bytes received.
    qint64 received = 0;
};

// Sends the request (its own token and progress callback keep working) and
// ends it when it stalls under `rule`.
QCoro::Task<WatchedResult> sendWatched(HttpRequest request, StallRule rule);

} // namespace yj
