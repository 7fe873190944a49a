#include "platform/dispatch/Clock.h"

namespace cratel::dispatch {

namespace {
class SteadyClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};
}  // namespace

Clock& Clock::system() {
    // Never destroyed: queues owned by other statics (the settings store's writer) still read
    // it while the program's statics are torn down at exit.
    static SteadyClock* const clock = new SteadyClock;
    return *clock;
}

void ManualClock::advance(Duration d) {
    nanos_ += d.count();
    std::lock_guard lock(mutex_);
    for (const auto& wake : watchers_) wake();
}

std::shared_ptr<void> ManualClock::watch(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    const auto it = watchers_.insert(watchers_.end(), std::move(wake));
    return std::shared_ptr<void>(this, [this, it](void*) {
        std::lock_guard lock(mutex_);
        watchers_.erase(it);
    });
}

}  // namespace cratel::dispatch
