#pragma once
// One recording of the shortcut recorder, without the button: it is told every change of the
// held modifiers and every key that goes down, and answers whether a shortcut was recorded,
// the key was refused, or the user cancelled. The next gesture becomes the shortcut: a key
// with at least one modifier (or an F-key alone), a double tap of one modifier, or two or more
// modifiers pressed together and let go.
#include <cstdint>
#include <optional>
#include <string>

#include "main/core/HotKeyCombo.h"
#include "main/input/ModifierTapTracker.h"

namespace cratel {

class ShortcutRecording {
public:
    enum class Step {
        going,      // nothing recorded yet
        recorded,   // recorded() holds the shortcut
        refused,    // a key without a modifier that is not an F-key: tell the user, go on
        cancelled,  // Escape alone
    };

    // `held`: the modifiers held now, as event flags.
    Step modifiersChanged(uint64_t held, dispatch::TimePoint at);
    // `modifiers`: those held as the key went down; `keyName` as HotKeyManager::keyName gives it.
    Step keyPress(uint32_t keyCode, uint64_t modifiers, const std::string& keyName);
    const std::optional<HotKeyCombo>& recorded() const { return recorded_; }

    // The held modifiers as display() names them ("Alt+Shift"), for the title while recording.
    static std::string heldModifiers(uint64_t held);

private:
    Step finish(HotKeyCombo combo);

    ModifierTapTracker tapper_;
    uint64_t peak_ = 0;   // every modifier held since all were last up
    bool typed_ = false;  // a key was typed since all modifiers were last up
    std::optional<HotKeyCombo> recorded_;
};

}  // namespace cratel
