// Changes reach a Qt object already stored, on the object's thread, and never after it is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/observable/Published.h"
#include "platform/qtdispatch/ChangeDelivery.h"
#include "support/ui/UiTest.h"

namespace cratel {
namespace {

using testing::waitFor;

TEST(ChangeDelivery, ASetOnTheReceiversThreadArrivesAtOnceAndStored) {
    Published<std::string> value{"old"};
    QObject receiver;
    std::vector<std::string> seen;
    ChangeDelivery::connect(value, receiver, [&](const std::string& v) { seen.push_back(v + "/" + value.get()); });
    value = "new";
    value = "newer";
    EXPECT_EQ(seen, (std::vector<std::string>{"new/new", "newer/newer"}));
}

TEST(ChangeDelivery, NothingArrivesOnceTheReceiverIsGone) {
    Published<int> value{0};
    int deliveries = 0;
    auto* receiver = new QObject;
    ChangeDelivery::connect(value, *receiver, [&](int) { ++deliveries; });
    value = 1;
    delete receiver;
    value = 2;
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, 1);
}

TEST(ChangeDelivery, ASetOnAnotherThreadArrivesOnTheReceiversThread) {
    Published<int> value{0};
    QObject receiver;
    int delivered = 0;
    bool onReceiverThread = false;
    ChangeDelivery::connect(value, receiver, [&](int v) {
        onReceiverThread = QThread::currentThread() == receiver.thread();
        delivered = v;
    });
    std::thread([&] { value = 7; }).join();
    EXPECT_TRUE(waitFor([&] { return delivered == 7; }));
    EXPECT_TRUE(onReceiverThread);
}

// A set from another thread whose receiver goes before the main thread takes it up is dropped.
TEST(ChangeDelivery, AQueuedChangeForAReceiverGoneSinceIsDropped) {
    Published<int> value{0};
    int deliveries = 0;
    auto* receiver = new QObject;
    ChangeDelivery::connect(value, *receiver, [&](int) { ++deliveries; });
    std::thread([&] { value = 1; }).join();
    delete receiver;
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, 0);
}

// Receivers destroyed while another thread keeps setting the value: no delivery may reach a
// receiver that is gone (ASan sees a use after free if one does).
TEST(ChangeDelivery, ReceiversDestroyedWhileAnotherThreadSets) {
    Published<int> value{0};
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        for (int i = 0; !stop; ++i) value = i;
    });
    int deliveries = 0;
    for (int round = 0; round < 2000; ++round) {
        auto* receiver = new QObject;
        ChangeDelivery::connect(value, *receiver, [&](int) { ++deliveries; });
        if (round % 50 == 0) QCoreApplication::processEvents();
        delete receiver;
    }
    stop = true;
    setter.join();
    QCoreApplication::processEvents();
    SUCCEED() << deliveries << " deliveries";
}

}  // namespace
}  // namespace cratel
