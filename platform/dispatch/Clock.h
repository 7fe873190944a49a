#pragma once
// Time source for delayed and repeating work. Tests inject a ManualClock so that
// timing rules (0.3 s coalescing, 5 s publishing, 20 s checks) run without sleeping.
#include <atomic>
#include <chrono>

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
    // The process-wide steady clock.
    static Clock& system();
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    TimePoint now() const override { return TimePoint(Duration(nanos_.load())); }
    void advance(Duration d) { nanos_ += d.count(); }

private:
    std::atomic<Duration::rep> nanos_{1'000'000'000};  // one second past the epoch
};

}  // namespace cratel::dispatch
