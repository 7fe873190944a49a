/*
 * Times modifier changes: the complete set going down starts a clock, a foreign modifier clears
 * everything, and the last release is judged by how long the set was held.
 */
#include "main/input/ModifierTapTracker.h"

namespace cratel {

namespace {
constexpr auto chordLimit = std::chrono::milliseconds(800);
constexpr auto tapLimit = std::chrono::milliseconds(350);
constexpr auto pairLimit = std::chrono::milliseconds(450);
}  // namespace

bool ModifierTapTracker::feed(uint64_t flags, dispatch::TimePoint at) {
    const uint64_t held = flags & modifiers;
    if (held == modifier_) {
        // Keeps the first time: a chord partly let go and pressed again is still timed from its
        // first completion.
        if (!downAt_) downAt_ = at;
        return false;
    }
    if (held != 0 && (held & ~modifier_) == 0) return false;  // part of the set is still held
    if (held != 0) {
        reset();
        return false;
    }
    return released(at);
}

bool ModifierTapTracker::released(dispatch::TimePoint at) {
    if (!downAt_) return false;
    const auto held = at - *downAt_;
    downAt_.reset();
    if (taps_ == 1) {
        if (held < chordLimit) return true;
        lastTap_.reset();
        return false;
    }
    if (held >= tapLimit) {
        lastTap_.reset();
        return false;
    }
    // Measured from release to release: quick taps let go at 100 ms and 500 ms are 400 ms apart
    // and complete the pair.
    if (lastTap_ && at - *lastTap_ < pairLimit) {
        lastTap_.reset();
        return true;
    }
    lastTap_ = at;
    return false;
}

void ModifierTapTracker::reset() {
    downAt_.reset();
    lastTap_.reset();
}

}  // namespace cratel
