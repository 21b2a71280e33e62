#pragma once

namespace yj {

// The C allocator keeps the memory freed by a page that held a lot (search
// results, a player's lists, a reader's laid-out pages) for later use
// instead of giving it back, so the process stays as large as at that page's
// peak. A page of that kind calls releaseHeapAfterClose() when it closes: once
// what the closing turn of the event loop posted has run (the deferred
// deletion of the page's controllers among it), the free memory of the heap
// is given back to the system, on a worker thread. Calls made before that
// give one release.
void releaseHeapAfterClose();

// Releases begun so far (tests and the benchmarks wait for the next one; the
// trim itself is done once backgroundPool() has no work left).
int heapReleaseCount();

} // namespace yj
