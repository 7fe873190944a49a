#include "platform/dispatch/SerialQueue.h"

#include <pthread.h>

namespace cratel::dispatch {

namespace {
thread_local const Queue* currentQueue = nullptr;
}

SerialQueue::SerialQueue(std::string label, Priority priority, Clock& clock)
    : label_(std::move(label)), clock_(clock),
      // Taking the lock orders the wake after the thread's clock read or within its wait.
      clockWatch_(clock.watch([this] {
          std::lock_guard lock(mutex_);
          wake_.notify_one();
      })),
      thread_([this, priority] { run(priority); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    clockWatch_.reset();
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(task));
    }
    wake_.notify_one();
}

WorkItem SerialQueue::asyncAfter(Duration delay, Task task) {
    WorkItem item = WorkItem::make();
    {
        std::lock_guard lock(mutex_);
        delayed_.emplace(clock_.now() + delay, Delayed{item, std::move(task)});
    }
    wake_.notify_one();
    return item;
}

bool SerialQueue::isCurrent() const { return currentQueue == this; }

void SerialQueue::sync(const Task& task) {
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    async([&] {
        task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

void SerialQueue::run(Priority priority) {
    applyToCurrentThread(priority);
    // Named for top, debuggers and the idle benchmark (the kernel keeps 15 bytes).
    (void)::pthread_setname_np(::pthread_self(), label_.substr(0, 15).c_str());
    currentQueue = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Move due delayed work behind what is already queued.
        const TimePoint now = clock_.now();
        while (!delayed_.empty() && delayed_.begin()->first <= now) {
            Delayed d = std::move(delayed_.begin()->second);
            delayed_.erase(delayed_.begin());
            if (!d.item.isCancelled()) {
                ready_.push_back([item = d.item, task = std::move(d.task)] {
                    if (!item.isCancelled()) task();
                });
            }
        }
        if (!ready_.empty()) {
            Task task = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            task();
            task = nullptr;  // release captures outside the lock
            lock.lock();
            continue;
        }
        if (stopping_) return;
        // New work, an earlier delay or a move of a manual clock notifies.
        if (delayed_.empty() || !clock_.runsByItself()) wake_.wait(lock);
        else wake_.wait_until(lock, delayed_.begin()->first);
    }
}

}  // namespace cratel::dispatch
