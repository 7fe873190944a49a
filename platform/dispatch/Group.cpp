#include "platform/dispatch/Group.h"

namespace cratel::dispatch {

Group::Group() : state_(std::make_shared<State>()) {}

void Group::enter() {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void Group::leave() {
    // Keep the state alive: a waiter may destroy the Group as soon as the count reaches zero.
    const std::shared_ptr<State> state = state_;
    std::lock_guard lock(state->mutex);
    if (--state->count > 0) return;
    // Queue the notifications before waking waiters, so work queued by notify() is
    // already on its queue when wait() returns. Queue::async never calls back into us.
    for (auto& [queue, task] : state->waiting) queue->async(std::move(task));
    state->waiting.clear();
    state->empty.notify_all();
}

void Group::wait() {
    std::unique_lock lock(state_->mutex);
    state_->empty.wait(lock, [this] { return state_->count <= 0; });
}

void Group::notify(Queue& queue, Task task) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count > 0) {
            state_->waiting.emplace_back(&queue, std::move(task));
            return;
        }
    }
    queue.async(std::move(task));
}

}  // namespace cratel::dispatch
