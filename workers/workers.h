// The division of a call's independent items (references, blocks) among
// worker threads. The threads live for one call only: all have ended when
// run() returns, so none is left behind when the host unloads a module.
#pragma once

#include <cstdint>

namespace workers {

// At most this many workers in one call.
constexpr std::int32_t kMostWorkers = 256;

// The number of workers a call takes when the caller names none: the value
// of PATCHMEX_THREADS when it is a whole number of at least 1 (capped at
// 2^31 - 1), otherwise the processors this process may run on (its affinity
// on Linux, its process affinity mask on Windows), at least 1.
std::int64_t default_count();

// The processors this process may run on, at least 1.
std::int32_t processors();

// Work on items [first, last); `worker` (0 .. workers - 1) names the worker
// doing it, so that each can use storage of its own. It must not throw, and
// must not call the host.
using Task = void (*)(void* context, std::int32_t worker, std::int64_t first, std::int64_t last);

// Does items 0 .. count - 1, each exactly once, in runs handed out in
// increasing order to whichever worker is free: the calling thread is worker
// 0, and up to workers - 1 threads join it (fewer where the system gives no
// more; the items are then shared among those that run). Returns when every
// item is done and every thread has ended. Which worker does an item, and
// when, varies from call to call: each item's result must depend on the
// item alone. Returns the number of workers that took part.
std::int32_t run(std::int32_t workers, std::int64_t count, Task task, void* context);

}  // namespace workers
