/*
 * Exercises the dispatch primitives: queues with a thread of their own, a queue pumped by hand, a
 * repeating timer, groups and chunked parallel loops. Several tests inject a manual clock, so five
 * or twenty seconds of delay pass with one advance() call and no real waiting. An empty sync()
 * serves as a barrier on a serial queue: it returns after the work queued earlier, so the test
 * thread can then read what that work wrote. Work on pool threads counts through atomics, while
 * work on a manual queue runs inside runUntilIdle() on the test's thread and may use plain
 * variables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/Group.h"
#include "platform/dispatch/ManualQueue.h"
#include "platform/dispatch/ParallelFor.h"
#include "platform/dispatch/RepeatingTimer.h"
#include "platform/dispatch/SerialQueue.h"

using namespace cratel::dispatch;

TEST(SerialQueue, RunsInOrderOnItsOwnThread) {
    SerialQueue q("test");
    std::vector<int> order;
    // i is captured by value because the loop has moved on by the time a job runs. The vector
    // needs no lock, as the queue runs its jobs one at a time.
    for (int i = 0; i < 100; ++i) q.async([&, i] { order.push_back(i); });
    bool onQueue = false;
    q.sync([&] { onQueue = q.isCurrent(); });
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(q.isCurrent());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialQueue, DelayedWorkFollowsTheInjectedClockAndCanBeCancelled) {
    ManualClock clock;
    std::promise<void> ran;
    std::atomic<int> runs{0};
    {
        // The queue gets an inner scope so that it is destroyed before the clock, promise and
        // counter it refers to, and so that the clock can be moved once more after it is gone.
        SerialQueue q("delayed", Priority::Default, clock);
        q.asyncAfter(seconds(5), [&] {
            runs += 1;
            ran.set_value();
        });
        // Adds 10 where the live job adds 1, so the total tells what ran: 1 is the live job alone,
        // 11 is both.
        WorkItem cancelled = q.asyncAfter(seconds(5), [&] { runs += 10; });
        cancelled.cancel();
        q.sync([] {});
        EXPECT_EQ(runs.load(), 0);
        // The move itself wakes the queue: nothing polls a manual clock.
        clock.advance(seconds(5));
        ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        // The promise is set by the first job, and the cancelled one was due at the same moment.
        // Another round trip gives it the chance to run before the count is read.
        q.sync([] {});
        EXPECT_EQ(runs.load(), 1);
    }
    clock.advance(seconds(5));  // a destroyed queue is no longer woken
}

// Steady time that counts how often it is read.
class CountingClock final : public Clock {
public:
    TimePoint now() const override {
        ++reads;
        return std::chrono::steady_clock::now();
    }
    // Mutable because now() is const, and atomic because the queue's thread counts while the test
    // thread reads.
    mutable std::atomic<int> reads{0};
};

TEST(SerialQueue, SleepsUntilItsNextDelayedWorkIsDue) {
    CountingClock clock;
    SerialQueue q("idle", Priority::Default, clock);
    q.asyncAfter(seconds(15 * 60), [] {});
    q.sync([] {});
    // Taken after the sync, so the reads made while queueing the work are left out of the
    // difference.
    const int before = clock.reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // One read as it goes back to sleep, one for a spurious wake-up; polling makes about ten.
    EXPECT_LE(clock.reads.load() - before, 2) << "the queue polls its clock while idle";

    // Work due before what the queue sleeps for wakes it.
    std::promise<void> ran;
    q.asyncAfter(seconds(0.001), [&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(ManualQueue, RunsOnlyDueWorkWhenPumped) {
    ManualClock clock;
    ManualQueue q("main", clock);
    std::vector<std::string> log;
    q.asyncAfter(seconds(0.3), [&] { log.push_back("late"); });
    q.async([&] {
        log.push_back("now");
        q.async([&] { log.push_back("queued while running"); });
    });
    // The two are "now" and the job it queued while running, which the same pump picks up. The
    // delayed job was queued first but is not due.
    EXPECT_EQ(q.runUntilIdle(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"now", "queued while running"}));
    // Stops 0.01 s short of the 0.3 s due time; the next advance reaches it.
    clock.advance(seconds(0.29));
    EXPECT_EQ(q.runUntilIdle(), 0u);
    clock.advance(seconds(0.01));
    EXPECT_EQ(q.runUntilIdle(), 1u);
    EXPECT_EQ(log.back(), "late");
}

TEST(RepeatingTimer, FiresEveryIntervalUntilStopped) {
    ManualClock clock;
    ManualQueue q("main", clock);
    int fired = 0;
    RepeatingTimer timer(q, seconds(20), [&] { ++fired; });
    for (int i = 0; i < 3; ++i) {
        clock.advance(seconds(20));
        q.runUntilIdle();
    }
    EXPECT_EQ(fired, 3);
    timer.stop();
    clock.advance(seconds(20));
    q.runUntilIdle();
    EXPECT_EQ(fired, 3);
}

TEST(ParallelFor, VisitsEveryIndexOnce) {
    // The counters start at zero and are atomic, so an index visited by two threads at once would
    // show as 2 and not get lost.
    std::vector<std::atomic<int>> hits(10000);
    parallelFor(hits.size(), [&](size_t i) { hits[i]++; });
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);
}

TEST(ParallelFor, ChunksCoverEveryIndexOnce) {
    // The table covers no items, fewer items than one chunk, a last chunk of a single item (4097 =
    // 64 * 64 + 1), no helpers at all, and a chunk size of 0, which counts as 1.
    struct Case {
        size_t count, chunk;
        unsigned helpers;
    };
    for (const Case c : {Case{0, 64, 3}, {1, 64, 3}, {7, 64, 3}, {1000, 64, 3}, {4097, 64, 3}, {4097, 64, 0},
                         {10, 1, 3}, {10, 0, 3}}) {
        std::vector<std::atomic<int>> hits(c.count);
        std::atomic<size_t> ranges{0};
        forChunks(
            c.count, c.chunk,
            [&](size_t begin, size_t end) {
                EXPECT_LT(begin, end);
                EXPECT_LE(end - begin, std::max<size_t>(1, c.chunk));
                ++ranges;
                for (size_t i = begin; i < end; ++i) ++hits[i];
            },
            c.helpers, WorkerPool::utility());
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(hits[i].load(), 1) << c.count << " at " << i;
        const size_t chunk = std::max<size_t>(1, c.chunk);
        // Division rounded up: 1000 items in chunks of 64 make (1000 + 63) / 64 = 16 ranges, 4097
        // make 65, and 0 items make none.
        EXPECT_EQ(ranges.load(), (c.count + chunk - 1) / chunk) << c.count;
    }
}

TEST(Group, NotifiesOnceAllWorkLeft) {
    ManualQueue main("main");
    Group group;
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i) {
        // Entered before the job is handed over, so the job's leave() cannot come ahead of its
        // enter().
        group.enter();
        WorkerPool::utility().async([&] {
            done++;
            group.leave();
        });
    }
    bool notified = false;
    group.notify(main, [&] { notified = true; });
    group.wait();
    // The notification is delivered on `main`, which runs nothing until it is pumped, so wait()
    // alone would leave `notified` false.
    main.runUntilIdle();
    EXPECT_EQ(done.load(), 8);
    EXPECT_TRUE(notified);
}

TEST(ParallelFor, NestedInsideTheSamePoolFinishes) {
    WorkerPool pool(Priority::Default, 2);
    std::atomic<int> inner{0};
    // Four outer calls of 50 inner ones make 200. Outer bodies can occupy both pool threads, so an
    // inner loop has to get through even when no thread is free to help it.
    parallelFor(4, [&](size_t) { parallelFor(50, [&](size_t) { inner++; }, pool); }, pool);
    EXPECT_EQ(inner.load(), 200);
}

// The caller must not wait for helpers stuck behind other work: it finishes alone.
TEST(ParallelFor, NeverWaitsForAHelperThatHasNotStarted) {
    WorkerPool pool(Priority::Default, 1);
    std::mutex gate;
    std::unique_lock hold(gate);
    // Blocks the pool's single thread on a mutex the test holds, so helpers queued after this job
    // cannot start until it is unlocked.
    pool.async([&] { std::lock_guard wait(gate); });
    std::atomic<size_t> done{0};
    forChunks(
        100, 10, [&](size_t begin, size_t end) { done += end - begin; }, 4, pool);
    parallelFor(100, [&](size_t) { ++done; }, pool);
    // 100 from the ranges of ten and 100 from the single indexes, all counted while the pool's
    // thread is still blocked.
    EXPECT_EQ(done.load(), 200u);
    hold.unlock();  // the late helpers now start, find nothing and leave
}
