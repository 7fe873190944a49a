#pragma once
// The stored global shortcut: a key with modifiers, a double tap of modifiers, or
// modifiers pressed and released together. keyCode and carbonModifiers keep the values
// of the original key-code and modifier-bit scheme (49 = Space; option 0x800).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cratel {

struct HotKeyCombo {
    static constexpr uint32_t command = 0x100;
    static constexpr uint32_t shift = 0x200;
    static constexpr uint32_t option = 0x800;
    static constexpr uint32_t control = 0x1000;

    // Event modifier flags (the values of the original event flag set).
    static constexpr uint64_t controlFlag = 0x40000;
    static constexpr uint64_t optionFlag = 0x80000;
    static constexpr uint64_t shiftFlag = 0x20000;
    static constexpr uint64_t commandFlag = 0x100000;

    uint32_t keyCode = 49;
    uint32_t carbonModifiers = option;
    std::string keyName = "Space";
    bool doubleTap = false;
    bool modifiersOnly = false;

    HotKeyCombo(uint32_t keyCode, uint32_t carbonModifiers, std::string keyName, bool doubleTap,
                bool modifiersOnly)
        : keyCode(keyCode), carbonModifiers(carbonModifiers), keyName(std::move(keyName)),
          doubleTap(doubleTap), modifiersOnly(modifiersOnly) {}

    // Option-Space.
    static HotKeyCombo defaultCombo();

    // The shortcut as Linux desktops write it: the modifiers in the order Super, Ctrl, Alt,
    // Shift, joined by "+" and followed by the key ("Ctrl+Alt+K"); a double tap is the
    // modifiers twice as a sequence ("Alt, Alt"); modifiers alone stand alone ("Alt+Shift").
    std::string display() const;
    // A key with modifiers written the same way ("Ctrl+R", "Shift+←"); with no key, the
    // modifiers alone. Every text that names a key is made by display() or this.
    static std::string keys(uint32_t carbonModifiers, std::string_view key);
    uint64_t modifierFlags() const;
    bool usesModifierTap() const { return doubleTap || modifiersOnly; }

    // The compact JSON object with all five members.
    std::string toJson() const;
    // Fails on a missing or mistyped required member or an out-of-range key code.
    static std::optional<HotKeyCombo> fromJson(const std::string& bytes);

    bool operator==(const HotKeyCombo&) const = default;
};

}  // namespace cratel
