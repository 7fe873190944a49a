/*
 * Checks that SharedWork::forChunks hands out each index exactly once, in ranges no longer than
 * the chunk size, and that the calling thread can finish without its helpers.
 */
#include "main/index/SharedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using namespace cratel;

TEST(SharedWork, CoversEveryIndexOnceInChunks) {
    for (size_t count : {0u, 1u, 7u, 1000u, 4097u}) {
        std::vector<std::atomic<int>> hits(count);
        std::atomic<size_t> ranges{0};
        SharedWork::forChunks(
            count, 64,
            [&](size_t begin, size_t end) {
                EXPECT_LE(end - begin, 64u);
                ++ranges;
                for (size_t i = begin; i < end; ++i) ++hits[i];
            },
            3);
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(hits[i].load(), 1) << count << " at " << i;
        // The count is rounded up: 1000 indexes give 16 ranges, 15 of 64 and one of 40, and a
        // count of 0 gives none.
        EXPECT_EQ(ranges.load(), (count + 63) / 64);
    }
}

// The caller must not wait for helpers stuck behind other work: it finishes alone.
TEST(SharedWork, NeverWaitsForAHelperThatHasNotStarted) {
    dispatch::WorkerPool pool(dispatch::Priority::Default, 1);
    std::mutex gate;
    std::unique_lock hold(gate);
    // Occupies the pool's single thread until the gate opens. If forChunks waited for a helper,
    // the test would hang here.
    pool.async([&] { std::lock_guard wait(gate); });
    std::atomic<size_t> done{0};
    SharedWork::forChunks(
        100, 10, [&](size_t begin, size_t end) { done += end - begin; }, 4, pool);
    EXPECT_EQ(done.load(), 100u);
    hold.unlock();  // the late helpers now start, find nothing and leave
}
