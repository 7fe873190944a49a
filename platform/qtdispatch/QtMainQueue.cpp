/*
 * Runs posted tasks through the event loop of the application's thread. Both async and asyncAfter
 * check stopped_ when called, and runUnlessStopped checks it again when the task's turn comes,
 * because quitting may begin in between.
 */
#include "platform/qtdispatch/QtMainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <chrono>

namespace cratel::qtdispatch {

QtMainQueue::QtMainQueue(QCoreApplication& app) {
    moveToThread(app.thread());
    // A direct connection sets the flag during the signal itself, without waiting for another turn
    // of the event loop.
    connect(&app, &QCoreApplication::aboutToQuit, this, [this] { stopped_.store(true); }, Qt::DirectConnection);
}

QtMainQueue::~QtMainQueue() {
    stopped_.store(true);
    // Another queue may have been installed since; that one stays.
    if (&dispatch::mainQueue() == this) dispatch::setMainQueue(nullptr);
}

void QtMainQueue::runUnlessStopped(const dispatch::Task& task) const {
    if (!stopped_.load()) task();
}

void QtMainQueue::async(dispatch::Task task) {
    if (stopped_.load()) return;
    // A queued invocation on an object of the GUI thread is safe from any thread.
    QMetaObject::invokeMethod(this, [this, task = std::move(task)] { runUnlessStopped(task); }, Qt::QueuedConnection);
}

dispatch::WorkItem QtMainQueue::asyncAfter(dispatch::Duration delay, dispatch::Task task) {
    auto item = dispatch::WorkItem::make();
    if (stopped_.load()) {
        // The caller gets an item that already reads as cancelled.
        item.cancel();
        return item;
    }
    // Fixed before the hop to the GUI thread, so time spent queued counts towards the delay.
    const auto due = clock().now() + delay;
    auto start = [this, item, due, task = std::move(task)]() mutable {
        using namespace std::chrono;
        // Rounds up so the timer is not set short: 2.000001 ms left becomes 3, exactly 2 stays 2.
        // Overdue work gets 0 below.
        const auto left = duration_cast<milliseconds>(due - clock().now() + milliseconds(1) - nanoseconds(1));
        QTimer::singleShot(std::max<milliseconds>(left, milliseconds(0)), Qt::PreciseTimer, this,
                           [this, item, task = std::move(task)] {
                               if (!item.isCancelled()) runUnlessStopped(task);
                           });
    };
    // Timers belong to the thread that starts them: start it on the GUI thread.
    if (isCurrent()) start();
    else QMetaObject::invokeMethod(this, std::move(start), Qt::QueuedConnection);
    return item;
}

bool QtMainQueue::isCurrent() const { return QThread::currentThread() == thread(); }

}  // namespace cratel::qtdispatch
