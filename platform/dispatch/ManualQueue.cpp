/*
 * Tasks gather in a ready list and a time-ordered map, and run only inside runUntilIdle(), on the
 * calling thread. takeNext() moves due delayed work behind what is ready, then hands out one task.
 * The lock guards both containers but is not held while a task runs, so a task may queue more work
 * here.
 */
#include "platform/dispatch/ManualQueue.h"

namespace cratel::dispatch {

namespace {
thread_local const ManualQueue* runningQueue = nullptr;
}

void ManualQueue::async(Task task) {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(task));
}

WorkItem ManualQueue::asyncAfter(Duration delay, Task task) {
    WorkItem item = WorkItem::make();
    std::lock_guard lock(mutex_);
    delayed_.emplace(clock_.now() + delay, std::make_pair(item, std::move(task)));
    return item;
}

bool ManualQueue::isCurrent() const { return runningQueue == this; }

size_t ManualQueue::pending() const {
    std::lock_guard lock(mutex_);
    return ready_.size() + delayed_.size();
}

bool ManualQueue::takeNext(Task& out) {
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_.now();
    while (!delayed_.empty() && delayed_.begin()->first <= now) {
        auto node = delayed_.extract(delayed_.begin());
        auto& [item, task] = node.mapped();
        if (!item.isCancelled()) {
            ready_.push_back([item = item, task = std::move(task)] {
                // Checked again when run, since a task ahead of it may cancel it.
                if (!item.isCancelled()) task();
            });
        }
    }
    if (ready_.empty()) return false;
    out = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

size_t ManualQueue::runUntilIdle() {
    // Restored at the end, so isCurrent() stays right for an outer queue whose task pumps this
    // one.
    const ManualQueue* outer = runningQueue;
    runningQueue = this;
    size_t count = 0;
    Task task;
    while (takeNext(task)) {
        task();
        task = nullptr;
        ++count;
    }
    runningQueue = outer;
    return count;
}

}  // namespace cratel::dispatch
