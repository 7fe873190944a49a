#pragma once
// What the keyboard layer needs to know of the server's keyboard: the XKB position name of each
// key code, which keys are the four shortcut modifiers, and which X modifier bits those four
// (and Num Lock) are bound to. Read again whenever a shortcut is installed, so a changed
// layout or modifier mapping is followed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

typedef struct _XDisplay Display;

namespace cratel::x11 {

struct Keymap {
    // Names and roles by X key code (8 to 255).
    std::array<std::string, 256> names;
    // The X key symbol name each key types without modifiers ("space", "k", "F13").
    std::array<std::string, 256> symbols;
    // The modifier flag (keys::shiftFlag, ...) of a key whose first symbol is Shift,
    // Control, Alt or Meta, or Super; 0 for every other key.
    std::array<uint64_t, 256> roles{};
    // X modifier bits; the defaults are those of the usual pc keymaps.
    unsigned optionMask = 1u << 3;   // Mod1
    unsigned commandMask = 1u << 6;  // Mod4
    unsigned numLockMask = 1u << 4;  // Mod2

    // The server's keymap; an empty map (every key unknown) when it cannot be read.
    static Keymap read(Display* display);

    std::optional<uint8_t> keycode(uint32_t virtualKeyCode) const;
    uint32_t virtualKeyCode(uint8_t keycode) const;
    // Stored modifier bits to X modifier bits, and X state bits to event flags.
    unsigned xModifiers(uint32_t modifiers) const;
    uint64_t flagsOfState(unsigned xState) const;
};

}  // namespace cratel::x11
