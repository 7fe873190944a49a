// The tap detector alone, on times given by the test: every threshold is checked at its edge.
#include <gtest/gtest.h>

#include <vector>

#include "main/core/HotKeyCombo.h"
#include "main/input/ModifierTapTracker.h"

namespace cratel {
namespace {

// Plays timelines of held modifiers into a ModifierTapTracker and checks its answer at each step.
// A case names the modifiers, the number of taps and its steps; feed() gets the whole set held at
// that moment, not the one key that changed, and tells whether the gesture has just completed. A
// key going down is passed on as reset(), which spoils the gesture under way.
constexpr uint64_t S = HotKeyCombo::shiftFlag, C = HotKeyCombo::controlFlag, O = HotKeyCombo::optionFlag;
constexpr uint64_t keyPress = ~0ull;  // a step that is a key going down, not a change of modifiers

struct Step {
    int at;          // milliseconds
    uint64_t flags;  // held modifiers, or keyPress
    bool fires = false;
};

struct Case {
    const char* name;
    uint64_t modifier;
    int taps;
    std::vector<Step> steps;
};

// Worked edges: releases at 100 and 550 are 450 ms apart and do not pair, but the one at 700
// follows 550 by 150 ms and fires. A chord complete at 500 and let go at 1200 was held for 700 ms
// and still fires, though its first key was down for 1200 ms.
const std::vector<Case> cases = {
    {"quick pair of option taps fires at the second release", O, 2,
     {{0, O}, {200, 0}, {300, O}, {500, 0, true}}},
    {"a long first press pairs with nothing; the next quick pair fires", O, 2,
     {{0, O}, {400, 0}, {500, O}, {700, 0}, {800, O}, {1000, 0, true}}},
    {"a press of exactly 0.35 s is too long", O, 2, {{0, O}, {350, 0}, {400, O}, {600, 0}}},
    {"releases exactly 0.45 s apart do not pair; the later tap starts a pair", O, 2,
     {{0, O}, {100, 0}, {350, O}, {550, 0}, {600, O}, {700, 0, true}}},
    {"a third quick tap starts a new pair", O, 2,
     {{0, O}, {100, 0}, {200, O}, {300, 0, true}, {400, O}, {500, 0}, {600, O}, {700, 0, true}}},
    {"another modifier between the taps cancels", O, 2, {{0, O}, {100, 0}, {150, O | S}, {200, O}, {300, 0}}},
    {"a key typed between the taps cancels", O, 2, {{0, O}, {100, 0}, {150, keyPress}, {200, O}, {300, 0}}},
    {"caps lock, the function key, the keypad flag and device bits are ignored", O, 2,
     {{0, O | 0x10000 | 0x20}, {100, 0x10000}, {200, O | 0x800000}, {300, 0x200000, true}}},
    {"a release with nothing pressed does nothing", O, 2, {{0, 0}, {100, 0}}},
    {"control then option, let go one at a time within 0.7 s, fires", C | O, 1,
     {{0, C}, {100, C | O}, {300, C}, {800, 0, true}}},
    {"the chord counts from the moment the whole set was down", C | O, 1, {{0, C}, {500, C | O}, {1200, 0, true}}},
    {"a chord held for 0.8 s does not fire", C | O, 1, {{0, C | O}, {800, 0}}},
    {"letting go of one key of three leaves two outside the chord", C | O, 1,
     {{0, C}, {50, C | O}, {100, C | O | S}, {200, O | S}, {300, 0}}},
    {"a key typed while the chord is held stops it", C | O, 1, {{0, C | O}, {100, keyPress}, {200, C}, {300, 0}}},
    {"the chord fires again on the next press", C | O, 1, {{0, C | O}, {100, 0, true}, {200, C | O}, {300, 0, true}}},
    {"no modifier set: nothing ever fires", 0, 2, {{0, O}, {100, 0}, {200, O}, {300, 0}, {400, 0}}},
};

TEST(ModifierTapTracker, FiresExactlyWhenTheGestureCompletes) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModifierTapTracker tracker(c.modifier, c.taps);
        // Any fixed start will do, because the tracker gets its times from the steps and the test
        // never has to wait.
        const dispatch::TimePoint start{};
        for (const auto& step : c.steps) {
            const auto at = start + std::chrono::milliseconds(step.at);
            if (step.flags == keyPress) {
                tracker.reset();
                continue;
            }
            // Steps not marked as firing are checked as well, so a gesture that fires too early
            // fails the case.
            EXPECT_EQ(tracker.feed(step.flags, at), step.fires) << "at " << step.at << " ms";
        }
    }
}

}  // namespace
}  // namespace cratel
