/*
 * Checks that blocks posted to the Qt main queue from a worker run on the GUI thread in order,
 * that delayed blocks wait and can be cancelled, and that work posted after quit is dropped. The
 * first two tests use the queue installed for the process; the last builds its own on the same
 * application.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>

#include "platform/dispatch/Queue.h"
#include "platform/qtdispatch/QtMainQueue.h"
#include "support/ui/UiTest.h"

namespace cratel {
namespace {

using testing::waitFor;

TEST(QtMainQueue, WorkFromAnyThreadRunsOnTheGuiThreadInOrder) {
    auto& queue = dispatch::mainQueue();
    ASSERT_NE(dynamic_cast<qtdispatch::QtMainQueue*>(&queue), nullptr);
    std::vector<int> order;
    std::atomic<bool> offGuiThread{false};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            queue.async([&, i] {
                offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
                order.push_back(i);
            });
    });
    // The GUI thread is blocked here until all three blocks are posted, so they run later, from
    // waitFor.
    worker.join();
    ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(offGuiThread);
    EXPECT_TRUE(queue.isCurrent());
}

TEST(QtMainQueue, DelayedWorkWaitsAndCanBeCancelled) {
    auto& queue = dispatch::mainQueue();
    std::atomic<int> ran{0};
    std::atomic<bool> onGuiThread{false};
    const auto start = queue.clock().now();
    dispatch::TimePoint ranAt{};
    std::thread worker([&] {
        queue.asyncAfter(dispatch::seconds(0.05), [&] {
            onGuiThread = QThread::currentThread() == qApp->thread();
            // Written before ran is raised, so the time is set once the wait below sees ran above
            // 0.
            ranAt = queue.clock().now();
            ++ran;
        });
        // If the cancel had no effect, this would add 100 and ran could not end at 1.
        queue.asyncAfter(dispatch::seconds(0.01), [&] { ran += 100; }).cancel();
    });
    worker.join();
    ASSERT_TRUE(waitFor([&] { return ran.load() > 0; }));
    QThread::msleep(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(onGuiThread);
    EXPECT_GE(ranAt - start, dispatch::seconds(0.05));
}

// Quitting stops every queue of the application: keep this test last in the file.
TEST(QtMainQueue, WorkPostedAfterQuitIsDropped) {
    auto& app = *QCoreApplication::instance();
    qtdispatch::QtMainQueue queue(app);
    bool ran = false;
    // A direct call runs the quit handlers in place, without ending the test's own application.
    QMetaObject::invokeMethod(&app, "aboutToQuit", Qt::DirectConnection);
    queue.async([&] { ran = true; });
    queue.asyncAfter(dispatch::Duration(0), [&] { ran = true; });
    QThread::msleep(5);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(queue.stopped());
}

}  // namespace
}  // namespace cratel
