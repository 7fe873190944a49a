/*
 * Copies the server's key names, symbols and modifier bindings into a Keymap, then translates from
 * that copy without asking the server again. Keymap::read fills the tables. keycode and
 * virtualKeyCode go through the XKB position names, so they follow where a key sits rather than
 * what the layout types on it, while xModifiers and flagsOfState use the masks found in the
 * modifier map.
 */
#include "platform/x11/Keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstring>

#include "platform/keys/ModifierBits.h"
#include "platform/x11/VirtualKeys.h"

namespace cratel::x11 {

namespace {

uint64_t roleOf(KeySym sym) {
    switch (sym) {
        case XK_Shift_L: case XK_Shift_R: return keys::shiftFlag;
        case XK_Control_L: case XK_Control_R: return keys::controlFlag;
        case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return keys::optionFlag;
        case XK_Super_L: case XK_Super_R: return keys::commandFlag;
        default: return 0;
    }
}

void readNames(Display* display, Keymap& map) {
    XkbDescPtr xkb = XkbAllocKeyboard();
    if (!xkb) return;
    if (XkbGetNames(display, XkbKeyNamesMask, xkb) == Success && xkb->names && xkb->names->keys) {
        for (int kc = xkb->min_key_code; kc <= xkb->max_key_code && kc < 256; ++kc) {
            const char* name = xkb->names->keys[kc].name;
            // An XKB name has four bytes and no terminator when all are used, as in "AC01", so the
            // length must be bounded.
            map.names[kc] = std::string(name, strnlen(name, XkbKeyNameLength));
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
}

// The X modifier bit of the first row of the modifier map holding one of `roles`' keys.
std::optional<unsigned> maskHolding(const XModifierKeymap* mods, Display* display, uint64_t role, KeySym exact) {
    // Rows are the eight X modifiers in bit order, so a key found in row 3 gives 1 << 3 = 8, which
    // is Mod1. Each row has max_keypermod slots, and unused ones hold key code 0.
    for (int row = 0; row < 8; ++row) {
        for (int i = 0; i < mods->max_keypermod; ++i) {
            const KeyCode kc = mods->modifiermap[row * mods->max_keypermod + i];
            if (kc == 0) continue;
            const KeySym sym = XkbKeycodeToKeysym(display, kc, 0, 0);
            if ((role != 0 && roleOf(sym) == role) || (exact != NoSymbol && sym == exact)) return 1u << row;
        }
    }
    return std::nullopt;
}

void readModifiers(Display* display, Keymap& map) {
    XModifierKeymap* mods = XGetModifierMapping(display);
    if (!mods) return;
    // A modifier found on no key keeps its default mask.
    map.optionMask = maskHolding(mods, display, keys::optionFlag, NoSymbol).value_or(map.optionMask);
    map.commandMask = maskHolding(mods, display, keys::commandFlag, NoSymbol).value_or(map.commandMask);
    // Num Lock has no role, so maskHolding is given 0 and compares the exact symbol only; matching
    // on role 0 would hit every ordinary key.
    map.numLockMask = maskHolding(mods, display, 0, XK_Num_Lock).value_or(map.numLockMask);
    XFreeModifiermap(mods);
}

}  // namespace

Keymap Keymap::read(Display* display) {
    Keymap map;
    if (!display) return map;
    readNames(display, map);
    int minCode = 8, maxCode = 255;
    XDisplayKeycodes(display, &minCode, &maxCode);
    for (int kc = minCode; kc <= maxCode && kc < 256; ++kc) {
        // Group 0, level 0: the first layout's symbol without Shift, whichever layout is active.
        const KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(kc), 0, 0);
        map.roles[kc] = roleOf(sym);
        if (const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr) map.symbols[kc] = name;
    }
    readModifiers(display, map);
    return map;
}

std::optional<uint8_t> Keymap::keycode(uint32_t virtualKeyCode) const {
    // Codes from unmappedBase up carry the X key code itself: unmappedBase + 200 gives 200, while
    // unmappedBase + 5 is refused because X key codes start at 8.
    if (virtualKeyCode >= unmappedBase) {
        const uint32_t kc = virtualKeyCode - unmappedBase;
        return kc >= 8 && kc < 256 ? std::optional<uint8_t>(static_cast<uint8_t>(kc)) : std::nullopt;
    }
    const auto name = nameForVirtualKeyCode(virtualKeyCode);
    if (!name) return std::nullopt;
    for (int kc = 8; kc < 256; ++kc)
        if (names[kc] == *name) return static_cast<uint8_t>(kc);
    return std::nullopt;
}

uint32_t Keymap::virtualKeyCode(uint8_t keycode) const {
    // A key whose name has no virtual code gets unmappedBase plus its key code, which keycode()
    // turns back into the same key.
    return virtualKeyCodeForName(names[keycode]).value_or(unmappedBase + keycode);
}

unsigned Keymap::xModifiers(uint32_t modifiers) const {
    unsigned mask = 0;
    if (modifiers & keys::shift) mask |= ShiftMask;
    if (modifiers & keys::control) mask |= ControlMask;
    if (modifiers & keys::option) mask |= optionMask;
    if (modifiers & keys::command) mask |= commandMask;
    return mask;
}

// Bits outside the four masks, such as Caps Lock or held mouse buttons, leave no flag.
uint64_t Keymap::flagsOfState(unsigned xState) const {
    uint64_t flags = 0;
    if (xState & ShiftMask) flags |= keys::shiftFlag;
    if (xState & ControlMask) flags |= keys::controlFlag;
    if (xState & optionMask) flags |= keys::optionFlag;
    if (xState & commandMask) flags |= keys::commandFlag;
    return flags;
}

}  // namespace cratel::x11
