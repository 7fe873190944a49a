#pragma once
// Shares a loop out in chunks between the calling thread and helpers on a pool. The
// caller never waits for a helper that has not started: one that starts after the work
// is gone leaves without touching it. So it is safe from any thread, including a worker
// of the same pool and a serial queue that must not stall behind long pool tasks.
#include <cstddef>
#include <functional>

#include "platform/dispatch/WorkerPool.h"

namespace cratel::SharedWork {

// Calls body(begin, end) for consecutive ranges covering [0, count), each range on one
// thread, and returns when all are done. Ranges run in no particular order.
void forChunks(size_t count, size_t chunkSize, const std::function<void(size_t begin, size_t end)>& body,
               unsigned helpers, dispatch::WorkerPool& pool = dispatch::WorkerPool::utility());

}  // namespace cratel::SharedWork
