#pragma once
// A queue that runs only when pumped, on the pumping thread. Tests use it as the main
// queue (and as an indexer queue) together with a ManualClock.
#include <deque>
#include <map>
#include <mutex>

#include "platform/dispatch/Queue.h"

namespace cratel::dispatch {

class ManualQueue final : public Queue {
public:
    explicit ManualQueue(std::string label = "manual", Clock& clock = Clock::system())
        : label_(std::move(label)), clock_(clock) {}

    void async(Task task) override;
    WorkItem asyncAfter(Duration delay, Task task) override;
    bool isCurrent() const override;
    const std::string& label() const override { return label_; }
    Clock& clock() const override { return clock_; }

    // Runs every task that is ready or due, including ones queued while running.
    // Returns how many ran.
    size_t runUntilIdle();
    // Queued plus delayed tasks not yet run (cancelled ones included until due).
    size_t pending() const;

private:
    bool takeNext(Task& out);

    std::string label_;
    Clock& clock_;
    mutable std::mutex mutex_;
    std::deque<Task> ready_;
    std::multimap<TimePoint, std::pair<WorkItem, Task>> delayed_;
};

}  // namespace cratel::dispatch
