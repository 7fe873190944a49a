/*
 * Threads claim chunks from one atomic counter until it runs out, and the caller claims along with
 * the helpers before waiting for the finished count. The state is shared by pointer because a
 * helper may start after the caller has returned.
 */
#include "main/index/SharedWork.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace cratel::SharedWork {

namespace {

struct State {
    const std::function<void(size_t, size_t)>* body = nullptr;
    size_t count = 0;
    size_t chunkSize = 1;
    size_t chunks = 0;
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    std::mutex mutex;
    std::condition_variable allFinished;
};

void drain(State& s) {
    for (size_t c = s.next++; c < s.chunks; c = s.next++) {
        // The body belongs to the caller and is touched only for a claimed chunk, while the caller
        // must still be waiting.
        const size_t begin = c * s.chunkSize;
        (*s.body)(begin, std::min(s.count, begin + s.chunkSize));
        if (++s.finished == s.chunks) {
            // Without the lock, the notice could fall between the waiter's check and its sleep,
            // and be lost.
            std::lock_guard lock(s.mutex);
            s.allFinished.notify_all();
        }
    }
}

}  // namespace

void forChunks(size_t count, size_t chunkSize, const std::function<void(size_t, size_t)>& body, unsigned helpers,
               dispatch::WorkerPool& pool) {
    if (count == 0) return;
    chunkSize = std::max<size_t>(1, chunkSize);
    // Rounded up: 10 items in chunks of 4 make 3, the last holding 2.
    const size_t chunks = (count + chunkSize - 1) / chunkSize;
    if (chunks == 1 || helpers == 0) {
        body(0, count);
        return;
    }
    auto state = std::make_shared<State>();
    state->body = &body;
    state->count = count;
    state->chunkSize = chunkSize;
    state->chunks = chunks;
    const size_t spawn = std::min<size_t>(helpers, chunks - 1);
    for (size_t h = 0; h < spawn; ++h) pool.async([state] { drain(*state); });
    drain(*state);
    std::unique_lock lock(state->mutex);
    state->allFinished.wait(lock, [&] { return state->finished.load() == state->chunks; });
}

}  // namespace cratel::SharedWork
