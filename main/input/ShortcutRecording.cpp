/*
 * Decides from modifier changes and key presses which gesture was made. Modifier changes feed a
 * double-tap tracker and also gather a peak set, judged once all modifiers are up; a key press
 * discards both and is judged by itself.
 */
#include "main/input/ShortcutRecording.h"

#include <bit>

#include "main/input/HotKeyManager.h"

namespace cratel {

namespace {
constexpr uint32_t escapeKey = 53;
}

ShortcutRecording::Step ShortcutRecording::modifiersChanged(uint64_t held, dispatch::TimePoint at) {
    const uint64_t g = held & ModifierTapTracker::modifiers;
    // A tracker is replaced only when a different modifier is held alone; replacing it for the
    // same one would forget the first tap.
    if (std::popcount(g) == 1 && g != tapper_.modifier()) tapper_ = ModifierTapTracker(g, 2);
    if (tapper_.feed(held, at)) {
        const uint32_t bits = HotKeyManager::modifierBits(tapper_.modifier());
        return finish(HotKeyCombo(0, bits, "", true, false));
    }
    if (g != 0) {
        if (!typed_) peak_ |= g;
        return Step::going;
    }
    const uint64_t chord = peak_;
    peak_ = 0;
    // The peak survives a staggered release: Shift down, Alt down, Shift up, Alt up still leaves
    // two bits here and records the chord.
    if (!typed_ && std::popcount(chord) >= 2)
        return finish(HotKeyCombo(0, HotKeyManager::modifierBits(chord), "", false, true));
    typed_ = false;
    return Step::going;
}

ShortcutRecording::Step ShortcutRecording::keyPress(uint32_t keyCode, uint64_t modifiers, const std::string& keyName) {
    tapper_.reset();
    peak_ = 0;
    typed_ = true;
    const uint64_t m = modifiers & ModifierTapTracker::modifiers;
    if (keyCode == escapeKey && m == 0) return Step::cancelled;
    if (m == 0 && !HotKeyManager::isFunctionKey(keyCode)) return Step::refused;
    return finish(HotKeyCombo(keyCode, HotKeyManager::modifierBits(m), keyName, false, false));
}

ShortcutRecording::Step ShortcutRecording::finish(HotKeyCombo combo) {
    recorded_ = std::move(combo);
    return Step::recorded;
}

std::string ShortcutRecording::heldModifiers(uint64_t held) {
    return HotKeyCombo(0, HotKeyManager::modifierBits(held), "", false, false).display();
}

}  // namespace cratel
