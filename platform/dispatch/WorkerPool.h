#pragma once
// Fixed pools of worker threads per priority class, for concurrent background work.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/Priority.h"
#include "platform/dispatch/Queue.h"

namespace cratel::dispatch {

class WorkerPool {
public:
    WorkerPool(Priority priority, unsigned threads);
    // Finishes queued work, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void async(Task task);
    unsigned threadCount() const { return static_cast<unsigned>(threads_.size()); }

    // Shared pools, made on first use: one thread per core each.
    static WorkerPool& userInitiated();
    static WorkerPool& utility();
    static WorkerPool& background();

private:
    void run(Priority priority);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace cratel::dispatch
