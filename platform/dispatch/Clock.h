#pragma once
// Time source for delayed and repeating work. Tests inject a ManualClock so that
// timing rules (0.3 s coalescing, 5 s publishing, 20 s checks) run without sleeping.
#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace cratel::dispatch {

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::steady_clock::time_point;

inline constexpr Duration seconds(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // A clock that runs by itself keeps steady-clock time, so a waiter can sleep until a
    // time point. One that does not only moves when told to, and wakes its watchers then.
    virtual bool runsByItself() const { return true; }
    // Calls `wake` after every move of a clock that does not run by itself, until the
    // returned handle is dropped; dropping it waits for a call in progress. A clock that
    // runs by itself never calls it and returns null.
    virtual std::shared_ptr<void> watch(std::function<void()> wake) {
        (void)wake;
        return nullptr;
    }
    // The process-wide steady clock.
    static Clock& system();
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    TimePoint now() const override { return TimePoint(Duration(nanos_.load())); }
    void advance(Duration d);
    bool runsByItself() const override { return false; }
    std::shared_ptr<void> watch(std::function<void()> wake) override;

private:
    std::atomic<Duration::rep> nanos_{1'000'000'000};  // one second past the epoch
    std::mutex mutex_;  // held while watchers are called, so a dropped watch is never called again
    std::list<std::function<void()>> watchers_;
};

}  // namespace cratel::dispatch
