#include "platform/dispatch/ParallelFor.h"

#include <algorithm>
#include <atomic>

#include "platform/dispatch/Group.h"

namespace cratel::dispatch {

void parallelFor(size_t count, const std::function<void(size_t)>& body, WorkerPool& pool) {
    if (count == 0) return;
    std::atomic<size_t> next{0};
    auto drain = [&] {
        for (size_t i = next++; i < count; i = next++) body(i);
    };
    const size_t helpers = std::min<size_t>(pool.threadCount(), count - 1);
    Group group;
    for (size_t h = 0; h < helpers; ++h) {
        group.enter();
        pool.async([&] {
            drain();
            group.leave();
        });
    }
    drain();
    group.wait();
}

}  // namespace cratel::dispatch
