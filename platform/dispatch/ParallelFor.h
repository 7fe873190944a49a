#pragma once
// Runs body(i) for i in [0, count) on the pool's threads and the calling thread,
// returning when all are done. Indices are handed out in order, one at a time.
#include <cstddef>
#include <functional>

#include "platform/dispatch/WorkerPool.h"

namespace cratel::dispatch {

void parallelFor(size_t count, const std::function<void(size_t)>& body,
                 WorkerPool& pool = WorkerPool::userInitiated());

}  // namespace cratel::dispatch
