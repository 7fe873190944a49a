#pragma once
// The stored global shortcut: a key with modifiers, a double tap of modifiers, or
// modifiers pressed and released together. keyCode and modifiers keep the values
// of the original key-code and modifier-bit scheme (49 = Space; option 0x800).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys/ModifierBits.h"

namespace cratel {

struct HotKeyCombo {
    static constexpr uint32_t command = keys::command;
    static constexpr uint32_t shift = keys::shift;
    static constexpr uint32_t option = keys::option;
    static constexpr uint32_t control = keys::control;

    // Event modifier flags (the values of the original event flag set).
    static constexpr uint64_t controlFlag = keys::controlFlag;
    static constexpr uint64_t optionFlag = keys::optionFlag;
    static constexpr uint64_t shiftFlag = keys::shiftFlag;
    static constexpr uint64_t commandFlag = keys::commandFlag;

    uint32_t keyCode = 49;
    uint32_t modifiers = option;
    std::string keyName = "Space";
    bool doubleTap = false;
    bool modifiersOnly = false;

    HotKeyCombo(uint32_t keyCode, uint32_t modifiers, std::string keyName, bool doubleTap,
                bool modifiersOnly)
        : keyCode(keyCode), modifiers(modifiers), keyName(std::move(keyName)),
          doubleTap(doubleTap), modifiersOnly(modifiersOnly) {}

    // Alt+Space.
    static HotKeyCombo defaultCombo();

    // The shortcut as Linux desktops write it: the modifiers in the order Super, Ctrl, Alt,
    // Shift, joined by "+" and followed by the key ("Ctrl+Alt+K"); a double tap is the
    // modifiers twice as a sequence ("Alt, Alt"); modifiers alone stand alone ("Alt+Shift").
    std::string display() const;
    // A key with modifiers written the same way ("Ctrl+R", "Shift+←"); with no key, the
    // modifiers alone. Every text that names a key is made by display() or this.
    static std::string keys(uint32_t modifiers, std::string_view key);
    uint64_t modifierFlags() const;
    bool usesModifierTap() const { return doubleTap || modifiersOnly; }

    // The compact JSON object with all five members; the modifiers go under "carbonModifiers",
    // the name settings files have always used.
    std::string toJson() const;
    // Fails on a missing or mistyped required member or an out-of-range key code.
    static std::optional<HotKeyCombo> fromJson(const std::string& bytes);

    bool operator==(const HotKeyCombo&) const = default;
};

}  // namespace cratel
