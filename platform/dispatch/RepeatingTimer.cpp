/*
 * Chains one-shot delayed items: each run calls the task and only then schedules the next, so the
 * interval counts from the end of a run. The queued closure holds the state weakly and does not
 * keep a dropped timer alive. The mutex orders stop() against scheduling.
 */
#include "platform/dispatch/RepeatingTimer.h"

#include <mutex>

namespace cratel::dispatch {

struct RepeatingTimer::State {
    State(Queue& q, Duration i, Task t) : queue(q), interval(i), task(std::move(t)) {}
    Queue& queue;
    Duration interval;
    Task task;
    std::mutex mutex;
    WorkItem pending;
    bool stopped = false;
};

RepeatingTimer::RepeatingTimer(Queue& queue, Duration interval, Task task)
    : state_(std::make_shared<State>(queue, interval, std::move(task))) {
    schedule(state_);
}

RepeatingTimer& RepeatingTimer::operator=(RepeatingTimer&& other) noexcept {
    if (this != &other) {
        stop();
        state_ = std::move(other.state_);
    }
    return *this;
}

void RepeatingTimer::schedule(const std::shared_ptr<State>& state) {
    std::weak_ptr<State> weak = state;
    std::lock_guard lock(state->mutex);
    if (state->stopped) return;
    state->pending = state->queue.asyncAfter(state->interval, [weak] {
        auto s = weak.lock();
        if (!s) return;
        {
            std::lock_guard lock(s->mutex);
            if (s->stopped) return;
        }
        // Called without the lock, so the task may stop its own timer; schedule() then sees
        // `stopped` and ends the chain.
        s->task();
        schedule(s);
    });
}

void RepeatingTimer::stop() {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopped = true;
        state_->pending.cancel();
    }
    state_.reset();
}

}  // namespace cratel::dispatch
