#pragma once
// Recognises a double tap of one modifier key, or a chord of modifier keys pressed together
// and let go, from the changes of the held modifiers. A pure state machine: the caller gives
// the time of every change.
#include <cstdint>
#include <optional>

#include "platform/dispatch/Clock.h"

namespace cratel {

class ModifierTapTracker {
public:
    // Shift, control, option and command as event flags; every other flag is ignored.
    static constexpr uint64_t modifiers = 0x1E0000;

    // taps == 1: hold the whole set and let go; any other value: tap twice.
    explicit ModifierTapTracker(uint64_t modifier = 0, int taps = 2) : modifier_(modifier), taps_(taps) {}

    // True exactly when this change of the held modifiers completes the shortcut.
    bool feed(uint64_t flags, dispatch::TimePoint at);
    void reset();

    uint64_t modifier() const { return modifier_; }
    int taps() const { return taps_; }

private:
    bool released(dispatch::TimePoint at);

    uint64_t modifier_;
    int taps_;
    std::optional<dispatch::TimePoint> downAt_;   // when the exact set was first complete
    std::optional<dispatch::TimePoint> lastTap_;  // release of the first of two quick taps
};

}  // namespace cratel
