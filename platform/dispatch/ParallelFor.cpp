#include "platform/dispatch/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace cratel::dispatch {

namespace {
// Shared with helper tasks that may start after the loop is over (they then do nothing),
// so the caller never waits for a helper that has not started: calling parallelFor from
// a thread of the same pool cannot deadlock.
struct LoopState {
    explicit LoopState(size_t n, const std::function<void(size_t)>& b) : count(n), body(&b) {}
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
        completed += done;
        if (completed == count) finished.notify_all();
    }
};
}  // namespace

void parallelFor(size_t count, const std::function<void(size_t)>& body, WorkerPool& pool) {
    if (count == 0) return;
    auto state = std::make_shared<LoopState>(count, body);
    const size_t helpers = std::min<size_t>(pool.threadCount(), count - 1);
    for (size_t h = 0; h < helpers; ++h) pool.async([state] { state->drain(); });
    state->drain();
    std::unique_lock lock(state->mutex);
    state->finished.wait(lock, [&] { return state->completed == count; });
}

}  // namespace cratel::dispatch
