/*
 * Splits a loop over a shared atomic index: the caller and its helpers each take the next index
 * until none is left, and the caller then waits until the completed count is full. Chunked loops
 * take the same path with one index per range. The body is borrowed from the caller, so share()
 * must not return while an index is still running.
 */
#include "platform/dispatch/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace cratel::dispatch {

namespace {
// Shared with the helper tasks, which may outlive the loop; `body` is only reached
// through an index below `count`, and no such index is left once the loop is over.
struct Loop {
    Loop(size_t n, const std::function<void(size_t)>& b) : count(n), body(&b) {}
    const size_t count;
    const std::function<void(size_t)>* body;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    size_t completed = 0;

    void drain() {
        size_t done = 0;
        for (size_t i = next++; i < count; i = next++) {
            (*body)(i);
            ++done;
        }
        if (done == 0) return;
        std::lock_guard lock(mutex);
        // Added once per thread rather than per index, which keeps the lock out of the loop.
        completed += done;
        if (completed == count) finished.notify_all();
    }
};

void share(size_t count, const std::function<void(size_t)>& body, size_t helpers, WorkerPool& pool) {
    if (count == 0) return;
    // The caller works too, so 3 indices need at most 2 helpers, and a single index runs inline.
    helpers = std::min(helpers, count - 1);
    if (helpers == 0) {
        for (size_t i = 0; i < count; ++i) body(i);
        return;
    }
    auto loop = std::make_shared<Loop>(count, body);
    for (size_t h = 0; h < helpers; ++h) pool.async([loop] { loop->drain(); });
    loop->drain();
    std::unique_lock lock(loop->mutex);
    loop->finished.wait(lock, [&] { return loop->completed == count; });
}
}  // namespace

void parallelFor(size_t count, const std::function<void(size_t)>& body, WorkerPool& pool) {
    share(count, body, pool.threadCount(), pool);
}

void forChunks(size_t count, size_t chunkSize, const std::function<void(size_t, size_t)>& body, unsigned helpers,
               WorkerPool& pool) {
    chunkSize = std::max<size_t>(1, chunkSize);
    // Rounds up: 10 items in chunks of 4 give 2 + 1 = 3 ranges, the last being [8, 10).
    const size_t chunks = count / chunkSize + (count % chunkSize != 0);
    share(
        chunks,
        [&](size_t c) {
            const size_t begin = c * chunkSize;
            body(begin, std::min(count, begin + chunkSize));
        },
        helpers, pool);
}

}  // namespace cratel::dispatch
