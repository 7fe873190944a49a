#pragma once
// Loops shared out between the calling thread and helper tasks on a worker pool. The
// caller never waits for a helper that has not started: one that starts after the work
// is gone leaves without touching it. So a loop may run on any thread, including a
// worker of the same pool and a serial queue that must not stall behind long pool tasks.
#include <cstddef>
#include <functional>

#include "platform/dispatch/WorkerPool.h"

namespace cratel::dispatch {

// Runs body(i) for i in [0, count) with up to one helper per pool thread, returning when
// all are done. Indices are handed out in order, one at a time.
void parallelFor(size_t count, const std::function<void(size_t)>& body,
                 WorkerPool& pool = WorkerPool::userInitiated());

// Runs body(begin, end) for consecutive ranges of `chunkSize` covering [0, count), each
// range on one thread, with up to `helpers` helpers; returns when all are done.
void forChunks(size_t count, size_t chunkSize, const std::function<void(size_t begin, size_t end)>& body,
               unsigned helpers, WorkerPool& pool);

}  // namespace cratel::dispatch
