#pragma once
// Runs a task on a queue every `interval` until stopped or destroyed.
#include <memory>

#include "platform/dispatch/Queue.h"

namespace cratel::dispatch {

class RepeatingTimer {
public:
    RepeatingTimer() = default;
    // The first run comes one interval after start.
    RepeatingTimer(Queue& queue, Duration interval, Task task);
    ~RepeatingTimer() { stop(); }
    RepeatingTimer(RepeatingTimer&&) noexcept = default;
    RepeatingTimer& operator=(RepeatingTimer&& other) noexcept;
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void stop();
    bool isRunning() const { return state_ != nullptr; }

private:
    struct State;
    static void schedule(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
};

}  // namespace cratel::dispatch
