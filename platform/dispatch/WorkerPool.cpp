/*
 * Worker threads sleep on one condition variable and take tasks from a shared list in the order
 * queued, running them outside the lock so that several can run at once. Destruction sets the stop
 * flag and joins; a worker leaves only when the list is empty, so work queued by a task still
 * running at that point is run too.
 */
#include "platform/dispatch/WorkerPool.h"

#include <algorithm>

namespace cratel::dispatch {

WorkerPool::WorkerPool(Priority priority, unsigned threads) {
    threads = std::max(1u, threads);
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this, priority] { run(priority); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::run(Priority priority) {
    applyToCurrentThread(priority);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;  // stopping and drained
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        // Releases the captures before relocking, so a destructor among them may call async().
        task = nullptr;
        lock.lock();
    }
}

namespace {
// hardware_concurrency() may return 0 when the count is unknown.
unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }
}  // namespace

WorkerPool& WorkerPool::userInitiated() {
    static WorkerPool pool(Priority::UserInitiated, cores());
    return pool;
}
WorkerPool& WorkerPool::utility() {
    static WorkerPool pool(Priority::Utility, cores());
    return pool;
}
WorkerPool& WorkerPool::background() {
    static WorkerPool pool(Priority::Background, cores());
    return pool;
}

}  // namespace cratel::dispatch
