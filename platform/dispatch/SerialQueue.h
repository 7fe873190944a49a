#pragma once
// A named queue with one thread of its own: work runs one item at a time, in order.
// An idle queue sleeps until its next delayed work is due, never polling its clock.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/dispatch/Priority.h"
#include "platform/dispatch/Queue.h"

namespace cratel::dispatch {

class SerialQueue final : public Queue {
public:
    explicit SerialQueue(std::string label, Priority priority = Priority::Default,
                         Clock& clock = Clock::system());
    // Runs what is already due, drops delayed work, joins the thread.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task) override;
    WorkItem asyncAfter(Duration delay, Task task) override;
    bool isCurrent() const override;
    const std::string& label() const override { return label_; }
    Clock& clock() const override { return clock_; }

    // Runs `task` on the queue and waits for it. Must not be called from the queue itself.
    void sync(const Task& task);

private:
    struct Delayed {
        WorkItem item;
        Task task;
    };
    void run(Priority priority);

    std::string label_;
    Clock& clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> ready_;
    std::multimap<TimePoint, Delayed> delayed_;
    bool stopping_ = false;
    std::shared_ptr<void> clockWatch_;
    std::thread thread_;
};

}  // namespace cratel::dispatch
