// The recorder's rules without the button: gestures, as changes of the held modifiers and keys
// going down at given times, and what each records.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "main/input/ShortcutRecording.h"

namespace cratel {
namespace {

using Step = ShortcutRecording::Step;
// Feeds ShortcutRecording timed gestures without a window or real keys. Changes of the held
// modifiers go to modifiersChanged() and keys going down to keyPress(); each answers with a Step,
// and recorded() holds the combo once a gesture is complete. Each case gives the events, the
// answer to the last one, and the combo with its display text.
constexpr uint64_t S = HotKeyCombo::shiftFlag, C = HotKeyCombo::controlFlag, O = HotKeyCombo::optionFlag,
                   M = HotKeyCombo::commandFlag;

struct Event {
    int at;                 // milliseconds
    uint64_t flags;         // held modifiers, or the modifiers of the key
    // The marker cannot be 0, because 0 is a real key code: one case below types "A" with it.
    uint32_t key = ~0u;     // a key going down; ~0: a change of modifiers
    const char* name = "";
};
Event key(int at, uint32_t code, uint64_t modifiers, const char* name) { return {at, modifiers, code, name}; }

struct Case {
    const char* name;
    std::vector<Event> events;
    Step last;                          // what the last event answers; the others answer `going` or `refused`
    std::optional<HotKeyCombo> recorded;
    const char* display = "";
};

// The spent chord, traced: "A" at 0 is refused, and the chord let go at 300 records nothing
// because a key came before it. With all modifiers up the recording starts afresh, so the chord
// from 400 to 500 gives 0x800 + 0x200 = 0xA00. Escape cancels only without modifiers; with Super
// it is a combination like any other.
const std::vector<Case> cases = {
    {"command+shift+K", {{0, M}, {50, M | S}, key(100, 40, M | S, "K")}, Step::recorded,
     HotKeyCombo(40, 0x300, "K", false, false), "Super+Shift+K"},
    {"F13 alone", {key(0, 105, 0, "F13")}, Step::recorded, HotKeyCombo(105, 0, "F13", false, false), "F13"},
    {"Space alone is refused", {key(0, 49, 0, "Space")}, Step::refused, std::nullopt},
    {"after a refusal the next gesture still counts", {key(0, 49, 0, "Space"), {100, O}, key(150, 49, O, "Space")},
     Step::recorded, HotKeyCombo::defaultCombo(), "Alt+Space"},
    {"Escape alone cancels", {key(0, 53, 0, "⎋")}, Step::cancelled, std::nullopt},
    {"command+Escape is a key combination", {{0, M}, key(50, 53, M, "⎋")}, Step::recorded,
     HotKeyCombo(53, 0x100, "⎋", false, false), "Super+Esc"},
    {"option tapped twice quickly", {{0, O}, {100, 0}, {200, O}, {300, 0}}, Step::recorded,
     HotKeyCombo(0, 0x800, "", true, false), "Alt, Alt"},
    {"a single option tap records nothing", {{0, O}, {100, 0}}, Step::going, std::nullopt},
    {"option then shift, one tap each, is no double tap", {{0, O}, {100, 0}, {150, S}, {250, 0}}, Step::going,
     std::nullopt},
    {"option and shift together, let go", {{0, O}, {50, O | S}, {300, O}, {350, 0}}, Step::recorded,
     HotKeyCombo(0, 0xA00, "", false, true), "Alt+Shift"},
    {"a chord is recorded however long it was held", {{0, C}, {50, C | O}, {5000, 0}}, Step::recorded,
     HotKeyCombo(0, 0x1800, "", false, true), "Ctrl+Alt"},
    {"a key typed before the chord spends that press; the next one records",
     {key(0, 0, 0, "A"), {100, O}, {150, O | S}, {300, 0}, {400, O | S}, {500, 0}}, Step::recorded,
     HotKeyCombo(0, 0xA00, "", false, true), "Alt+Shift"},
    {"a key typed during a chord records the key, not the chord", {{0, C}, {50, C | O}, key(100, 40, C | O, "K")},
     Step::recorded, HotKeyCombo(40, 0x1800, "K", false, false), "Ctrl+Alt+K"},
    {"flags other than the four modifiers are ignored", {key(0, 0x10000 + 107, 0x10000, "#65643")}, Step::refused,
     std::nullopt},
};

TEST(ShortcutRecording, EachGestureRecordsItsKind) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutRecording recording;
        Step step = Step::going;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            const auto at = dispatch::TimePoint{} + std::chrono::milliseconds(e.at);
            // Only modifier changes carry a time, since taps depend on it; a key press is judged
            // by its code and modifiers alone.
            step = e.key == ~0u ? recording.modifiersChanged(e.flags, at) : recording.keyPress(e.key, e.flags, e.name);
            if (i + 1 < c.events.size()) {
                // No event before the last may end the recording. A refusal is allowed there,
                // because it leaves the recorder listening.
                EXPECT_TRUE(step == Step::going || step == Step::refused) << "event " << i;
            }
        }
        EXPECT_EQ(step, c.last);
        // Checked for refused, cancelled and unfinished gestures too, where nothing may have been
        // recorded.
        EXPECT_EQ(recording.recorded(), c.recorded);
        if (c.recorded) {
            EXPECT_EQ(c.recorded->display(), c.display);
        }
    }
}

TEST(ShortcutRecording, HeldModifiersAreInTheFixedOrder) {
    // The flags are a set without any order of pressing, so the text always follows Super, Ctrl,
    // Alt, Shift, whichever key went down first.
    EXPECT_EQ(ShortcutRecording::heldModifiers(M | S | O | C), "Super+Ctrl+Alt+Shift");
    EXPECT_EQ(ShortcutRecording::heldModifiers(S | O), "Alt+Shift");
    EXPECT_EQ(ShortcutRecording::heldModifiers(0), "");
}

}  // namespace
}  // namespace cratel
