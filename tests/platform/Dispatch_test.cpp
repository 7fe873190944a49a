#include <gtest/gtest.h>

#include <atomic>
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
    SerialQueue q("delayed", Priority::Default, clock);
    std::atomic<int> ran{0};
    q.asyncAfter(seconds(5), [&] { ran += 1; });
    WorkItem cancelled = q.asyncAfter(seconds(5), [&] { ran += 10; });
    cancelled.cancel();
    q.sync([] {});
    EXPECT_EQ(ran.load(), 0);
    clock.advance(seconds(5));
    for (int i = 0; i < 200 && ran.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    q.sync([] {});
    EXPECT_EQ(ran.load(), 1);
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
    EXPECT_EQ(q.runUntilIdle(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"now", "queued while running"}));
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
    std::vector<std::atomic<int>> hits(10000);
    parallelFor(hits.size(), [&](size_t i) { hits[i]++; });
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);
}

TEST(Group, NotifiesOnceAllWorkLeft) {
    ManualQueue main("main");
    Group group;
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i) {
        group.enter();
        WorkerPool::utility().async([&] {
            done++;
            group.leave();
        });
    }
    bool notified = false;
    group.notify(main, [&] { notified = true; });
    group.wait();
    main.runUntilIdle();
    EXPECT_EQ(done.load(), 8);
    EXPECT_TRUE(notified);
}

TEST(ParallelFor, NestedInsideTheSamePoolFinishes) {
    WorkerPool pool(Priority::Default, 2);
    std::atomic<int> inner{0};
    parallelFor(4, [&](size_t) { parallelFor(50, [&](size_t) { inner++; }, pool); }, pool);
    EXPECT_EQ(inner.load(), 200);
}
